/*
 * Builds the "Split" group box and connects its buttons to actions on the radio. An action hands
 * `_app._act` two functions: the first talks to the radio through the link, the second receives
 * the outcome and updates the display. What the first learns reaches the second through a shared
 * pointer. Display code writes bound values rather than widgets, so the labels and fields follow
 * those values. The VFO feed writes the same values, which lets a later snapshot replace what an
 * action showed. A listener on the split status restyles the On and Off buttons.
 */
#include "controls/split_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/spoken_state.h"
#include "app/style.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Receive and transmit frequencies: the active VFO's and the other one's.
RxTx read_rx_tx(YaesuCAT& link) {
    // Any answer other than "A" counts as B. With B active the pair is {B, A}, so the first number
    // is the receive side whichever VFO is selected.
    if (link.get_active_vfo() == "A") {
        const std::int64_t rx = link.get_vfo_a();
        return {rx, link.get_vfo_b()};
    }
    const std::int64_t rx = link.get_vfo_b();
    return {rx, link.get_vfo_a()};
}

constexpr int OFFSET_ARROW_LIMIT = 100'000;

// The arrows stay within +/-100 kHz; a value typed beyond that is taken as typed.
class OffsetSpinBox : public QSpinBox {
  public:
    explicit OffsetSpinBox(QWidget* parent) : QSpinBox(parent) {
        // QSpinBox starts with a range of 0 to 99, which would refuse negative and large offsets.
        // The full int range leaves the 100 kHz limit to the arrows alone.
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        setSingleStep(1);
    }

    void stepBy(int steps) override {
        // Worked out in long long, since a step from a typed value near the int limits would
        // overflow an int.
        const long long next = static_cast<long long>(value()) + 1LL * steps * singleStep();
        // The limits stretch to include the current value, so a step never drags a typed value
        // back to 100,000. From 250,000, Up stays at 250,000 and Down gives 249,999. From 99,995,
        // ten steps up stop at 100,000.
        const long long lo = std::min<long long>(-OFFSET_ARROW_LIMIT, value());
        const long long hi = std::max<long long>(OFFSET_ARROW_LIMIT, value());
        // Both limits lie within int, so the clamped result fits the cast.
        setValue(static_cast<int>(std::clamp(next, lo, hi)));
    }

  protected:
    // The base class would go by the full int range. Here Up goes dead at 100,000 and above while
    // Down still works, so a larger typed value can be stepped back towards the limit.
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() < OFFSET_ARROW_LIMIT) enabled |= StepUpEnabled;
        if (value() > -OFFSET_ARROW_LIMIT) enabled |= StepDownEnabled;
        return enabled;
    }
};

// A widget inside a holder with the given outer padding, filling the holder's cell.
QWidget* padded(QWidget* parent, QWidget* widget, int left, int top, int right, int bottom) {
    // Adding the widget to the layout makes the holder its parent. Callers must put the returned
    // holder in their grid, not the widget itself.
    auto* holder = new QWidget(parent);
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(left, top, right, bottom);
    layout->addWidget(widget, 0, 0);
    return holder;
}

QLabel* text_label(QWidget* parent, const char* text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setContentsMargins(0, top, 0, 0);
    return label;
}

// Restyles only on a change: snapshots ask for the same look several times a second.
void set_look(QPushButton* button, const char* variant) {
    if (button->property("variant").toString() == QLatin1String(variant)) return;
    set_variant(button, variant);
}

}  // namespace

std::string signed_offset_text(std::int64_t offset_hz) {
    // `std::to_string` already writes the minus, so only zero and positive values need a sign
    // added.
    return (offset_hz < 0 ? "" : "+") + std::to_string(offset_hz);
}

