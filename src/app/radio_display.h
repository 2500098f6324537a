// The window's read-outs of the radio: brings the bound values up to date from a snapshot
// or a fast reading, in a fixed order, without undoing what the operator is editing, and
// then tells the sections that follow them through the display feeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_vars.h"
#include "app/display_feeds.h"
#include "cat/snapshot.h"
#include "station/radio_record.h"

namespace tidewell {

class RadioDisplay {
  public:
    RadioDisplay(AppVars& vars, DisplayFeeds& feeds) : _vars(vars), _feeds(feeds) {}

    // The VFO read-outs, receive or transmit, the levels, the S-meter, the receiver
    // functions and the front end. `force_target` fills the target fields even while the
    // operator is editing them (an action that tuned the radio from those fields).
    void show_snapshot(const Snapshot& snap, bool force_target = false);
    // A frequency the station read between snapshots: the selected VFO's read-out follows
    // the radio's knob at once. `last_write_at` is when the link last sent a write (the
    // link's clock): a read begun before it may show the frequency from before it.
    void show_fast_frequency(const RadioRecord& record, double last_write_at);
    // A fast S-meter reading, brought inside 0 to 255.
    void show_s_meter(int raw);

    // The last S-meter reading shown, 0 to 255.
    int s_meter_raw() const { return _s_meter_raw; }

  private:
    void _show_vfos(const Snapshot& snap, bool force_target);

    AppVars& _vars;
    DisplayFeeds& _feeds;
    int _s_meter_raw = 0;
    // The active VFO of the last snapshot shown ("A" or "B"); a change means the operator's
    // target fields belonged to the other VFO.
    std::optional<std::string> _last_active_vfo;
};

}  // namespace tidewell
