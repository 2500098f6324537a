#include "controls/target_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/style.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Writes `hz` to the VFO named "A" or "B".
void tune(YaesuCAT& link, const std::string& vfo, std::int64_t hz) {
    if (vfo == "A") {
        link.set_vfo_a(hz);
    } else {
        link.set_vfo_b(hz);
    }
}

// Calls `on_focus` whenever a watched widget gains keyboard focus; lets the event through.
class FocusLock : public QObject {
  public:
    FocusLock(QObject* parent, std::function<void(QEvent*)> on_focus)
        : QObject(parent), _on_focus(std::move(on_focus)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) _on_focus(event);
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(QEvent*)> _on_focus;
};

// About `chars` average characters wide, plus room for the frame (and a combo's arrow).
int chars_wide(const QWidget* widget, int chars, int extra) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + extra;
}

QComboBox* read_only_combo(QWidget* parent, const QStringList& values, Bound<std::string>& value,
                           int chars) {
    auto* combo = new ElidingComboBox(parent, chars);
    combo->setEditable(false);
    combo->addItems(values);
    combo->setMinimumWidth(chars_wide(combo, chars, 30));
    bind_combo(combo, value);
    return combo;
}

QLabel* label(QWidget* parent, const char* text, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A whole number of hertz, the whole text and nothing else.
std::optional<std::int64_t> parse_step(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::int64_t nudged_hz(std::int64_t start_hz, std::int64_t step_hz, int direction) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    std::int64_t delta = 0;
    if (__builtin_mul_overflow(step_hz, static_cast<std::int64_t>(direction), &delta)) {
        delta = (step_hz > 0) == (direction > 0) ? top : bottom;
    }
    std::int64_t result = 0;
    if (__builtin_add_overflow(start_hz, delta, &result)) result = delta > 0 ? top : bottom;
    // A frequency below zero has no wire form the radio reads.
    return result < 0 ? 0 : result;
}

TargetPanel::TargetPanel(AppContext& app)
    : _app(app),
      _nudges(
          [&app](std::function<void()> unit, std::function<void()> done) {
              app._submit_operator_unit([unit = std::move(unit)](YaesuCAT&) { unit(); },
                                        std::move(done));
          },
          // On the station's thread, inside the unit: the station's own link.
          [&app](std::int64_t hz, const std::string& vfo, std::uint64_t) {
              tune(app.cat(), vfo, hz);
          },
          [&app](const std::string& error, std::uint64_t) {
              app.post([&app, error] { app._log("Nudge error: " + error); });
          }) {
    _build();
    _app.display_feeds().mode_band.subscribe(
        [this](const std::string& band) { _update_mode_controls(band); });
    _app.display_feeds().vfos.subscribe([this](const VfoView& view) { _follow_radio(view); });
}

// The target fields show the selected VFO unless the operator is editing them.
void TargetPanel::_follow_radio(const VfoView& view) {
    AppVars& v = _app.vars();
    if (v.target_locked && !view.retarget) return;
    v.target_freq_var.set(hz_to_mhz_string(view.selected_hz));
    v.target_band_var.set(std::string(infer_band(view.selected_hz)));
    if (view.frequency_only) return;
    v.target_mode_var.set(view.selected_mode);
    // The fields the operator was editing belonged to the other VFO.
    if (view.switched) v.target_locked = false;
}

TargetPanel::~TargetPanel() {
    _nudges.stop();
    _nudges.join();
}

void TargetPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Frequency / Mode / Band");
    auto* grid = new QGridLayout(section);
    for (int column = 0; column < 8; ++column) grid->setColumnStretch(column, 1);

    QStringList bands;
    for (const Band& band : BANDS)
        bands << QString::fromUtf8(band.name.data(), int(band.name.size()));
    QStringList modes;
    for (const ModeCode& mode : MODE_TO_CODE) {
        modes << QString::fromUtf8(mode.name.data(), int(mode.name.size()));
    }
    QStringList steps;
    for (int step : FINE_STEPS) steps << QString::number(step);

    // `spoken`: what a screen reader calls the control; the caption beside it ("Band:")
    // would not tell it from the memory or scanner fields of the same caption.
    auto place = [&](QWidget* widget, const char* name, int row, int column, int span = 1,
                     const char* spoken = nullptr) {
        if (name) widget->setObjectName(QLatin1String(name));
        if (spoken) widget->setAccessibleName(QString::fromUtf8(spoken));
        grid->addWidget(widget, row, column, 1, span);
    };

    // Row 0: band, frequency, nudge up.
    place(label(section, "Band:"), nullptr, 0, 0);
    _band_combo = read_only_combo(section, bands, v.target_band_var, 10);
    place(_band_combo, "targetBand", 0, 1, 1, "Target band");
    place(label(section, "Freq:", Qt::AlignRight), nullptr, 0, 2);
    _freq_entry = new QLineEdit(section);
    _freq_entry->setMinimumWidth(chars_wide(_freq_entry, 14, 12));
    bind_line_edit(_freq_entry, v.target_freq_var);
    place(_freq_entry, "targetFreq", 0, 3, 1, "Target frequency (MHz)");
    _up_btn = new QPushButton(QString::fromUtf8("▲"), section);
    place(_up_btn, "nudgeUp", 0, 4, 1, "Nudge frequency up");

    // Row 1: mode, filter, nudge down, step.
    place(label(section, "Mode:"), nullptr, 1, 0);
    _mode_combo = read_only_combo(section, modes, v.target_mode_var, 12);
    place(_mode_combo, "targetMode", 1, 1, 1, "Target mode");
    place(label(section, "Filter:", Qt::AlignRight), nullptr, 1, 2);
    _filter_combo = read_only_combo(section, {"FIL1", "FIL2", "FIL3"}, v.target_filter_var, 10);
    place(_filter_combo, "targetFilter", 1, 3, 1, "Target filter");
    _down_btn = new QPushButton(QString::fromUtf8("▼"), section);
    place(_down_btn, "nudgeDown", 1, 4, 1, "Nudge frequency down");
    _step_combo = read_only_combo(section, steps, v.fine_step_var, 8);
    place(_step_combo, "fineStep", 1, 5, 1, "Step (Hz)");

    // Row 2: the Set buttons, two columns each.
    struct SetEntry {
        const char* text;
        const char* name;
        std::function<void()> action;
    };
    const SetEntry set_entries[4] = {
        {"Set Freq", "setFreq", [this] { _set_target_freq(); }},
        {"Set Mode", "setMode", [this] { _set_target_mode(); }},
        {"Set Band", "setBand", [this] { _set_target_band(); }},
        {"Set All", "setAll", [this] { _set_target_all_now(); }},
    };
    // One equal row across all eight columns: placed straight in the grid, the last pair of
    // columns (empty above) came out narrower than the others.
    auto* set_row = new QHBoxLayout();
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(set_entries[i].text), section);
        set_variant(button, "Big");
        button->setObjectName(QLatin1String(set_entries[i].name));
        QObject::connect(button, &QPushButton::clicked, button,
                         [action = set_entries[i].action] { action(); });
        set_row->addWidget(button, 1);
        _set_btns[i] = button;
    }
    grid->addLayout(set_row, 2, 0, 1, 8);

    // Rows 3 to 6: the receiver functions under separators.
    _functions = std::make_unique<ReceiverFunctions>(_app, section);
    place(separator(section), nullptr, 3, 0, 8);
    place(_functions->function_row(), nullptr, 4, 0, 8);
    place(separator(section), nullptr, 5, 0, 8);
    place(_functions->preamp_row(), nullptr, 6, 0, 8);

    QObject::connect(_up_btn, &QPushButton::clicked, _up_btn, [this] { _nudge_frequency(+1); });
    QObject::connect(_down_btn, &QPushButton::clicked, _down_btn, [this] { _nudge_frequency(-1); });
    // `activated` comes only from the operator's choice, never from a snapshot writing
    // the band; the binding has already stored the choice by then.
    QObject::connect(_band_combo, &QComboBox::activated, _band_combo,
                     [this](int) { _on_target_band_selected(); });
    auto* lock = new FocusLock(section, [this](QEvent* event) { _lock_target_inputs(event); });
    const std::initializer_list<QWidget*> inputs = {_band_combo, _freq_entry, _mode_combo,
                                                    _filter_combo};
    for (QWidget* input : inputs) input->installEventFilter(lock);

    _app.place_section(Column::Right, 0, section);
}

