/*
 * Builds a row of mode buttons, one per QUICK_MODES entry, and turns each press into a mode
 * request. A click passes the button's name to _quick_mode, which takes the family's upper or
 * lower mode from that button's flag, flips the flag and stores the mode in target_mode_var. With
 * a link, the target section's actions then carry it out; without one, the press is only logged.
 */
#include "controls/quick_modes_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

#include "app/style.h"
#include "radio/radio_tables.h"

namespace tidewell {

QuickModesPanel::QuickModesPanel(AppContext& app) : _app(app) {
    QGroupBox* section = _app._section(_app.canvas_frame(), "Quick Buttons");
    auto* grid = new QGridLayout(section);
    for (std::size_t i = 0; i < QUICK_MODES.size(); ++i) {
        const std::string name(QUICK_MODES[i].name);
        auto* button = new QPushButton(QString::fromStdString(name), section);
        button->setObjectName(QString::fromStdString("quick" + name));
        set_variant(button, "Big");
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, name] { _quick_mode(name); });
        grid->addWidget(button, 0, int(i));
        grid->setColumnStretch(int(i), 1);
        _buttons[i] = button;
    }
    _app.place_section(Column::Right, 3, section);
    _app.display_feeds().mode_band.subscribe(
        [this](const std::string& band) { _update_mode_controls(band); });
}

void QuickModesPanel::_quick_mode(const std::string& name) {
    // One side flag per button, in QUICK_MODES order.
    static constexpr bool QuickModesPanel::*upper_flags[] = {
        &QuickModesPanel::_data_quick_upper, &QuickModesPanel::_rtty_quick_upper,
        &QuickModesPanel::_ssb_quick_upper, &QuickModesPanel::_cw_quick_upper};
    // Flags and families are paired by index, so a family added without a flag stops the build.
    // The check covers the count, not the order.
    static_assert(std::size(upper_flags) == QUICK_MODES.size());
    for (std::size_t i = 0; i < QUICK_MODES.size(); ++i) {
        const QuickMode& family = QUICK_MODES[i];
        if (name != family.name) continue;
        // A reference, so the flip below lands in the member: from start-up, the first DATA press
        // picks family.upper, the second family.lower, the third family.upper again.
        bool& upper = this->*upper_flags[i];
        // The side alternates per button, whatever the radio's mode, even when nothing
        // could be sent.
        const std::string mode(upper ? family.upper : family.lower);
        upper = !upper;
        // Set before set_mode, which is handed only the callback and not the mode.
        _app.vars().target_mode_var.set(mode);
        const auto tell = [this, line = "Quick button: " + name + " -> " + mode] { _app._log(line); };
        // After the mode change's own line, as the change comes first.
        if (_app.cat().is_connected()) {
            _app.target_actions().set_mode(tell);
        } else {
            tell();
        }
        return;
    }
}

void QuickModesPanel::_update_mode_controls(const std::string& /*band*/) {
    for (QPushButton* button : _buttons) {
        if (button) button->setEnabled(true);
    }
}

}  // namespace tidewell
