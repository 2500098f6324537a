// What the window has just shown of the radio, for the sections that follow it. The window
// brings its own read-outs up to date first, then publishes here; each feed fires on every
// showing, not only on a change, so a section that keeps its own state (the scanner's band
// pick) decides for itself what counts as new.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cat/snapshot.h"
#include "station/radio_record.h"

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

// The two VFOs as the window shows them: frequencies stay in hertz until a section formats
// its own labels.
struct VfoView {
    Vfo selected = Vfo::A;
    std::int64_t selected_hz = 0;
    std::string selected_mode;
    std::int64_t unselected_hz = 0;
    std::string unselected_mode;
    bool split = false;
    // Only the selected VFO's frequency is new (a read between snapshots). The rest is
    // the last snapshot's, and the window's own refresh after an action may have shown
    // newer, so sections change only what follows from the frequency.
    bool frequency_only = false;
    // The selected VFO is not the one the last snapshot had: whatever the operator was
    // editing for the old one no longer applies.
    bool switched = false;
    // The operator's target fields follow even while being edited: the VFO switched, or
    // an action tuned the radio from those fields.
    bool retarget = false;
};

struct DisplayFeeds {
    // The VFOs, each time a snapshot or a fast frequency read brought them up to date
    // (never while a VFO switch is under way).
    Feed<const VfoView&> vfos;
    // The band the mode controls follow: the selected VFO's at each showing, or the band
    // the operator just picked for the target.
    Feed<const std::string& /*band*/> mode_band;
    // Every S-meter reading shown, raw 0 to 255: a snapshot's or a fast read's.
    Feed<int> s_meter;
    // Every snapshot shown, after all of the window's own displays.
    Feed<const Snapshot&> snapshot;
};

}  // namespace tidewell