QPushButton* TargetPanel::set_button(int index) const {
    return index >= 0 && index < 4 ? _set_btns[index] : nullptr;
}

void TargetPanel::_lock_target_inputs(QEvent* /*event*/) {
    _app.vars().target_locked = true;
}

void TargetPanel::_on_target_band_selected(QEvent* /*event*/) {
    AppVars& v = _app.vars();
    const std::string band = v.target_band_var.get();
    _app.display_feeds().mode_band.publish(band);

    const BandDefault* defaults = find_band_default(band);
    if (!defaults) defaults = find_band_default("GEN");
    const std::int64_t hz = defaults->hz;
    const std::string mhz = hz_to_mhz_string(hz);
    const std::string mode(defaults->mode);
    v.target_freq_var.set(mhz);
    v.target_mode_var.set(mode);
    if (!_app.cat().is_connected()) return;

    v.target_locked = true;
    const std::string vfo = v.active_vfo_var.get();
    // A nudge still waiting must not land on the new band.
    _nudges.discard_pending();
    auto recall = std::make_shared<YaesuCAT::BandRecall>();
    Clock& clock = _app.clock();
    _app._act(
        [band, vfo, hz, mode, recall, &clock](YaesuCAT& link) {
            *recall = link.set_band_and_await_recall(band, vfo, BAND_SETTLE_S);
            tune(link, vfo, hz);
            clock.sleep(FREQ_SETTLE_S);
            link.set_mode(mode, vfo);
        },
        Refresh::Always,
        [this, recall, vfo, mhz, line = "Band changed to " + band + ": " + mhz + " MHz  " + mode](
            const ActionOutcome& outcome) {
            if (_app._tell_outcome(outcome, line)) _log_slow_recall(*recall, vfo, mhz);
            _show_holding_target(outcome);
        });
}

