// A section of the window that plugs into the shell. A panel builds its widgets, places its
// section and subscribes to what it follows (the window's display feeds, the record) when
// constructed, through AppContext; the shell calls it only at start-up, "Set Defaults" and
// shutdown.
#pragma once

namespace tidewell {

class Panel {
public:
    virtual ~Panel() = default;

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
