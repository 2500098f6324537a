// The station's record as the window's UI thread takes it in: the newest publication the
// window has seen, handed to every subscriber right after the window showed it. Sections
// that only follow what the radio reads subscribe here rather than to another section or
// to display text.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "station/radio_record.h"

namespace tidewell {

class RecordFeed {
  public:
    using Listener = std::function<void(const RadioRecord&)>;

    // UI thread. Listeners live as long as the window's sections, which the feed outlives.
    void subscribe(Listener listener) { _listeners.push_back(std::move(listener)); }
    const RadioRecord& latest() const { return _latest; }

    // The window's side, on the UI thread.
    void publish(const RadioRecord& record) {
        _latest = record;
        for (const Listener& listener : _listeners) listener(_latest);
    }

  private:
    RadioRecord _latest;
    std::vector<Listener> _listeners;
};

}  // namespace tidewell
