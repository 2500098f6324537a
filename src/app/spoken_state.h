// The state a switch shows by its colour or a word in its text, said as the description a
// screen reader reads after the switch's name, so the name stays the same whatever the
// state.
#pragma once

#include <QString>
#include <QWidget>

namespace tidewell {

// A switch that is on or off (NB, the log switches).
inline void say_on_off(QWidget* button, bool on) {
    button->setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
}

// One of a set of buttons of which one is lit (the pre-amp, split on and off).
inline void say_selected(QWidget* button, bool selected) {
    button->setAccessibleDescription(selected ? QStringLiteral("Selected")
                                              : QStringLiteral("Not selected"));
}

}  // namespace tidewell
