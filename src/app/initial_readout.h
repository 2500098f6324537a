// The initial readout: right after start-up and after every connect that opened the port,
// one careful reading of the whole radio as one unit of the station's job class, shown
// with the target fields forced. It does not depend on the station's polls, whose fast
// reads may fail while the radio is still settling.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/ui_poster.h"
#include "app/ui_timers.h"
#include "cat/clock.h"
#include "cat/snapshot.h"
#include "cat/yaesu_cat.h"
#include "station/link_station.h"

namespace tidewell {

// Up to four attempts: paced at 0.12 s, paced at 0.18 s, fast, fast; the first that
// succeeds is returned. Every failed attempt is followed by a 0.2 s pause on `clock`.
// When all fail, the last attempt's error is thrown. Once `keep_going` reads false, the
// pause ends at once and no further attempt starts. `between_reads` runs between two
// reads of every attempt; what it throws as StationStoppedError ends the readout at once.
Snapshot query_snapshot_with_retries(YaesuCAT& link, Clock& clock,
                                     const std::atomic<bool>& keep_going,
                                     const YaesuCAT::ReadBoundary& between_reads = {});

// UI thread, apart from the reading itself on the station's thread.
class InitialReadout {
  public:
    // Pause between tries, in seconds of the clock.
    static constexpr double RETRY_PAUSE_S = 0.2;

    // What the readout asks of the window.
    struct Window {
        std::function<void(const std::string&)> log;
        // The readout's snapshot: shown with the target fields forced, its transmit state
        // logged.
        std::function<void(const Snapshot&)> show;
    };

    // `link` is the station's, asked here only whether it is connected.
    InitialReadout(LinkStation& station, const YaesuCAT& link, UiTimers& timers,
                   UiPoster& poster, Window window)
        : _station(station), _link(link), _timers(timers), _poster(poster),
          _window(std::move(window)) {}

    void _refresh_after_startup() { _schedule_startup_refresh(0); }
    // A pending readout of the same reason is replaced.
    void _schedule_startup_refresh(int delay_ms);
    void _schedule_connect_refresh(int delay_ms);
    // `reason` is "startup" or "connect", as the log lines say. Skipped (and said so)
    // without a link; one under way already is enough.
    void _refresh_initial_readout(const std::string& reason);

    // Shutdown: none starts from now on, and one under way ends at its next pause.
    void stop();

  private:
    void _finish_initial_readout(std::optional<Snapshot> snap, std::string error,
                                 const std::string& reason);
    AfterId& _after_id(const std::string& reason) {
        return reason == "startup" ? _startup_refresh_after_id : _connect_refresh_after_id;
    }

    LinkStation& _station;
    const YaesuCAT& _link;
    UiTimers& _timers;
    UiPoster& _poster;
    Window _window;
    AfterId _startup_refresh_after_id = 0;
    AfterId _connect_refresh_after_id = 0;
    bool _snapshot_refresh_in_progress = false;
    // Read on the station's thread: cleared at shutdown, a readout stops retrying and
    // wakes from its pause.
    std::atomic<bool> _readouts_enabled{true};
};

}  // namespace tidewell
