// TidewellApp: the one window. It owns the station, every bound value, the message log
// and the panels, and puts them together: start-up, the frame, the station's record taken
// onto the UI thread, operator actions handed to the station, and shutdown. Connecting
// (LinkKeeper), the operator's action queue (OperatorQueue), what the VFOs show
// (RadioDisplay), the initial readout and the log file are parts of their own; each
// section formats its own labels from the display feeds. Panels see the window only
// through AppContext.
#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_vars.h"
#include "app/dialogs.h"
#include "app/initial_readout.h"
#include "app/link_keeper.h"
#include "app/message_log.h"
#include "app/operator_queue.h"
#include "app/panel.h"
#include "app/radio_display.h"
#include "app/ui_poster.h"
#include "app/ui_timers.h"
#include "cat/clock.h"
#include "cat/serial_port.h"
#include "cat/serial_port_list.h"
#include "cat/snapshot.h"
#include "cat/yaesu_cat.h"
#include "files/csv_log.h"
#include "files/settings_file.h"
#include "share/net/sharing_limits.h"
#include "share/share_types.h"
#include "share/sharing_board.h"
#include "station/link_station.h"
#include "station/radio_record.h"

class QGroupBox;
class QGridLayout;
class QPlainTextEdit;
class QScrollArea;
class QCloseEvent;

namespace tidewell {

class DiagLog;
class PageWheel;
class RadioSharing;

inline constexpr const char* APP_TITLE = "Yaesu FTDX-10 Tidewell Version 1";
inline constexpr const char* WINDOWS_APP_ID = "quarnel.FTDX10.Tidewell.Version1";
inline constexpr const char* MEMORY_FILE_NAME = "rig_memories.json";

class AudioBackend;
class DspAudioPanel;
class LivePanel;

// What the window needs from the outside world; main() passes the real ones, tests pass
// fakes (the simulated radio, a virtual clock, recorded dialogs, a fixed port list).
struct AppEnvironment {
    QString data_dir;  // the folder of all data files
    // Logged at start-up before the files' paths when the data folder is not the obvious
    // one (it then says where the files are kept and why); nothing when empty.
    std::string data_dir_note;
    PortOpener port_opener;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Dialogs> dialogs;
    // The serial ports the system has, in its own order.
    std::function<std::vector<SerialPortEntry>()> list_ports;
    std::function<double()> wall_time;  // seconds since the epoch
    // The sound layer of the DSP panel; empty when it is not available.
    std::shared_ptr<AudioBackend> audio;
    // Why the sound layer could not start, if it was tried and failed: logged once.
    std::string audio_failure;
    // The bounds the radio-sharing servers keep (tests shorten the silences).
    SharingLimits sharing_limits;

    // The real environment for a program whose data folder is `data_dir`.
    static AppEnvironment real(const QString& data_dir);
};

class TidewellApp : public QMainWindow, public AppContext {
    Q_OBJECT

public:
    // How often the log may get a summary of the CAT link's trouble (none when it had none).
    static constexpr int LINK_SUMMARY_INTERVAL_MS = 60'000;

    explicit TidewellApp(AppEnvironment env, QWidget* parent = nullptr);
    ~TidewellApp() override;

