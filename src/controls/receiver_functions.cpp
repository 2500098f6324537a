/*
 * Builds two rows of receiver buttons and keeps them in step with the radio. Bound values in the
 * app's vars are the shared state: snapshots and successful writes set them, and their
 * subscriptions repaint the buttons. A click does not repaint its button directly; it queues radio
 * work through _act, and the value changes when a successful outcome comes back or a snapshot
 * brings it. The three switches share one table and one code path, while the front end sends an
 * absolute mode number.
 */
#include "controls/receiver_functions.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <exception>

#include "app/spoken_state.h"
#include "app/style.h"

namespace tidewell {

namespace {

// The index is the mode number sent to the radio and shown by preamp_mode_var, so the order must
// not change.
constexpr std::array<const char*, 3> PREAMP_NAMES = {"IPO", "AMP 1", "AMP 2"};
constexpr std::array<const char*, 3> PREAMP_OBJECT_NAMES = {"ipoButton", "amp1Button",
                                                            "amp2Button"};
// Same order as the _functions table and the Function enum; the constructor pairs them by index.
constexpr std::array<const char*, 3> FUNCTION_OBJECT_NAMES = {"nbButton", "dnrButton",
                                                              "contourButton"};
// What a screen reader calls each switch: its function, with the shown label in it, and
// never its state, which the description says ("On" or "Off").
constexpr std::array<const char*, 3> FUNCTION_SPOKEN = {
    "Noise blanker (NB)", "Digital noise reduction (DNR)", "Contour and audio peak filter (CONT/APF)"};

// Restyles only on a change, so a repeated paint costs no re-polish.
void set_look(QPushButton* button, const char* variant) {
    if (button->property("variant").toString() == QLatin1String(variant)) return;
    set_variant(button, variant);
}

QGridLayout* three_columns(QWidget* row) {
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
    return grid;
}

}  // namespace

// The table rows must stay in Function order, because _toggle_nb and its siblings index by that
// enum. Each row's member pointers tie one switch to its setter, its record field and its snapshot
// field, so a wrong pointer would compile and drive another function.
ReceiverFunctions::ReceiverFunctions(AppContext& app, QWidget* parent)
    : _app(app),
      _functions{{
          {"NB", &app.vars().nb_on_var, &YaesuCAT::set_nb, &RecordPatch::nb, &Snapshot::nb},
          {"DNR", &app.vars().dnr_on_var, &YaesuCAT::set_dnr, &RecordPatch::dnr, &Snapshot::dnr},
          {"CONT/APF", &app.vars().contour_on_var, &YaesuCAT::set_contour_apf,
           &RecordPatch::contour_apf, &Snapshot::contour_apf},
      }} {
    _function_row = new QWidget(parent);
    QGridLayout* functions = three_columns(_function_row);
    for (int i = 0; i < 3; ++i) {
        Toggle& toggle = _functions[i];
        toggle.button = new QPushButton(_function_row);
        toggle.button->setObjectName(QLatin1String(FUNCTION_OBJECT_NAMES[i]));
        toggle.button->setAccessibleName(QString::fromUtf8(FUNCTION_SPOKEN[i]));
        QObject::connect(toggle.button, &QPushButton::clicked, toggle.button,
                         [this, i] { _toggle(_functions[i]); });
        functions->addWidget(toggle.button, 0, i);
        // Painted from the flag's start value, then on each change of it.
        set_variant(toggle.button, "DspOff");
        _refresh_dsp_button(toggle.label, toggle.flag->get());
        std::weak_ptr<bool> alive = _alive;
        toggle.flag->subscribe([this, alive, label = toggle.label](bool on) {
            if (alive.lock()) _refresh_dsp_button(label, on);
        });
    }

    _preamp_row = new QWidget(parent);
    QGridLayout* preamp = three_columns(_preamp_row);
    // The caption spans all three columns of row 0, which puts the buttons in row 1.
    preamp->addWidget(new QLabel(QStringLiteral("Pre-Amp / IPO:"), _preamp_row), 0, 0, 1, 3);
    for (int mode = 0; mode < 3; ++mode) {
        auto* button = new QPushButton(QString::fromUtf8(PREAMP_NAMES[mode]), _preamp_row);
        button->setObjectName(QLatin1String(PREAMP_OBJECT_NAMES[mode]));
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, mode] { _set_preamp(mode); });
        preamp->addWidget(button, 1, mode);
        _preamp_btns[mode] = button;
    }
    _refresh_preamp_buttons(static_cast<int>(_app.vars().preamp_mode_var.get()));
    std::weak_ptr<bool> alive = _alive;
    _app.vars().preamp_mode_var.subscribe([this, alive](long long mode) {
        if (alive.lock()) _refresh_preamp_buttons(static_cast<int>(mode));
    });

    _app.display_feeds().snapshot.subscribe([this, alive](const Snapshot& snap) {
        if (alive.lock()) _show_snapshot(snap);
    });
}