// The refresh after a band change or Set All: the fields keep what was sent through it.
void TargetPanel::_show_holding_target(const ActionOutcome& outcome) {
    AppVars& v = _app.vars();
    v.target_locked = true;
    if (outcome.snapshot) _app._show_refresh(*outcome.snapshot);
    v.target_locked = false;
}

// The refresh after Set Freq, Mode or Band: the fields follow the radio again.
void TargetPanel::_show_releasing_target(const ActionOutcome& outcome) {
    _app.vars().target_locked = false;
    if (outcome.snapshot) _app._show_refresh(*outcome.snapshot);
}

// The frequency waits for the radio's band-stack recall, which would otherwise overwrite
// it; the log tells when that took longer than the usual pause.
void TargetPanel::_log_slow_recall(const YaesuCAT::BandRecall& recall, const std::string& vfo,
                                   const std::string& mhz) {
    if (recall.reads <= 1) return;
    if (recall.after_s) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", *recall.after_s);
        _app._log(std::string("Band change: the radio took ") + seconds +
                  " s to recall the band; " + mhz + " MHz went to VFO " + vfo + " after it.");
    } else {
        _app._log("Band change: VFO " + vfo + " did not move within 0.6 s of the band select; " +
                  mhz + " MHz went to it after that.");
    }
}

void TargetPanel::_set_target_freq() {
    AppVars& v = _app.vars();
    std::int64_t hz = 0;
    try {
        hz = mhz_string_to_hz(v.target_freq_var.get());
    } catch (const std::exception& error) {
        _app._log(std::string("Invalid frequency: ") + error.what());
        return;
    }
    _set_target_freq_hz(hz);
}

void TargetPanel::_set_target_freq_hz(std::int64_t hz) {
    AppVars& v = _app.vars();
    const std::string vfo = v.active_vfo_var.get();
    _nudges.discard_pending();
    _act_and_release([vfo, hz](YaesuCAT& link) { tune(link, vfo, hz); },
                     "Set VFO " + vfo + " to " + hz_to_mhz_string(hz) + " MHz");
}

