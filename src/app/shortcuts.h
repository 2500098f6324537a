// Keyboard shortcuts for the actions an operator reaches for most. Each one presses its
// button, so the button's own checks and questions come exactly as with the mouse, and a
// disabled button stays deaf to its keys too. None keys the transmitter or powers the
// radio off, and all hold Ctrl or Alt, so typing in a field never sets one off.
#pragma once

#include <QKeyCombination>
#include <vector>

class QWidget;

namespace tidewell {

struct ButtonShortcut {
    const char* button;    // the button's object name
    QKeyCombination keys;  // a Qt key with its modifiers
};

// The buttons that have a shortcut, in the order the README lists them.
const std::vector<ButtonShortcut>& button_shortcuts();

// Gives the window's buttons their shortcuts and says each in the button's tooltip
// ("Connect (Ctrl+K)").
void assign_shortcuts(QWidget* window);

}  // namespace tidewell
