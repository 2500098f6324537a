#include "app/shortcuts.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QWidget>

namespace tidewell {

const std::vector<ButtonShortcut>& button_shortcuts() {
    static const std::vector<ButtonShortcut> shortcuts = {
        {"connectButton", Qt::CTRL | Qt::Key_K},
        {"selectVfoA", Qt::ALT | Qt::Key_A},
        {"selectVfoB", Qt::ALT | Qt::Key_B},
        {"swapVfos", Qt::ALT | Qt::Key_S},
        {"copyAToB", Qt::ALT | Qt::Key_C},
        {"setFreq", Qt::CTRL | Qt::Key_F},
        {"setAll", Qt::CTRL | Qt::Key_Return},
        {"nudgeUp", Qt::CTRL | Qt::Key_Up},
        {"nudgeDown", Qt::CTRL | Qt::Key_Down},
        {"toggleSplitButton", Qt::ALT | Qt::Key_T},
        {"memorySaveBtn", Qt::CTRL | Qt::Key_S},
        {"memoryRecallBtn", Qt::CTRL | Qt::Key_R},
        {"scanStartButton", Qt::ALT | Qt::Key_G},
        {"scanPauseButton", Qt::ALT | Qt::Key_P},
        {"scanStopButton", Qt::ALT | Qt::Key_X},
    };
    return shortcuts;
}

void assign_shortcuts(QWidget* window) {
    for (const ButtonShortcut& entry : button_shortcuts()) {
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(entry.button));
        if (!button) continue;
        const QKeySequence keys(entry.keys);
        // The button's own shortcut, not a window-wide one: it clicks the button as a mouse
        // would, only while the button is shown and enabled, and a screen reader can tell
        // the keys with the button.
        button->setShortcut(keys);
        // The tooltip keeps what it said and adds the keys; a button without one is
        // described by its name, which says more than an arrow or "On".
        QString tip = button->toolTip();
        if (tip.isEmpty()) tip = button->accessibleName();
        if (tip.isEmpty()) tip = button->text();
        button->setToolTip(tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    }
}

}  // namespace tidewell