void TargetPanel::_set_target_mode(std::function<void()> then) {
    AppVars& v = _app.vars();
    const std::string mode = v.target_mode_var.get();
    const std::string vfo = v.active_vfo_var.get();
    _act_and_release(
        [vfo, mode](YaesuCAT& link) {
            // Written back after the mode so that a mode change never moves the frequency.
            const std::int64_t hz = vfo == "A" ? link.get_vfo_a() : link.get_vfo_b();
            link.set_mode(mode, vfo);
            tune(link, vfo, hz);
        },
        "Set VFO " + vfo + " mode to " + mode + " (frequency preserved)", std::move(then));
}

void TargetPanel::_set_target_band() {
    const std::string band = _app.vars().target_band_var.get();
    _nudges.discard_pending();
    _act_and_release([band](YaesuCAT& link) { link.set_band(band); }, "Set band to " + band);
}

// One of the Set actions whose refresh lets the fields follow the radio again. Without a
// link the warning shows and the fields are released at once.
void TargetPanel::_act_and_release(ActionWork work, std::string success,
                                   std::function<void()> then) {
    const bool handed =
        _app._act(std::move(work), Refresh::Always,
                  [this, success = std::move(success), then](const ActionOutcome& outcome) {
                      _app._tell_outcome(outcome, success);
                      _show_releasing_target(outcome);
                      if (then) then();
                  });
    if (handed) return;
    _app.vars().target_locked = false;
    if (then) then();
}

void TargetPanel::_set_target_all_now(std::function<void()> then) {
    AppVars& v = _app.vars();
    const std::string vfo = v.active_vfo_var.get();
    const std::string band = v.target_band_var.get();
    const std::string freq = v.target_freq_var.get();
    const std::string mode = v.target_mode_var.get();
    _nudges.discard_pending();
    auto recall = std::make_shared<YaesuCAT::BandRecall>();
    auto hz = std::make_shared<std::int64_t>(0);
    const bool handed = _app._act(
        [vfo, band, freq, mode, recall, hz](YaesuCAT& link) {
            // Converted first: a bad frequency sends nothing.
            *hz = mhz_string_to_hz(freq);
            *recall = link.set_band_and_await_recall(band, vfo, BAND_SETTLE_S);
            tune(link, vfo, *hz);
            link.set_mode(mode, vfo);
        },
        Refresh::Always,
        [this, recall, hz, vfo, then](const ActionOutcome& outcome) {
            if (_app._tell_outcome(outcome, "Applied target band/frequency/mode"))
                _log_slow_recall(*recall, vfo, hz_to_mhz_string(*hz));
            _show_holding_target(outcome);
            if (then) then();
        });
    if (handed) return;
    v.target_locked = false;
    if (then) then();
}

void TargetPanel::_nudge_frequency(int direction) {
    AppVars& v = _app.vars();
    // The step list offers only whole numbers; anything else (a hand-edited settings
    // file) makes the press do nothing rather than guess a step.
    const auto step = parse_step(v.fine_step_var.get());
    if (!step) return;

    std::int64_t start = 0;
    try {
        start = mhz_string_to_hz(v.target_freq_var.get());
    } catch (const std::exception&) {
        const Band* band = find_band(v.target_band_var.get());
        if (!band) band = find_band("GEN");
        start = band->default_hz;
    }
    const std::int64_t hz = nudged_hz(start, *step, direction);

    v.target_locked = true;
    v.target_freq_var.set(hz_to_mhz_string(hz));
    if (!_app.cat().is_connected()) return;
    _nudges.submit(hz, v.active_vfo_var.get());
}

void TargetPanel::_update_mode_controls(const std::string& /*band*/) {
    // Every band allows every mode: the choice stays selectable but never typed.
    if (!_mode_combo) return;
    _mode_combo->setEditable(false);
    _mode_combo->setEnabled(true);
}



void TargetPanel::stop_workers() {
    _nudges.stop();
}

void TargetPanel::join_workers() {
    _nudges.join();
}

}  // namespace tidewell
