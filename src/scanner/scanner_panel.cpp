/*
 * Builds the scanner form, lets it follow the VFO while no scan runs, and turns a press of Start
 * into a run. Start checks every field, copies the values into a plan and sends the mode to the
 * radio; the outcome of that write begins the run on its own thread. From then on the UI steers
 * the worker through two atomic flags, and the worker answers with posted closures, so the form is
 * touched on the UI thread alone. Stopping only lowers the flags; the worker's last closure marks
 * the run as over.
 */
#include "scanner/scanner_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/style.h"
#include "radio/radio_tables.h"
#include "scanner/scan_thresholds.h"

namespace tidewell {

namespace {

constexpr const char* START_TEXT = "▶  Start";
constexpr const char* PAUSE_TEXT = "⏸  Pause";
constexpr const char* RESUME_TEXT = "▶  Resume";
constexpr const char* STOP_TEXT = "⏹  Stop";
// Taken from ScanJob so that the status set here on start and resume is the same text the job
// uses.
constexpr const char* SCANNING = ScanJob::SCANNING_STATUS;

// These texts go unchanged into the step variable and are parsed again on Start, so each must be a
// plain whole number, without separators or a unit.
const QStringList STEP_CHOICES = {"100", "500", "1000", "2500", "5000", "10000"};

// Measured in the widget's own font, so the width grows with it: with a digit 8 pixels wide, 12
// characters and 12 extra give 108 pixels.
int chars_wide(const QWidget* widget, int chars, int extra) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + extra;
}

QLabel* text_label(QWidget* parent, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// `spoken`: the control's name for a screen reader, which the caption beside it ("Band:")
// does not give.
QComboBox* read_only_combo(QWidget* parent, const char* name, const char* spoken,
                           const QStringList& values, Bound<std::string>& value) {
    auto* combo = new ElidingComboBox(parent, 10);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(QString::fromUtf8(spoken));
    combo->setEditable(false);
    combo->addItems(values);
    combo->setMinimumWidth(chars_wide(combo, 10, 30));
    bind_combo(combo, value);
    return combo;
}

QLineEdit* entry(QWidget* parent, const char* name, const char* spoken,
                 Bound<std::string>& value) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(QString::fromUtf8(spoken));
    edit->setMinimumWidth(chars_wide(edit, 12, 12));
    bind_line_edit(edit, value);
    return edit;
}

// A whole number, blanks around it and a leading "+" allowed; nothing else.
std::optional<std::int64_t> parse_whole(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so the plus is dropped here. "+-5" keeps its plus
    // and is refused instead of being read as -5; a lone "+" is refused too.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All of the text must be used up, so "2500.5" and "2 500" fail although they begin with a
    // number. A value too large for 64 bits fails through `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

ScannerPanel::ScannerPanel(AppContext& app) : _app(app) {
    _build();
    // The band is inferred from the selected frequency, so tuning across a band edge counts as a
    // change of band even when the mode stays the same.
    _app.display_feeds().vfos.subscribe([this](const VfoView& view) {
        _sync_scanner_to_band(std::string(infer_band(view.selected_hz)), view.selected_mode);
    });
}

// The flags must fall before the join, or the join would wait for the scan to finish by itself.
// Destroying a std::thread that is still joinable would terminate the program.
ScannerPanel::~ScannerPanel() {
    stop_workers();
    join_workers();
}

void ScannerPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Frequency Scanner");
    auto* grid = new QGridLayout(section);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The table names are string views, which need not end in a null character, so each is
    // converted with its length.
    QStringList bands, modes, levels;
    for (const auto& band : BANDS)
        bands << QString::fromUtf8(band.name.data(), int(band.name.size()));
    for (const auto& mode : MODE_TO_CODE)
        modes << QString::fromUtf8(mode.name.data(), int(mode.name.size()));
    for (const auto& level : _SCAN_S_THRESHOLDS)
        levels << QString::fromUtf8(level.label.data(), int(level.label.size()));

    grid->addWidget(text_label(section, "Band:"), 0, 0);
    _band_combo = read_only_combo(section, "scanBandCombo", "Scan band", bands, v.scan_band_var);
    grid->addWidget(_band_combo, 0, 1);
    grid->addWidget(text_label(section, "Mode:"), 0, 2);
    grid->addWidget(read_only_combo(section, "scanModeCombo", "Scan mode", modes,
                                     v.scan_mode_var), 0, 3);

    grid->addWidget(text_label(section, "From (MHz):"), 1, 0);
    grid->addWidget(entry(section, "scanFromEdit", "Scan from (MHz)", v.scan_from_var), 1, 1);
    grid->addWidget(text_label(section, "To (MHz):"), 1, 2);
    grid->addWidget(entry(section, "scanToEdit", "Scan to (MHz)", v.scan_to_var), 1, 3);

    grid->addWidget(text_label(section, "Step (Hz):"), 2, 0);
    grid->addWidget(read_only_combo(section, "scanStepCombo", "Scan step (Hz)",
                                     STEP_CHOICES, v.scan_step_var), 2, 1);
    grid->addWidget(text_label(section, "Pause (s):"), 2, 2);
    _pause_spin = new QSpinBox(section);
    _pause_spin->setObjectName("scanPauseSpin");
    _pause_spin->setAccessibleName("Scan pause (s)");
    _pause_spin->setRange(1, 15);
    _pause_spin->setFixedWidth(chars_wide(_pause_spin, 5, 36));
    bind_spin(_pause_spin, v.scan_pause_var);
    grid->addWidget(_pause_spin, 2, 3, Qt::AlignLeft);

    grid->addWidget(text_label(section, "Stop at:"), 3, 0);
    grid->addWidget(read_only_combo(section, "scanMinSCombo", "Stop at signal",
                                     levels, v.scan_min_s_var), 3, 1);

    auto* buttons = new QWidget(section);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 0, 6);
    // `spoken`: the name a screen reader gives, without the symbol the text starts with
    // and saying what is started or stopped.
    auto add_button = [&](const char* name, const char* text, const char* spoken,
                          void (ScannerPanel::*action)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), buttons);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(QString::fromUtf8(spoken));
        set_variant(button, "Big");
        // The button is also the context object, so the connection ends with the button.
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, action] { (this->*action)(); });
        row->addWidget(button, 1);
        return button;
    };
    _start_btn =
        add_button("scanStartButton", START_TEXT, "Start scan", &ScannerPanel::_scanner_start);
    _pause_btn = add_button("scanPauseButton", PAUSE_TEXT, "Pause or resume scan",
                            &ScannerPanel::_scanner_pause_resume);
    add_button("scanStopButton", STOP_TEXT, "Stop scan", &ScannerPanel::_scanner_stop);
    grid->addWidget(buttons, 4, 0, 1, 4);

    // Read-outs are bound to variables, so the rest of the panel and the worker's closures change
    // the variable and never the label.
    auto add_readout = [&](const char* name, const char* spoken, Bound<std::string>& value,
                           const char* variant, int row_index, int column, int span) {
        auto* label = new ElidedLabel(section);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(QString::fromUtf8(spoken));
        if (variant) set_variant(label, variant);
        bind_label(label, value);
        grid->addWidget(label, row_index, column, 1, span);
    };
    grid->addWidget(text_label(section, "Status:"), 5, 0);
    add_readout("scanStatusLabel", "Scan status", v.scan_status_var, "Title", 5, 1, 1);
    grid->addWidget(text_label(section, "Current:"), 5, 2);
    add_readout("scanCurrentLabel", "Scan frequency", v.scan_current_var, nullptr, 5, 3, 1);
    grid->addWidget(text_label(section, "Last found:"), 6, 0);
    add_readout("scanFoundLabel", "Last found", v.scan_found_var, "Title", 6, 1, 3);

    // `activated` is the operator's pick only; the binding has stored it by then.
    QObject::connect(_band_combo, &QComboBox::activated, _band_combo,
                     [this](int) { _on_scan_band_selected(); });

    _app.place_section(Column::Right, 4, section);
}

