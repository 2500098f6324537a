/*
 * Builds the row of four VFO buttons and hands each radio command to `_act` as two functions: one
 * sends the command over the CAT link and pauses, the other takes the outcome and updates the
 * window. Swap and copy share one ending. Selecting has its own, because it also has to keep the
 * active-VFO variable, the `_vfo_switching` flag and the target lock in step. Failures go to both
 * the log and a dialog.
 */
#include "controls/vfo_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <cctype>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "app/style.h"
#include "radio/radio_tables.h"

namespace tidewell {

VfoPanel::VfoPanel(AppContext& app) : _app(app) {
    QGroupBox* section = _app._section(
        _app.canvas_frame(), "VFO Control (There is a sight delay when you change the VFO).");
    auto* grid = new QGridLayout(section);

    struct Entry {
        const char* text;
        const char* object_name;
        std::function<void()> action;
    };
    // The index of an entry is both its grid column and its slot in `_buttons`, so reordering
    // these changes what `button()` returns for a number.
    const std::array<Entry, 4> entries{{
        {"Select VFO A", "selectVfoA", [this] { _select_vfo("A"); }},
        {"Select VFO B", "selectVfoB", [this] { _select_vfo("B"); }},
        {"Swap A↔B", "swapVfos", [this] { _swap_vfos(); }},
        {"Copy A→B", "copyAToB", [this] { _copy_a_to_b(); }},
    }};
    for (int column = 0; column < 4; ++column) {
        auto* button = new QPushButton(QString::fromUtf8(entries[column].text), section);
        button->setObjectName(QLatin1String(entries[column].object_name));
        set_variant(button, "Big");
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The action is copied into the handler because `entries` ends with the constructor, while
        // clicks come later.
        QObject::connect(button, &QPushButton::clicked, button,
                         [action = entries[column].action] { action(); });
        auto* holder = new QWidget(section);
        auto* pad = new QGridLayout(holder);
        pad->setContentsMargins(6, 0, 6, 0);
        pad->addWidget(button, 0, 0);
        grid->addWidget(holder, 0, column);
        grid->setColumnStretch(column, 1);
        _buttons[column] = button;
    }
    _app.place_section(Column::Left, 2, section);
}

void VfoPanel::_report(const std::string& prefix, const std::string& error) {
    _app._log(prefix + ": " + error);
    _app.dialogs().error("Radio error", error);
}

void VfoPanel::_select_vfo(const std::string& which) {
    if (!_app._require_connection()) return;
    std::string letter = which;
    // `toupper` is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : letter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before `_vfo_switching` is raised, so this return leaves no flag behind.
    if (letter != "A" && letter != "B") {
        _report("Error selecting VFO " + letter, "VFO must be A or B");
        return;
    }

    AppVars& v = _app.vars();
    // Records that arrive meanwhile (and during an error dialog) leave the VFO displays be.
    v._vfo_switching = true;
    // Shared by the two functions below, which can outlive this call: the first stores the
    // frequency, the second reads it for the log line.
    auto hz = std::make_shared<std::int64_t>(0);
    Clock& clock = _app.clock();
    const bool started = _app._act(
        [letter, hz, &clock](YaesuCAT& link) {
            const bool a = letter == "A";
            *hz = a ? link.get_vfo_a() : link.get_vfo_b();
            link.set_active_vfo(letter);
            clock.sleep(SELECT_SETTLE_S);
            // Written back so the newly active VFO stays exactly where it was; no band or
            // mode command, as either would move or change it.
            if (a) {
                link.set_vfo_a(*hz);
            } else {
                link.set_vfo_b(*hz);
            }
        },
        Refresh::OnSuccess,
        [this, letter, hz](const ActionOutcome& outcome) {
            AppVars& vars = _app.vars();
            if (!outcome.ok()) {
                _report("Error selecting VFO " + letter, outcome.error);
                vars._vfo_switching = false;
                return;
            }
            vars.active_vfo_var.set(letter);
            _app._log("Selected VFO " + letter + ": " + hz_to_mhz_string(*hz) + " MHz  " +
                      std::string(infer_band(*hz)));
            // Lowered before `_show_refresh`, so that this action's own snapshot is not kept off
            // the VFO displays.
            vars._vfo_switching = false;
            if (!outcome.snapshot) return;
            // Held only around this refresh, so the snapshot does not overwrite the operator's
            // target fields. It ends up false whatever it was before, which also releases a lock
            // left from editing; without a snapshot the lock is not touched.
            vars.target_locked = true;
            _app._show_refresh(*outcome.snapshot, true);
            vars.target_locked = false;
        });
    // If nothing was started, the outcome function will not come to lower the flag, and the VFO
    // displays would stay frozen.
    if (!started) v._vfo_switching = false;
}

void VfoPanel::_swap_vfos() {
    Clock& clock = _app.clock();
    _app._act(
        [&clock](YaesuCAT& link) {
            link.swap_vfos();
            // The pause belongs to the work itself, so the refresh, which depends on the work
            // succeeding, comes after it.
            clock.sleep(SWAP_SETTLE_S);
        },
        Refresh::OnSuccess,
        [this](const ActionOutcome& outcome) {
            _finish(outcome, "Swapped VFO A and B", "Error swapping VFOs");
        });
}

void VfoPanel::_copy_a_to_b() {
    Clock& clock = _app.clock();
    _app._act(
        [&clock](YaesuCAT& link) {
            link.copy_a_to_b();
            clock.sleep(COPY_SETTLE_S);
        },
        Refresh::OnSuccess,
        [this](const ActionOutcome& outcome) {
            _finish(outcome, "Copied VFO A to B", "Error copying A to B");
        });
}

void VfoPanel::_finish(const ActionOutcome& outcome, const std::string& done,
                       const std::string& failed) {
    if (!outcome.ok()) {
        _report(failed, outcome.error);
        return;
    }
    _app._log(done);
    // A successful outcome may still carry no snapshot, so it is tested separately; the line above
    // is logged either way.
    if (outcome.snapshot) _app._show_refresh(*outcome.snapshot);
}

}  // namespace tidewell