std::int64_t split_tx_frequency(std::int64_t rx_hz, std::int64_t offset_hz) {
    std::int64_t tx_hz = 0;
    // The sum overflows only when both numbers have the same sign, so the offset's sign tells
    // which end was passed. The wrapped value left in `tx_hz` is replaced before the floor is
    // applied.
    if (__builtin_add_overflow(rx_hz, offset_hz, &tx_hz)) {
        tx_hz = offset_hz > 0 ? std::numeric_limits<std::int64_t>::max() : SplitPanel::TX_FLOOR_HZ;
    }
    return std::max(tx_hz, SplitPanel::TX_FLOOR_HZ);
}

SplitPanel::SplitPanel(AppContext& app) : _app(app) {
    _build();
    _app.display_feeds().vfos.subscribe([this](const VfoView& view) {
        // Split receives on the selected VFO and transmits on the other. A read between
        // snapshots moves only the receive frequency: split and the other VFO may have
        // changed since the last snapshot by this section's own action.
        if (view.frequency_only) {
            _app.vars().split_rf_freq_var.set(hz_to_mhz_string(view.selected_hz));
            return;
        }
        _show_split(view.split);
        _show_freqs(view.selected_hz, view.unselected_hz);
    });
}

void SplitPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Split");
    auto* grid = new QGridLayout(section);
    // Columns 1 and 4 take the spare width; the others keep their natural size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    auto add_button = [&](const char* name, const char* text, const char* variant, int row,
                          int column, int span, void (SplitPanel::*action)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), section);
        button->setObjectName(QString::fromLatin1(name));
        set_variant(button, variant);
        // `this` and `action` are copied because the click handler outlives `_build`. The button
        // is also the connection's context, so the connection ends with it.
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, action] { (this->*action)(); });
        grid->addWidget(padded(section, button, 4, 0, 4, 0), row, column, 1, span);
        return button;
    };
    auto add_state_label = [&](const char* name, const char* spoken, Bound<std::string>& value,
                               int row) {
        auto* label = new ElidedLabel(section);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(QString::fromUtf8(spoken));
        set_variant(label, "Title");
        bind_label(label, value);
        label->setContentsMargins(4, 0, 16, 0);
        grid->addWidget(label, row, 1);
    };

    // Row 0: the split state and its three buttons.
    grid->addWidget(text_label(section, "Split:", 0), 0, 0);
    add_state_label("splitStatusLabel", "Split state", v.split_status_var, 0);
    // These two pointers are kept because `_refresh_split_buttons` restyles the pair later.
    _split_on_btn = add_button("splitOnButton", "On", "Big", 0, 2, 1, &SplitPanel::_on_split_on);
    _split_off_btn =
        add_button("splitOffButton", "Off", "Off", 0, 3, 1, &SplitPanel::_on_split_off);
    // "On" and "Off" read alone say nothing of what they switch.
    _split_on_btn->setAccessibleName("Split on");
    _split_off_btn->setAccessibleName("Split off");
    add_button("toggleSplitButton", "Toggle Split", "Big", 0, 4, 1, &SplitPanel::_toggle_split);

    // Row 1: the offset.
    grid->addWidget(text_label(section, "TX Offset (Hz):", 10), 1, 0);
    _offset_spin = new OffsetSpinBox(section);
    _offset_spin->setObjectName("txOffsetSpin");
    _offset_spin->setAccessibleName("TX offset (Hz)");
    // Twelve digits plus 36 pixels: the longest int, -2147483648, has eleven characters.
    _offset_spin->setFixedWidth(
        _offset_spin->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 36);
    bind_spin(_offset_spin, v.tx_offset_var);
    // Left alignment keeps the holder at its own width instead of filling the stretched column.
    grid->addWidget(padded(section, _offset_spin, 4, 10, 0, 0), 1, 1, Qt::AlignLeft);
    add_button("setTxOffsetButton", "Set TX Offset", "Big", 1, 2, 3, &SplitPanel::_apply_tx_offset);

    // Rows 2 and 3: receive and transmit frequencies.
    auto add_freq_row = [&](const char* name, const char* text, const char* spoken,
                            Bound<std::string>& value, int row, int top) {
        // Caption and field get the same top padding, so they stay level.
        grid->addWidget(text_label(section, text, top), row, 0);
        auto* field = new QLineEdit(section);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(QString::fromUtf8(spoken));
        field->setReadOnly(true);
        bind_line_edit(field, value);
        grid->addWidget(padded(section, field, 0, top, 0, 0), row, 1, 1, 4);
    };
    add_freq_row("splitRfFreqField", "RF Freq:", "Split receive frequency", v.split_rf_freq_var, 2,
                 8);
    add_freq_row("splitTxFreqField", "TX Freq:", "Split transmit frequency", v.split_tx_freq_var,
                 3, 6);

    // Row 4: the clarifier.
    grid->addWidget(text_label(section, "XFC:", 6), 4, 0);
    add_state_label("xfcStatusLabel", "XFC state", v.split_xfc_var, 4);
    add_button("xfcButton", "XFC", "Big", 4, 2, 1, &SplitPanel::_toggle_xfc);

    // The listener holds a weak pointer because a shared one would keep the flag alive itself, and
    // the check would then succeed even after the panel is gone.
    std::weak_ptr<bool> alive = _alive;
    v.split_status_var.subscribe([this, alive](const std::string& status) {
        if (alive.lock()) _refresh_split_buttons(status == "ON");
    });
    // The subscription reports changes; this call sets the look for the value already there.
    // Anything but "ON" counts as off.
    _refresh_split_buttons(v.split_status_var.get() == "ON");
    _app.place_section(Column::Left, 4, section);
}