    // --- AppContext ------------------------------------------------------------------
    YaesuCAT& cat() override { return *_cat; }
    AppVars& vars() override { return _vars; }
    Dialogs& dialogs() override { return *_env.dialogs; }
    Clock& clock() override { return *_env.clock; }
    double wall_time() override { return _env.wall_time(); }
    void _log(const std::string& message, const std::string& event = "INFO") override;
    bool _require_connection() override;
    void _refresh_all(bool force_target = false) override;
    bool _act(ActionWork work, Refresh refresh, ActionFinish finish,
              RecordPatch patch = {}) override;
    void _submit_operator_unit(ActionWork unit, std::function<void()> done) override;
    std::uint64_t _lay_write(const RecordPatch& patch) override;
    TargetActions& target_actions() override { return _target ? *_target : _no_target; }
    ScanBoard& scan_board() override { return _scan_board; }
    RecordFeed& record_feed() override { return _record_feed; }
    DisplayFeeds& display_feeds() override { return _display_feeds; }
    void _run_job_step(ActionWork step) override {
        _station->run_and_wait(WorkClass::Job, std::move(step));
    }
    void _show_refresh(const Snapshot& snap, bool force_target = false) override {
        _display.show_refresh(snap, force_target);
    }
    void _unkey(std::string success) override;
    // Operator actions handed to the station whose outcome has not been shown yet.
    int pending_actions() const { return _actions->pending(); }
    void post(std::function<void()> closure) override { _poster.post(std::move(closure)); }
    AfterId after(int ms, std::function<void()> action) override {
        return _timers.after(ms, std::move(action));
    }
    void cancel_after(AfterId id) override { _timers.cancel(id); }

    // --- frame -----------------------------------------------------------------------
    // A titled section (labelled frame) inside `parent`; the caller places it.
    QGroupBox* _section(QWidget* parent, const QString& title) override;
    // Puts a section into its row of a column, with the usual 10-pixel gap below.
    void place_section(Column column, int row, QWidget* section, bool gap_below = true) override;
    QWidget* canvas_frame() const override { return _frame; }

    const QString& data_dir() const { return _env.data_dir; }
    QString log_file_path() const;
    QString settings_file_path() const;
    QString memory_file_path() const;
    QPlainTextEdit* log_text() const { return _messages.text_area(); }

    // --- message log -----------------------------------------------------------------
    void _drain_log_queue();
    void _ensure_data_dir();
    void _clear_log_display();

    // --- settings --------------------------------------------------------------------
    void _load_settings();
    void _save_settings();  // throws on a failed write
    void _set_defaults();

    // --- connection ------------------------------------------------------------------
    LinkKeeper& link_keeper() { return *_link; }

    // --- polling and snapshot application -----------------------------------------
    // The station owns the link and polls the radio; the window shows its record.
    LinkStation& station() { return *_station; }
    void _apply_sm_fast(int raw);
    void _apply_snapshot(const Snapshot& snap, bool force_target = false);
    // A frequency the station read between snapshots: the selected VFO's readout follows
    // the radio's knob at once.
    void _apply_fast_frequency(const RadioRecord& record);
    bool is_polling() const { return _station->polling(); }
    // Logs what the link rode through since the last call, if anything.
    void _report_link_trouble();

    // The section of type P, or null: tests reach a section's own state through it.
    template <typename P>
    P* panel() const {
        for (const auto& built : _panels) {
            if (auto* found = dynamic_cast<P*>(built.get())) return found;
        }
        return nullptr;
    }

    // The DSP panel, for what it hands to the audio thread.
    DspAudioPanel* dsp_panel() const { return _dsp_panel; }

    // The last S-meter reading applied (snapshot or S-meter poller), 0 to 255.
    int s_meter_value_raw() const { return _display.s_meter_raw(); }

    // --- initial readout ---------------------------------------------------------------
    InitialReadout& initial_readout() { return *_readout; }

    // --- radio sharing -----------------------------------------------------------------
    RadioSharing& sharing() { return *_sharing; }
    // The servers' latest status lines ("rigctld: listening on 127.0.0.1:4532, 2 clients")
    // and client lists, as the sharing thread last reported them.
    const std::string& sharing_status(ShareProtocol protocol) const {
        return _sharing_board.status(protocol);
    }
    const std::vector<SharingClientRow>& sharing_clients(ShareProtocol protocol) const {
        return _sharing_board.clients(protocol);
    }

    // --- shutdown ----------------------------------------------------------------------
    void _on_close();
    bool is_shut_down() const { return _shut_down; }

