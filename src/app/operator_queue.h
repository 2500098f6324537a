// The operator's actions on their way to the station. Each is one unit of the operator's
// class, its refresh snapshot included, so nothing else reaches the radio between its
// steps; its outcome comes back on the UI thread. A click made while others are still at
// the station waits behind them in order, and once one has waited more than a moment the
// window says so. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "app/bound.h"
#include "app/operator_action.h"
#include "app/ui_poster.h"
#include "app/ui_timers.h"
#include "station/link_station.h"

namespace tidewell {

class OperatorQueue {
  public:
    // An action that has waited this long behind others is mentioned in the window.
    static constexpr double WAITING_NOTICE_S = 0.5;
    static constexpr int WAITING_CHECK_MS = 200;
    static constexpr const char* WAITING_TEXT = "Waiting for the radio…";

    // `waiting_line` shows WAITING_TEXT while an action waits, and is empty otherwise.
    OperatorQueue(LinkStation& station, UiPoster& poster, UiTimers& timers,
                  Bound<std::string>& waiting_line)
        : _station(station), _poster(poster), _timers(timers), _waiting_line(waiting_line) {}

    // `work`, then the refresh `refresh` asks for, as one unit; `patch` is laid over the
    // station's record once the work succeeded. `finish` gets the outcome.
    void submit(ActionWork work, Refresh refresh, ActionFinish finish, RecordPatch patch = {});
    // A unit of the operator's class with no outcome of its own to show (the nudges keep
    // their own errors); `done` runs on the station's thread once it is over.
    void submit_unit(ActionWork unit, std::function<void()> done);
    // MOX off, urgent, ahead of everything. No overlay of it is laid on the record: the
    // transmit time-out believes only the radio, and a radio that ignored the command
    // must go on reading as transmitting, or the time-out would start counting afresh.
    void unkey(ActionFinish finish);

    // Actions handed to the station whose outcome has not been shown yet.
    int pending() const { return _pending; }
    // At shutdown: no further check of the waiting line is scheduled.
    void stop() { _stopped = true; }

  private:
    void _started();
    void _done();
    void _check_waiting();

    LinkStation& _station;
    UiPoster& _poster;
    UiTimers& _timers;
    Bound<std::string>& _waiting_line;
    int _pending = 0;
    AfterId _check_after_id = 0;
    bool _stopped = false;
};

}  // namespace tidewell
