// Two-way bindings between Bound values and the widget kinds the window uses. A widget
// change sets the value; a value change updates the widget without re-emitting its signal.
// Bindings are safe if the widget dies first (the value then stops updating it).
#pragma once

#include <string>

#include "app/bound.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QSpinBox;
class QSlider;

namespace tidewell {

// An ElidedLabel keeps the whole text and shows what fits of it.
void bind_label(QLabel* label, Bound<std::string>& value);
void bind_line_edit(QLineEdit* edit, Bound<std::string>& value);
// The combo's current text (editable or read-only); a value not in the list is still shown.
void bind_combo(QComboBox* combo, Bound<std::string>& value);
void bind_check(QCheckBox* box, Bound<bool>& value);
void bind_spin(QSpinBox* spin, Bound<long long>& value);
void bind_slider(QSlider* slider, Bound<long long>& value);

}  // namespace tidewell
