// A VFO's frequency readout that tunes, as the knob of a rig-control panel does: the wheel
// over a digit steps by that digit (1 Hz up to 10 MHz), the digit under the pointer is
// marked; focused, Up/Down step by the marked digit, Left/Right move the mark, digits then
// Enter type a frequency in megahertz and Escape drops the typing (or, with nothing typed,
// leaves the readout). It only asks for frequencies: whoever owns it sends them and sets
// the text it shows, as for any bound label. Every frequency it asks for lies within the
// radio's range; anything outside is refused with a message and never asked for.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/elided_widgets.h"
#include "app/wheel_notches.h"

namespace tidewell {

class FrequencyReadout : public ElidedLabel {
    Q_OBJECT

  public:
    // `from_wheel`: a turn of the wheel, which must never raise a dialog.
    using Tune = std::function<void(std::int64_t hz, bool from_wheel)>;
    // A dialled or typed value refused, with the message for the operator.
    using Refuse = std::function<void(const std::string& message)>;

    // `name`: what the readout is, for a screen reader ("Selected VFO frequency").
    FrequencyReadout(QWidget* parent, const QString& name, Tune tune, Refuse refuse);

    // The frequency shown, when the text is one.
    std::optional<std::int64_t> shown_hz() const;
    // The step the keyboard uses, as a power of ten hertz.
    int step_exponent() const { return _step_exponent; }
    // The digit marked now: the one under the pointer, else the keyboard's while focused.
    std::optional<int> marked_exponent() const;
    // Where the digit of `exponent` is drawn (empty when it is not shown).
    QRect digit_rect(int exponent) const;
    bool typing() const { return _typed.has_value(); }
    // The frequency typed so far, as shown while typing.
    QString typed_text() const { return _typed.value_or(QString()); }

    // For the screen reader: asks for `hz` as a typed frequency would.
    void request(std::int64_t hz);

  protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void full_text_changed() override;

  private:
    // Asks for the shown frequency moved by `notches` steps of `exponent`.
    void _step(int exponent, int notches, bool from_wheel);
    void _ask(std::int64_t hz, bool from_wheel);
    void _refuse(const std::string& message);
    void _finish_typing();
    void _cancel_typing();
    // The left edge of the text as QLabel draws it, and the text's width.
    int _text_left(const QString& text) const;
    std::optional<int> _exponent_at(int x) const;
    void _set_hover(std::optional<int> exponent);
    void _tell_accessibility() const;

    Tune _tune;
    Refuse _refuse_cb;
    int _step_exponent = 3;  // 1 kHz until the operator picks another digit
    std::optional<int> _hover_exponent;
    std::optional<QString> _typed;
    WheelNotches _notches;
};

}  // namespace tidewell
