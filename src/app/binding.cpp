/*
 * Ties Qt widgets to Bound values. Each bind function shows the current value first, then
 * subscribes a listener that updates the widget; all but the label's then connect the widget's
 * change signal to value.set. Listeners hold a QPointer because a subscription cannot be removed,
 * while signal handlers hold the value by reference, so the value must outlive the widget.
 */
#include "app/binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <limits>

#include "app/elided_widgets.h"

namespace tidewell {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Limits the value before the cast, so 3000000000 becomes 2147483647 instead of wrapping to a
// negative number.
int to_int(long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void show_in_combo(QComboBox* combo, const std::string& value) {
    // Without the block, clearing the index for an unlisted value could emit an empty text, which
    // bind_combo would store over that value.
    const QSignalBlocker block(combo);
    const int index = combo->findText(q(value));
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (combo->isEditable()) {
        combo->setEditText(q(value));
    } else {
        // A stored value that is not among the choices still shows, as typed.
        combo->setCurrentIndex(-1);
        combo->setPlaceholderText(q(value));
    }
}

}  // namespace

void bind_label(QLabel* label, Bound<std::string>& value) {
    // QLabel::setText is not virtual and leaves the stored whole text of an ElidedLabel unchanged,
    // so the next resize would bring the old text back.
    if (auto* elided = dynamic_cast<ElidedLabel*>(label)) {
        elided->set_full_text(q(value.get()));
        QPointer<ElidedLabel> guard(elided);
        value.subscribe([guard](const std::string& v) {
            if (guard) guard->set_full_text(q(v));
        });
        return;
    }
    // The text is also the description, where a screen reader finds the value of a
    // read-out that has a name of its own.
    label->setText(q(value.get()));
    label->setAccessibleDescription(label->text());
    QPointer<QLabel> guard(label);
    value.subscribe([guard](const std::string& v) {
        if (!guard) return;
        guard->setText(q(v));
        guard->setAccessibleDescription(guard->text());
    });
}

void bind_line_edit(QLineEdit* edit, Bound<std::string>& value) {
    edit->setText(q(value.get()));
    QPointer<QLineEdit> guard(edit);
    value.subscribe([guard](const std::string& v) {
        // While the operator types, set calls this listener with the text already shown; returning
        // early keeps setText from moving the cursor to the end.
        if (!guard || guard->text().toStdString() == v) return;
        const QSignalBlocker block(guard.data());
        guard->setText(q(v));
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&value](const QString& text) { value.set(text.toStdString()); });
}

void bind_combo(QComboBox* combo, Bound<std::string>& value) {
    show_in_combo(combo, value.get());
    QPointer<QComboBox> guard(combo);
    value.subscribe([guard](const std::string& v) {
        if (guard) show_in_combo(guard.data(), v);
    });
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [&value](const QString& text) { value.set(text.toStdString()); });
}

void bind_check(QCheckBox* box, Bound<bool>& value) {
    box->setChecked(value.get());
    QPointer<QCheckBox> guard(box);
    value.subscribe([guard](bool v) {
        if (!guard) return;
        const QSignalBlocker block(guard.data());
        guard->setChecked(v);
    });
    QObject::connect(box, &QCheckBox::toggled, box, [&value](bool on) { value.set(on); });
}

void bind_spin(QSpinBox* spin, Bound<long long>& value) {
    // The signal is not connected yet, so with a maximum of 100 a stored 250 shows as 100 but
    // stays 250 until the box changes.
    spin->setValue(to_int(value.get()));
    QPointer<QSpinBox> guard(spin);
    value.subscribe([guard](long long v) {
        if (!guard) return;
        const QSignalBlocker block(guard.data());
        guard->setValue(to_int(v));
    });
    QObject::connect(spin, &QSpinBox::valueChanged, spin,
                     [&value](int v) { value.set(v); });
}

void bind_slider(QSlider* slider, Bound<long long>& value) {
    slider->setValue(to_int(value.get()));
    QPointer<QSlider> guard(slider);
    value.subscribe([guard](long long v) {
        if (!guard) return;
        // The slider may limit v to its own range; the block keeps that limited number from being
        // set back into the value.
        const QSignalBlocker block(guard.data());
        guard->setValue(to_int(v));
    });
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [&value](int v) { value.set(v); });
}

}  // namespace tidewell
