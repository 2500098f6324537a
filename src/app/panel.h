// A section of the window that plugs into the shell. A panel builds its widgets and places
// its section when constructed (through AppContext), and receives the display steps of
// snapshot application it cares about; the rest default to nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cat/snapshot.h"
#include "share/share_types.h"

namespace tidewell {

class Panel {
public:
    virtual ~Panel() = default;

    // Display steps, called by snapshot application and the S-meter poller in the
    // window's fixed order; each panel overrides the ones it shows.
    virtual void _sync_scanner_to_band(const std::string& /*band*/, const std::string& /*mode*/) {}
    virtual void _update_mode_controls(const std::string& /*band*/) {}
    virtual void _update_sm_panel(int /*raw*/) {}
    virtual void _update_tx_meters(const Snapshot& /*snap*/) {}
    // Last step of every applied snapshot, for panels that keep what the radio reported.
    virtual void _record_snapshot(const Snapshot& /*snap*/) {}

    // Start-up (after every panel is built) and "Set Defaults": the memory section's steps.
    virtual void _load_memories() {}
    // False when the slot could not be stored (the section has said why).
    virtual bool _save_memory() { return true; }

    // Shutdown, first step: clear the flags that keep this panel's workers running.
    virtual void stop_workers() {}
    // Shutdown, after the link is closed: wait for this panel's workers to end.
    virtual void join_workers() {}
};

}  // namespace tidewell