// The flags follow the radio; each button repaints only when its flag changes.
void ReceiverFunctions::_show_snapshot(const Snapshot& snap) {
    // This leaves toggle.asked alone, so a reading taken before a queued write can set the flag
    // back for a moment without changing what the next click asks for.
    for (Toggle& toggle : _functions) toggle.flag->set(snap.*toggle.reading);
    _app.vars().preamp_mode_var.set(snap.preamp);
}

void ReceiverFunctions::_refresh_dsp_button(const std::string& label, bool on) {
    for (Toggle& toggle : _functions) {
        if (label != toggle.label || !toggle.button) continue;
        toggle.button->setText(QString::fromUtf8(toggle.label) +
                               QLatin1String(on ? "  ON" : "  OFF"));
        say_on_off(toggle.button, on);
        set_look(toggle.button, on ? "DspOn" : "DspOff");
    }
}

// Exactly one button is lit for modes 0 to 2; a mode outside that range lights none.
void ReceiverFunctions::_refresh_preamp_buttons(int mode) {
    for (int i = 0; i < 3; ++i) {
        if (!_preamp_btns[i]) continue;
        set_look(_preamp_btns[i], i == mode ? "DspOn" : "DspOff");
        say_selected(_preamp_btns[i], i == mode);
    }
}

void ReceiverFunctions::_toggle_nb() {
    _toggle(_functions[int(Function::Nb)]);
}
void ReceiverFunctions::_toggle_dnr() {
    _toggle(_functions[int(Function::Dnr)]);
}
void ReceiverFunctions::_toggle_contour_apf() {
    _toggle(_functions[int(Function::Contour)]);
}

// Works out the opposite of the last request still under way, or of the flag when there is none.
// With the flag off, two quick clicks ask for on, then off: in_flight goes to 2, the first outcome
// lowers it to 1 and keeps asked, the second brings it to 0 and clears asked, leaving the flag
// off.
void ReceiverFunctions::_toggle(Toggle& toggle) {
    if (!_app._require_connection()) return;
    // The flag as last known here: a change made on the radio shows after the next poll.
    const bool next = !toggle.asked.value_or(toggle.flag->get());
    const auto send = toggle.send;
    // Points into the _functions array, whose elements never move, so the later outcome reaches
    // the same entry.
    Toggle* const t = &toggle;
    RecordPatch patch;
    patch.*toggle.recorded = next;
    if (!_app._act([send, next](YaesuCAT& link) { (link.*send)(next); }, Refresh::Never,
                   [this, t, next](const ActionOutcome& outcome) {
                       // Counted down before the failure test, so a failed write also ends its
                       // press. Otherwise asked would stay set and later clicks would ignore the
                       // flag.
                       if (--t->in_flight == 0) t->asked.reset();
                       if (!outcome.ok()) {
                           _app._log(std::string(t->label) + " toggle error: " + outcome.error);
                           return;
                       }
                       t->flag->set(next);
                       _app._log(std::string(t->label) + (next ? " ON" : " OFF"));
                   },
                   patch)) {
        return;
    }
    // Reached only when _act accepted the work, so a refused press leaves no count behind. The
    // outcome must arrive after _act returns, or in_flight would drop below zero before this adds
    // to it.
    toggle.asked = next;
    ++toggle.in_flight;
}

// Needs no asked or in_flight bookkeeping: the mode is absolute, so pressing the same button twice
// sends the same value. The mode must be 0 to 2, since PREAMP_NAMES.at throws beyond that when the
// outcome is logged.
void ReceiverFunctions::_set_preamp(int mode) {
    if (!_app._require_connection()) return;
    RecordPatch patch;
    patch.preamp = mode;
    _app._act([mode](YaesuCAT& link) { link.set_preamp(mode); }, Refresh::Never,
              [this, mode](const ActionOutcome& outcome) {
                  if (!outcome.ok()) {
                      _app._log(std::string("Pre-Amp set error: ") + outcome.error);
                      return;
                  }
                  // Changed only on success, so after a failed write the buttons keep showing the
                  // mode last known.
                  _app.vars().preamp_mode_var.set(mode);
                  _app._log(std::string("Pre-Amp set to ") + PREAMP_NAMES.at(mode));
              },
              patch);
}

}  // namespace tidewell