void SplitPanel::_refresh_split_buttons(bool is_on) {
    if (!_split_on_btn || !_split_off_btn) return;
    set_look(_split_on_btn, is_on ? "On" : "Big");
    set_look(_split_off_btn, is_on ? "Big" : "Off");
    say_selected(_split_on_btn, is_on);
    say_selected(_split_off_btn, !is_on);
}

std::optional<std::int64_t> SplitPanel::_read_offset() const {
    // Half-typed text ("", "-") leaves the spin box's last value standing; that is not
    // what the operator sees, so nothing is sent.
    if (_offset_spin && !_offset_spin->hasAcceptableInput()) return std::nullopt;
    return _app.vars().tx_offset_var.get();
}

void SplitPanel::_show_freqs(std::int64_t rx_hz, std::int64_t tx_hz) {
    _app.vars().split_rf_freq_var.set(hz_to_mhz_string(rx_hz));
    _app.vars().split_tx_freq_var.set(hz_to_mhz_string(tx_hz));
}

void SplitPanel::_show_split(bool on) {
    // The status listener compares with exactly "ON", so this spelling and that test must change
    // together.
    _app.vars().split_status_var.set(on ? "ON" : "OFF");
}

void SplitPanel::_on_split_on() {
    const auto offset = _read_offset();
    // The connection is tested first, so that check runs even when the offset is unusable. An
    // unusable offset then ends the press without a message.
    if (!_app._require_connection() || !offset) return;
    // Starts as {0, 0} and is filled by the radio work. The fields are therefore written only once
    // `_tell_outcome` returns true.
    auto freqs = std::make_shared<RxTx>();
    _app._act([freqs, hz = *offset](YaesuCAT& link) { *freqs = link.set_split_with_offset(hz); },
              Refresh::Never,
              [this, freqs, hz = *offset](const ActionOutcome& outcome) {
                  if (_app._tell_outcome(
                          outcome, "Split ON — TX offset " + signed_offset_text(hz) + " Hz")) {
                      _show_freqs(freqs->first, freqs->second);
                  }
                  // Shown as intended even after a failure; the next snapshot shows the
                  // radio's state.
                  _show_split(true);
              });
}

