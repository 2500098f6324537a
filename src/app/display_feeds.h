// What the window has just shown of the radio, for the sections that follow it. The window
// brings its own read-outs up to date first, then publishes here; each feed fires on every
// showing, not only on a change, so a section that keeps its own state (the scanner's band
// pick) decides for itself what counts as new.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cat/snapshot.h"

namespace tidewell {

// UI thread only. Listeners run in the order they subscribed; they live as long as the
// window's sections, which the feeds outlive.
template <typename... Args>
class Feed {
  public:
    using Listener = std::function<void(Args...)>;

    void subscribe(Listener listener) { _listeners.push_back(std::move(listener)); }
    void publish(Args... args) const {
        for (const Listener& listener : _listeners) listener(args...);
    }

  private:
    std::vector<Listener> _listeners;
};

struct DisplayFeeds {
    // The selected VFO's band and mode, each time its read-outs were brought up to date (a
    // snapshot or a fast frequency read).
    Feed<const std::string& /*band*/, const std::string& /*mode*/> selected_vfo;
    // The band the mode controls follow: the selected VFO's at each showing, or the band
    // the operator just picked for the target.
    Feed<const std::string& /*band*/> mode_band;
    // Every S-meter reading shown, raw 0 to 255: a snapshot's or a fast read's.
    Feed<int> s_meter;
    // Every snapshot shown, after all of the window's own displays.
    Feed<const Snapshot&> snapshot;
};

}  // namespace tidewell
