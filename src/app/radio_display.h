// The window's read-outs of the radio: from a snapshot or a fast reading it works out what
// the VFOs show, without undoing what the operator is editing, and tells the sections
// through the display feeds; each section formats its own labels.
#pragma once

#include <cstdint>
#include <optional>

#include "app/app_vars.h"
#include "app/display_feeds.h"
#include "cat/snapshot.h"
#include "station/radio_record.h"

namespace tidewell {

class RadioDisplay {
  public:
    RadioDisplay(AppVars& vars, DisplayFeeds& feeds) : _vars(vars), _feeds(feeds) {}

    // The VFOs, receive or transmit and the S-meter. `force_target` fills the target
    // fields even while the operator is editing them (an action that tuned the radio from
    // those fields).
    void show_snapshot(const Snapshot& snap, bool force_target = false);
    // An action's own refresh, already shown as the station's record: only the VFOs once
    // more, now that the action is done (a VFO switch has ended), with `force_target`.
    void show_refresh(const Snapshot& snap, bool force_target) { _show_vfos(snap, force_target); }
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
    void _publish(const VfoView& view);

    AppVars& _vars;
    DisplayFeeds& _feeds;
    int _s_meter_raw = 0;
    // The VFOs as last shown; a change of the selected one means the operator's target
    // fields belonged to the other VFO.
    std::optional<VfoView> _shown;
};

}  // namespace tidewell