// Fills in the picked band's range and usual mode; a band missing from either table leaves those
// fields as they were. A pick during a run changes no other field.
void ScannerPanel::_on_scan_band_selected() {
    if (_scanning) return;
    AppVars& v = _app.vars();
    const std::string band = v.scan_band_var.get();
    const BandScanRange* range = find_band_scan_range(band);
    const BandDefault* defaults = find_band_default(band);
    if (range) {
        v.scan_from_var.set(std::string(range->from_mhz));
        v.scan_to_var.set(std::string(range->to_mhz));
    }
    if (defaults) v.scan_mode_var.set(std::string(defaults->mode));
    // Remembered as if the VFO had reported it, so a later report of this same band and mode
    // leaves the form alone, with any range typed since. The mode is read back because the band
    // may have had no default.
    _scan_last_band = band;
    _scan_last_mode = v.scan_mode_var.get();
}

// Compares the report with the last pair seen, not with the form, so values typed by hand survive
// while the VFO tunes within one band and mode. Reports during a run are dropped without being
// remembered; the first one after it is compared with the pair from before the run.
void ScannerPanel::_sync_scanner_to_band(const std::string& band, const std::string& mode) {
    if (_scanning) return;
    if (band == _scan_last_band && mode == _scan_last_mode) return;
    const bool band_changed = band != _scan_last_band;
    _scan_last_band = band;
    _scan_last_mode = mode;
    AppVars& v = _app.vars();
    // A mode or band the tables don't know is remembered above but not shown, so the combos keep
    // their last valid choice.
    if (mode_to_code(mode)) v.scan_mode_var.set(mode);
    if (find_band(band)) v.scan_band_var.set(band);
    // A change of mode alone, such as USB to CW-U on the same band, keeps the range the operator
    // typed.
    if (band_changed) {
        if (const BandScanRange* range = find_band_scan_range(band)) {
            v.scan_from_var.set(std::string(range->from_mhz));
            v.scan_to_var.set(std::string(range->to_mhz));
        }
    }
}