void SplitPanel::_on_split_off() {
    // Carries the read-back separately from the outcome: empty `freqs` leaves the fields as they
    // were, and `error` goes to the log.
    struct Readback {
        std::optional<RxTx> freqs;
        std::string error;
    };
    auto readback = std::make_shared<Readback>();
    _app._act(
        [readback](YaesuCAT& link) {
            std::exception_ptr failed;
            try {
                link.set_split(false);
            } catch (...) {
                // Held back so the read-back can still run, then rethrown at the end so the
                // outcome reports the failed switch.
                failed = std::current_exception();
            }
            // Both frequencies are read back whatever became of the switch, in the same
            // unit, so the fields show what the radio holds now.
            if (link.is_connected()) {
                try {
                    // Assigned only after both reads succeed, so half a pair is never shown.
                    readback->freqs = read_rx_tx(link);
                } catch (const std::exception& error) {
                    readback->error = error.what();
                }
            }
            if (failed) std::rethrow_exception(failed);
        },
        Refresh::Never,
        [this, readback](const ActionOutcome& outcome) {
            _app._tell_outcome(outcome, "Split OFF");
            _show_split(false);
            if (readback->freqs) _show_freqs(readback->freqs->first, readback->freqs->second);
            if (!readback->error.empty()) {
                _app._log("Split freq display error: " + readback->error);
            }
        });
}

void SplitPanel::_toggle_split() {
    auto freqs = std::make_shared<RxTx>();
    Clock& clock = _app.clock();
    _app._act(
        [freqs, &clock](YaesuCAT& link) {
            // The order matters: swap, pause, set split again, pause, then read. The frequencies
            // shown are thus the radio's own after the swap, not the old pair exchanged on screen.
            link.swap_vfos();
            clock.sleep(0.06);
            link.set_split(true);
            clock.sleep(0.05);
            *freqs = read_rx_tx(link);
        },
        Refresh::Never,
        [this, freqs](const ActionOutcome& outcome) {
            if (_app._tell_outcome(outcome, "Toggle Split — VFOs swapped, split kept ON")) {
                _show_freqs(freqs->first, freqs->second);
            }
            _show_split(true);
        });
}

void SplitPanel::_apply_tx_offset() {
    const auto offset = _read_offset();
    if (!_app._require_connection() || !offset) return;
    auto freqs = std::make_shared<RxTx>();
    _app._act(
        [freqs, hz = *offset](YaesuCAT& link) {
            // The offset goes to the VFO that is not active, and the split state is left alone.
            // With A active on 14,200,000 and an offset of -2,500, VFO B is set to 14,197,500.
            const bool a_active = link.get_active_vfo() == "A";
            const std::int64_t rx = a_active ? link.get_vfo_a() : link.get_vfo_b();
            // Near the bottom the floor takes over: 1,801,000 with -5,000 gives 1,800,000, not
            // 1,796,000.
            const std::int64_t tx = split_tx_frequency(rx, hz);
            if (a_active) {
                link.set_vfo_b(tx);
            } else {
                link.set_vfo_a(tx);
            }
            *freqs = {rx, tx};
        },
        Refresh::Never,
        [this, freqs, hz = *offset](const ActionOutcome& outcome) {
            if (_app._tell_outcome(outcome,
                                   "TX offset applied: " + signed_offset_text(hz) + " Hz")) {
                _show_freqs(freqs->first, freqs->second);
            }
        });
}

void SplitPanel::_toggle_xfc() {
    if (!_app._require_connection()) return;
    // The next state comes from the label's value: "ON" asks for off, any other text asks for on.
    const bool on = _app.vars().split_xfc_var.get() != "ON";
    const std::string state = on ? "ON" : "OFF";
    // The label follows the press, not the radio: the clarifier is never read back. Set
    // at once, so a second press before the first is done asks for the opposite.
    _app.vars().split_xfc_var.set(state);
    // The outcome is only reported; a failure does not turn the label back.
    _app._act([on](YaesuCAT& link) { link.write_only(on ? "RT1" : "RT0"); }, Refresh::Never,
              [this, state](const ActionOutcome& outcome) {
                  _app._tell_outcome(outcome, "XFC " + state);
              });
}

}  // namespace tidewell
