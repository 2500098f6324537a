// The narrow view of the window that panels and helpers get: the link, the message log,
// the guards around operator actions, refreshing, posting and timers, dialogs and the
// bound values. Panels never reach each other's widgets through it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/app_vars.h"
#include "app/dialogs.h"
#include "app/display_feeds.h"
#include "app/operator_action.h"
#include "app/record_feed.h"
#include "app/target_actions.h"
#include "app/ui_timers.h"
#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "scanner/scan_feed.h"
#include "station/radio_record.h"

class QGroupBox;
class QString;
class QWidget;

namespace tidewell {

enum class Column { Left, Right };

class AppContext {
public:
    virtual ~AppContext() = default;

    virtual YaesuCAT& cat() = 0;
    virtual AppVars& vars() = 0;
    virtual Dialogs& dialogs() = 0;
    // Pauses of workers and actions (steady time; a virtual clock in tests).
    virtual Clock& clock() = 0;
    // Wall-clock seconds since the epoch, for rate limits and peak holds.
    virtual double wall_time() = 0;

    // UI thread only. Event tags: "INFO", "ERROR", "CAT", "DSP", "TX_METERS", "TX_STATE",
    // "HEARTBEAT"; an "INFO" line that starts with error/warning/failed/polling stopped is
    // filed as "ERROR".
    virtual void _log(const std::string& message, const std::string& event = "INFO") = 0;
    // True when the link is connected; otherwise shows the "Not connected" warning.
    virtual bool _require_connection() = 0;
    // UI thread: a fast snapshot read as an operator's unit and applied once it is in; a
    // failure is logged as "Error: …" without a dialog.
    virtual void _refresh_all(bool force_target = false) = 0;
    // UI thread: shows an action's refresh snapshot. The station published it, so the
    // window has shown it already; this shows its VFOs once more, now that the action is
    // done, with the target fields following them as `force_target` asks.
    virtual void _show_refresh(const Snapshot& snap, bool force_target = false) = 0;
    // UI thread: unkeys through the station, ahead of everything, and leaves the record to
    // the radio's next reading; `success` is logged once done, an error as an action's is.
    virtual void _unkey(std::string success) = 0;
    // UI thread: what the window has just shown of the radio (see DisplayFeeds).
    virtual DisplayFeeds& display_feeds() = 0;
    // UI thread: the target section's Set buttons, for sections that fill the target
    // fields or tune from elsewhere.
    virtual TargetActions& target_actions() = 0;
    // UI thread: the scanner's run state and its readings (see ScanBoard).
    virtual ScanBoard& scan_board() = 0;
    // UI thread: the station's record as the window took it in (see RecordFeed).
    virtual RecordFeed& record_feed() = 0;

    // Any thread: run a closure on the UI thread later, in posting order.
    virtual void post(std::function<void()> closure) = 0;
    // UI thread: single-shot timers; cancelling a zero or fired handle is harmless.
    virtual AfterId after(int ms, std::function<void()> action) = 0;
    virtual void cancel_after(AfterId id) = 0;

    // Panels: a titled section inside `parent`, and its place in the window's columns.
    virtual QGroupBox* _section(QWidget* parent, const QString& title) = 0;
    virtual void place_section(Column column, int row, QWidget* section, bool gap_below = true) = 0;
    virtual QWidget* canvas_frame() const = 0;

    // UI thread: hands an operator action to the station and returns at once. Without a
    // link: the "Not connected" warning, nothing runs and false. Actions run one after the
    // other in the order made; `finish` gets each outcome on the UI thread. A write names
    // what it changes in `patch`: the state record shows it (to the sharing clients too)
    // as soon as the work succeeded, until the radio is read again.
    virtual bool _act(ActionWork work, Refresh refresh, ActionFinish finish,
                      RecordPatch patch = {}) = 0;
    // Any thread: a unit of the operator's work with no refresh and no outcome on the UI
    // thread, for helpers that keep their own order (the nudge sender). `done` runs on the
    // station's thread once the unit ran, or at once on this thread if it never will.
    virtual void _submit_operator_unit(ActionWork unit, std::function<void()> done) = 0;
    // From such a unit, on the station's thread: lays a write the radio just took over the
    // record (see RecordBoard) and returns the sequence of the record that first shows it
    // (0 for an empty patch).
    virtual std::uint64_t _lay_write(const RecordPatch& patch) = 0;
    // A background job's thread that keeps its own pace (the scanner's run): runs `step` as
    // one unit of the job class (below the operator's actions and the clients' writes) and
    // waits for it. Throws what the step threw, and StationStoppedError once the station
    // has stopped. Never on the UI thread.
    virtual void _run_job_step(ActionWork step) = 0;

    // Runs one radio operation for an operator action. Without a link: the "Not connected"
    // warning and no result. On failure: "Error: {error}" logged and, when show_error,
    // the "Radio error" dialog. Returns the operation's result (true for a void operation)
    // or no result (false).
    template <typename F>
    auto _safe_call(F&& func, std::string_view success = {}, bool show_error = true) {
        using R = std::invoke_result_t<F>;
        using Out = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
        if (!_require_connection()) return Out{};
        try {
            if constexpr (std::is_void_v<R>) {
                func();
                if (!success.empty()) _log(std::string(success));
                return Out{true};
            } else {
                Out result{func()};
                if (!success.empty()) _log(std::string(success));
                return result;
            }
        } catch (const std::exception& error) {
            _report_action_error(error.what(), show_error);
            return Out{};
        }
    }

    // UI thread: an action's outcome told as _safe_call tells it: the success line, or
    // "Error: {error}" logged and, when show_error, the "Radio error" dialog. True when
    // the action succeeded.
    bool _tell_outcome(const ActionOutcome& outcome, std::string_view success = {},
                       bool show_error = true) {
        if (!outcome.ok()) {
            _report_action_error(outcome.error, show_error);
            return false;
        }
        if (!success.empty()) _log(std::string(success));
        return true;
    }

protected:
    // Logs "Error: {message}" and, when asked, shows the "Radio error" dialog.
    void _report_action_error(const std::string& message, bool show_dialog) {
        _log("Error: " + message);
        if (show_dialog) dialogs().error("Radio error", message);
    }
};

}  // namespace tidewell