// Every check comes before the first change of state, so a refused Start leaves the radio, the
// flags and the ticket as they were and only logs why.
void ScannerPanel::_scanner_start() {
    if (!_app._require_connection()) return;
    if (_scanning || _starting) {
        _app._log("Scanner already running.");
        return;
    }
    if (_worker_active) {
        // The worker of the run just stopped is finishing its step; it clears the run
        // flags when it ends, so a new run must wait for it.
        _app._log("Scanner still stopping — press Start again in a moment.");
        return;
    }
    AppVars& v = _app.vars();
    if (v.rx_tx_var.get() == "TX") {
        _app._log("Scanner blocked: radio is transmitting.");
        return;
    }
    std::int64_t from_hz = 0, to_hz = 0;
    // The conversion throws on text it can't read; the message goes to the log and nothing is
    // started.
    try {
        from_hz = mhz_string_to_hz(v.scan_from_var.get());
        to_hz = mhz_string_to_hz(v.scan_to_var.get());
    } catch (const std::exception& error) {
        _app._log(std::string("Scanner: bad frequency — ") + error.what());
        return;
    }
    if (from_hz >= to_hz) {
        _app._log("Scanner: From must be less than To.");
        return;
    }
    // A step of zero or less would never reach the end of the range.
    const auto step = parse_whole(v.scan_step_var.get());
    if (!step || *step <= 0) {
        _app._log("Scanner: bad step — \"" + v.scan_step_var.get() +
                  "\" is not a whole number of Hz above 0.");
        return;
    }
    // Catches a field that was emptied or left half typed, so the run does not use a number the
    // box no longer shows.
    if (_pause_spin && !_pause_spin->hasAcceptableInput()) {
        _app._log("Scanner: bad pause — \"" + _pause_spin->text().toStdString() +
                  "\" is not a number of seconds.");
        return;
    }
    // Read once, here, so edits made while the mode is on its way to the radio don't alter the
    // run. The level's label is kept for the log; the job gets the raw reading, for example 124 +
    // 19 = 143 for "S9+10dB".
    const long long pause_s = v.scan_pause_var.get();
    const std::string mode = v.scan_mode_var.get();
    const std::string level = v.scan_min_s_var.get();
    const int threshold = scan_threshold_for(level);

    // The settings describe the run to the scan board with each reading; the plan is what the
    // worker steps through.
    const ScanRunSettings run{v.scan_band_var.get(), mode, from_hz, to_hz, *step};
    const ScanPlan plan{from_hz, to_hz, *step, pause_s, threshold};
    // The run begins once the radio has its mode, on the VFO active at that moment. A Stop
    // meanwhile (a newer ticket) calls it off.
    const std::uint64_t ticket = ++_start_ticket;
    // The flag takes the result of `_act`, so a request that was not accepted does not block the
    // next Start.
    _starting = _app._act(
        [mode](YaesuCAT& link) { link.set_mode(mode, link.get_active_vfo()); }, Refresh::Never,
        [this, run, plan, level, ticket](const ActionOutcome& outcome) {
            // Say Start took ticket 5, Stop raised it to 6 and a new Start to 7. The outcome for 5
            // must return before it touches `_starting`, which by now belongs to ticket 7.
            if (ticket != _start_ticket) return;
            _starting = false;
            _tell_run_state();
            if (!outcome.ok()) {
                _app._log("Scanner: could not set mode — " + outcome.error);
                return;
            }
            _begin_run(run, plan, level);
        });
    _tell_run_state();
}