    // Call points into panels built later; each does nothing until its panel exists.
    void _log_tx_meter_block(const Snapshot& snap);
    void _log_tx_state_from_snapshot(const Snapshot& snap, bool force = false);
    void _log_poll_heartbeat();
    void _dsp_stop();
    void _load_memories();
    bool _save_memory();  // false when the slot was not stored
    void _stop_scanner_flags();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build_vars();
    void _build_ui();
    void _build_log_section();
    void _build_dsp_audio_panel();
    void _apply_geometry();
    // Station thread: what polling found, handed to the UI thread.
    void _on_record(const RadioRecord& record);
    void _apply_record(const RadioRecord& record);
    void _build_sharing();
    // Tab goes through the placed sections in reading order: the left column top to
    // bottom, then the right one.
    void _chain_tab_order();
    // Any thread: straight into the log on the UI thread, posted from elsewhere.
    void _log_from_any_thread(const std::string& line);

    AppEnvironment _env;
    // The log file and the screen's log lines.
    MessageLog _messages{_env.data_dir, _env.wall_time};
    AppVars _vars;
    // The station owns the link; `_cat` is that link, for the actions the window still
    // makes on its own thread.
    std::unique_ptr<LinkStation> _station;
    YaesuCAT* _cat = nullptr;
    UiPoster _poster;
    UiTimers _timers;
    // Declared after the link and the poster it uses, so it is gone before them.
    std::unique_ptr<RadioSharing> _sharing;
    // What the servers last reported; outlives the sections that subscribe to it.
    SharingBoard _sharing_board;


    // Widgets of the frame.
    QScrollArea* _scroll = nullptr;
    std::unique_ptr<PageWheel> _page_wheel;
    QWidget* _frame = nullptr;
    QGridLayout* _left_column = nullptr;
    QGridLayout* _right_column = nullptr;
    QWidget* _log_button_row = nullptr;
    // Every section as placed, for the tab order.
    struct PlacedSection {
        Column column;
        int row;
        QWidget* section;
    };
    std::vector<PlacedSection> _placed;

    std::uint64_t _record_subscription = 0;
    // The newest record not yet shown: the station may publish faster than the window
    // paints, so only the latest one waits and one posted call shows it.
    std::mutex _record_mutex;
    std::optional<RadioRecord> _pending_record;
    // The readings of each kind the window has seen (the record's counters).
    std::uint64_t _seen_snapshots = 0;
    std::uint64_t _seen_s_meter_reads = 0;
    std::uint64_t _seen_frequency_reads = 0;
    // The operator's actions on their way to the station.
    std::unique_ptr<OperatorQueue> _actions;

    // After start-up and each connect; built once the station and the poster exist.
    std::unique_ptr<InitialReadout> _readout;
    // The link's connects, polling runs and reconnect loop.
    std::unique_ptr<LinkKeeper> _link;

    // The switches and lines of diagnostic logging (built with the "Log" section).
    std::unique_ptr<DiagLog> _diag;

    // Declared before the panels, so they outlive those that publish to them and subscribe.
    ScanBoard _scan_board;
    RecordFeed _record_feed;
    DisplayFeeds _display_feeds;
    // The window's read-outs of the radio, telling the feeds above.
    RadioDisplay _display{_vars, _display_feeds};
    // The sections of the two columns, in building order.
    std::vector<std::unique_ptr<Panel>> _panels;
    // The live panel at the top of the left column (one of _panels).
    LivePanel* _live = nullptr;
    // The target section (one of _panels), or the stand-in before it is built.
    TargetActions* _target = nullptr;
    NoTargetSection _no_target;

    // The DSP panel (also in _panels); built after the log section and placed under it,
    // behind its switch.
    DspAudioPanel* _dsp_panel = nullptr;

    AfterId _drain_after_id = 0;
    AfterId _link_summary_after_id = 0;
    YaesuCAT::Stats _reported_link_stats;
    bool _shut_down = false;
};

}  // namespace tidewell