void ScannerPanel::_begin_run(const ScanRunSettings& run, ScanPlan plan,
                              const std::string& level) {
    AppVars& v = _app.vars();
    // The previous worker has posted its last closure, so it has ended or is returning.
    if (_scan_thread.joinable()) _scan_thread.join();
    _scan_paused = false;
    // Must be set before the thread starts: the job is handed this flag itself, and Stop ends a
    // run by lowering it.
    _scanning = true;
    v.scan_status_var.set(SCANNING);
    v.scan_found_var.set("-");
    if (_start_btn) set_variant(_start_btn, "On");
    _app._log("Scanner started: " + hz_to_mhz_string(run.from_hz) + "–" +
              hz_to_mhz_string(run.to_hz) + " MHz  step=" + std::to_string(run.step_hz) +
              " Hz  mode=" + run.mode + "  stop≥" + level +
              "  pause=" + std::to_string(plan.pause_s) + "s");
    _worker_active = true;
    _tell_run_state();
    _scan_run = run;
    // The thread gets its own copy of the plan, so nothing it steps through is shared with the
    // form.
    _scan_thread = std::thread(&ScannerPanel::_scan_worker, this, plan);
}

// Does nothing while the mode is still being set, because there is no run to hold yet. The new
// state is worked out once so that flag, status, button and log agree.
void ScannerPanel::_scanner_pause_resume() {
    if (!_scanning) return;
    const bool hold = !_scan_paused.load();
    _scan_paused = hold;
    AppVars& v = _app.vars();
    v.scan_status_var.set(hold ? "Paused" : SCANNING);
    if (_pause_btn) _pause_btn->setText(QString::fromUtf8(hold ? RESUME_TEXT : PAUSE_TEXT));
    _app._log(hold ? "Scanner paused." : "Scanner resumed.");
}

// Also calls off a start that has no worker yet, by raising the ticket. It does not join, which
// would freeze the window for the rest of a step; `_worker_active` stays set until the worker's
// last closure, and Start is refused until then.
void ScannerPanel::_scanner_stop() {
    if (!_scanning && !_starting) return;
    _starting = false;
    _tell_run_state();
    ++_start_ticket;
    _scanning = false;
    _scan_paused = false;
    _app._log("Scanner stopped — refreshing all radio data.");
    // Replaces a refresh still waiting from an earlier Stop, so two stops within 200 ms lead to
    // one refresh. The id is cleared when the timer fires, so a used id is not cancelled later.
    _app.cancel_after(_scan_refresh_after_id);
    _scan_refresh_after_id = _app.after(REFRESH_AFTER_STOP_MS, [this] {
        _scan_refresh_after_id = 0;
        _app._refresh_all();
    });
}

// Runs after the worker's end whether the run was stopped or reached its own end. The last found
// signal stays on show until the next run clears it.
void ScannerPanel::_scanner_reset_ui() {
    AppVars& v = _app.vars();
    v.scan_status_var.set("Idle");
    v.scan_current_var.set("-");
    if (_start_btn) set_variant(_start_btn, "Big");
    if (_pause_btn) _pause_btn->setText(QString::fromUtf8(PAUSE_TEXT));
}

// The quiet form of Stop, for shutting down: no log line and no refresh is scheduled. It returns
// at once, so the caller must still join.
void ScannerPanel::stop_workers() {
    _starting = false;
    ++_start_ticket;  // a start still on its way begins no run
    _scanning = false;
    _scan_paused = false;
}

// Blocks until the worker returns, so `stop_workers` should come first. A second call, or one with
// no run so far, does nothing.
void ScannerPanel::join_workers() {
    if (_scan_thread.joinable()) _scan_thread.join();
}

}  // namespace tidewell
