/*
 * Turns wheel, keyboard and screen reader input on a frequency label into requests for a new
 * frequency. Each request goes through _ask, which checks the range and then calls the owner's
 * callback; the label never changes its own text. Steps are computed from the text shown, so the
 * next one builds on the last only after the owner has set the new text. Three pieces of state
 * steer input and painting: the keyboard's step digit, the digit under the pointer and the text
 * being typed, which replaces the frequency on screen until it is finished or dropped.
 */
#include "app/frequency_readout.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "radio/frequency_steps.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Enough for any frequency in megahertz with its six decimals.
constexpr int MAX_TYPED_CHARS = 12;

const char* const HELP_TEXT =
    "Turn the wheel over a digit to tune by that digit. Click to use the keyboard: "
    "Up/Down tune by the marked digit, Left/Right move the mark, type a frequency in MHz "
    "and press Enter, Escape to leave.";

// What a screen reader hears of a readout: its name, the frequency as a value it can
// read and set, and the marked step.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ReadoutAccessible(FrequencyReadout* readout)
        : QAccessibleWidget(readout, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* readout = static_cast<const FrequencyReadout*>(widget());
        switch (t) {
            case QAccessible::Value:
                // While typing, the spoken value is the typed text, although currentValue still
                // gives the frequency the label holds.
                if (readout->typing()) return readout->typed_text();
                return readout->shown_hz() ? readout->full_text() + QStringLiteral(" MHz")
                                           : readout->full_text();
            case QAccessible::Description:
                return QStringLiteral("Step %1. %2")
                    .arg(QString::fromStdString(step_name(readout->step_exponent())),
                         QString::fromUtf8(HELP_TEXT));
            default:
                return QAccessibleWidget::text(t);
        }
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The cast matters: the result travels as void*, and with two base classes the value
        // interface may lie at another address than the object itself.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // In hertz, so the value is exact.
    QVariant currentValue() const override {
        const auto hz = static_cast<const FrequencyReadout*>(widget())->shown_hz();
        // An invalid QVariant, not zero, stands for a label that shows no frequency.
        return hz ? QVariant(static_cast<qlonglong>(*hz)) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const qlonglong hz = value.toLongLong(&ok);
        // A value that does not convert to an integer is ignored; one out of range is refused
        // later, in _ask.
        if (ok) static_cast<FrequencyReadout*>(widget())->request(hz);
    }
    QVariant maximumValue() const override { return static_cast<qlonglong>(RADIO_MAX_HZ); }
    QVariant minimumValue() const override { return static_cast<qlonglong>(RADIO_MIN_HZ); }
    QVariant minimumStepSize() const override {
        return static_cast<qlonglong>(
            step_hz(static_cast<const FrequencyReadout*>(widget())->step_exponent()));
    }
};

// Returns null for any other kind of object, which leaves that object to Qt's other accessibility
// factories.
QAccessibleInterface* readout_accessible(const QString& /*class_name*/, QObject* object) {
    auto* readout = qobject_cast<FrequencyReadout*>(object);
    return readout ? new ReadoutAccessible(readout) : nullptr;
}

}  // namespace

FrequencyReadout::FrequencyReadout(QWidget* parent, const QString& name, Tune tune,
                                   Refuse refuse)
    : ElidedLabel(parent), _tune(std::move(tune)), _refuse_cb(std::move(refuse)) {
    // The factory serves the whole process, so only the first readout constructed installs it.
    static const bool factory_installed = [] {
        QAccessible::installFactory(readout_accessible);
        return true;
    }();
    (void)factory_installed;
    setAccessibleName(name);
    // Focus comes by Tab or click but not by the wheel, so turning a digit leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the digit under the
    // pointer would not be marked.
    setMouseTracking(true);
    setCursor(Qt::SizeVerCursor);
}

std::optional<std::int64_t> FrequencyReadout::shown_hz() const {
    // Only the readout's own form: a status text ("-") or any other text is no frequency.
    const std::string text = full_text().toStdString();
    if (text.find('.') == std::string::npos) return std::nullopt;
    return typed_frequency(text);
}

std::optional<int> FrequencyReadout::marked_exponent() const {
    // The pointer's digit wins over the keyboard's, which is why the Left and Right keys clear the
    // hover mark before repainting.
    if (_hover_exponent) return _hover_exponent;
    if (hasFocus() && !typing()) return _step_exponent;
    return std::nullopt;
}

// Repeats the label's placement so that digit positions agree with the painted text. For an area
// from 0 to 199 and a text 80 wide, right alignment gives 199 + 1 - 80 = 120 and centring gives
// 60. visualAlignment first swaps left and right where the layout direction asks for it.
int FrequencyReadout::_text_left(const QString& text) const {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int width = fontMetrics().horizontalAdvance(text);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignRight) return area.right() + 1 - width;
    if (align & Qt::AlignHCenter) return area.left() + (area.width() - width) / 2;
    return area.left();
}

QRect FrequencyReadout::digit_rect(int exponent) const {
    // An elided text has no digits where the full text would have them.
    if (text() != full_text()) return {};
    const std::string shown = full_text().toStdString();
    const auto index = digit_index(shown, exponent);
    if (!index) return {};
    const QString all = full_text();
    const QFontMetrics metrics = fontMetrics();
    // Both edges are measured as widths of leading parts of the text. With 14.074000 shown and
    // index 5, the digit 4 reaches from the end of "14.07" to the end of "14.074".
    const int left = _text_left(all) + metrics.horizontalAdvance(all.left(int(*index)));
    const int right = _text_left(all) + metrics.horizontalAdvance(all.left(int(*index) + 1));
    const QRect area = contentsRect();
    const int top = area.top() + (area.height() - metrics.height()) / 2;
    return {left, top, right - left, metrics.height()};
}

// Looks at x only, so the full height of the label above and below a digit counts as that digit.
// The decimal point and the space beside the text give no exponent.
std::optional<int> FrequencyReadout::_exponent_at(int x) const {
    for (int exponent = MIN_STEP_EXPONENT; exponent <= MAX_STEP_EXPONENT; ++exponent) {
        const QRect rect = digit_rect(exponent);
        if (!rect.isEmpty() && x >= rect.left() && x <= rect.right()) return exponent;
    }
    return std::nullopt;
}

void FrequencyReadout::_set_hover(std::optional<int> exponent) {
    // Mouse moves come in a stream; repainting only when the digit changes keeps them cheap.
    if (exponent == _hover_exponent) return;
    _hover_exponent = exponent;
    update();
}

// Drops any typing first, so the frequency is visible again when the owner or a refusal responds.
void FrequencyReadout::request(std::int64_t hz) {
    _cancel_typing();
    _ask(hz, false);
}

// The single gate to the owner's callback: wheel, arrow keys, typed text and screen reader all
// pass this range check.
void FrequencyReadout::_ask(std::int64_t hz, bool from_wheel) {
    if (!in_radio_range(hz)) {
        _refuse(out_of_range_text(hz));
        return;
    }
    if (_tune) _tune(hz, from_wheel);
}

void FrequencyReadout::_refuse(const std::string& message) {
    // Shown where the operator is looking as well as in the log.
    QToolTip::showText(mapToGlobal(rect().bottomLeft()), QString::fromStdString(message), this);
    // Either callback may be left empty, and calling an empty std::function would throw.
    if (_refuse_cb) _refuse_cb(message);
}

void FrequencyReadout::_step(int exponent, int notches, bool from_wheel) {
    const auto hz = shown_hz();
    // Nothing read from the radio yet: there is nothing to step from.
    if (!hz || notches == 0) return;
    _ask(stepped_frequency(*hz, exponent, notches), from_wheel);
}

bool FrequencyReadout::event(QEvent* event) {
    // The label's own tooltip says only what an elided text hides; otherwise, the help.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           QString::fromUtf8(HELP_TEXT), this);
        return true;
    }
    return ElidedLabel::event(event);
}

void FrequencyReadout::wheelEvent(QWheelEvent* event) {
    // The readout keeps every turn: the page must not scroll under the pointer meanwhile.
    event->accept();
    _cancel_typing();
    if (const auto under = _exponent_at(qRound(event->position().x()))) {
        // The digit turned also becomes the keyboard's step and stays so after the pointer leaves.
        // Off the digits, the wheel uses the step set last.
        _step_exponent = *under;
        _set_hover(under);
    }
    _step(_step_exponent, _notches.take(event->angleDelta().y()), true);
}

void FrequencyReadout::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const QString text = event->text();
    // Ctrl and Alt combinations never count as typing, so shortcuts with digits go on to the base
    // class.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // While typing, this branch handles every key first, so the arrow keys neither step nor move
    // the mark.
    if (typing()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _finish_typing();
        } else if (key == Qt::Key_Escape) {
            _cancel_typing();
        } else if (key == Qt::Key_Backspace) {
            _typed->chop(1);
            // Removing the last character ends the typing, so typing() never holds with an empty
            // text.
            if (_typed->isEmpty()) _cancel_typing();
            update();
        } else if (plain && text.size() == 1 && (text[0].isDigit() || text == "." || text == ",")) {
            // Characters beyond the limit are swallowed without a message.
            if (_typed->size() < MAX_TYPED_CHARS) _typed->append(text);
            update();
        } else {
            ElidedLabel::keyPressEvent(event);
            return;
        }
        _tell_accessibility();
        return;
    }
    switch (key) {
        case Qt::Key_Up:
            _step(_step_exponent, +1, false);
            return;
        case Qt::Key_Down:
            _step(_step_exponent, -1, false);
            return;
        case Qt::Key_Left:
            // Left moves to the next larger power of ten and stops at the largest step; from 3 (1
            // kHz) it goes to 4 (10 kHz).
            _step_exponent = std::min(_step_exponent + 1, MAX_STEP_EXPONENT);
            _hover_exponent.reset();
            update();
            _tell_accessibility();
            return;
        case Qt::Key_Right:
            _step_exponent = std::max(_step_exponent - 1, MIN_STEP_EXPONENT);
            _hover_exponent.reset();
            update();
            _tell_accessibility();
            return;
        case Qt::Key_Escape:
            clearFocus();
            return;
        default:
            break;
    }
    // The first digit or separator starts the typing and is itself kept.
    if (plain && text.size() == 1 && (text[0].isDigit() || text == "." || text == ",")) {
        _typed = text;
        update();
        _tell_accessibility();
        return;
    }
    ElidedLabel::keyPressEvent(event);
}

void FrequencyReadout::_finish_typing() {
    const std::string typed = _typed.value_or(QString()).toStdString();
    // Cleared before anything is asked or refused, so callbacks find typing() false. A text that
    // is not understood is not kept for correction.
    _typed.reset();
    update();
    const auto hz = typed_frequency(typed);
    if (!hz) {
        _refuse("Frequency not understood: \"" + typed +
                "\"; type megahertz, for example 14.074. Nothing was sent.");
        return;
    }
    _ask(*hz, false);
}

void FrequencyReadout::_cancel_typing() {
    if (!_typed) return;
    _typed.reset();
    update();
}

void FrequencyReadout::mouseMoveEvent(QMouseEvent* event) {
    _set_hover(_exponent_at(qRound(event->position().x())));
    ElidedLabel::mouseMoveEvent(event);
}

void FrequencyReadout::leaveEvent(QEvent* event) {
    _set_hover(std::nullopt);
    // The wheel state is cleared with the mark, so the pointer's next visit starts afresh.
    _notches.reset();
    ElidedLabel::leaveEvent(event);
}

void FrequencyReadout::focusInEvent(QFocusEvent* event) {
    ElidedLabel::focusInEvent(event);
    // The dotted frame and the keyboard's mark both depend on focus, so gaining or losing it needs
    // a repaint.
    update();
}

void FrequencyReadout::focusOutEvent(QFocusEvent* event) {
    // Typing left unfinished is dropped, never sent.
    _cancel_typing();
    ElidedLabel::focusOutEvent(event);
    update();
}

void FrequencyReadout::paintEvent(QPaintEvent* event) {
    // The base class paints first and finishes before the painter below opens, as a widget takes
    // one active painter at a time. It is skipped while typing, or the old frequency would show
    // through the typed text.
    if (!typing()) ElidedLabel::paintEvent(event);
    QPainter painter(this);
    if (typing()) {
        // The typed digits with a caret, where the frequency stood.
        const QString shown = *_typed + QStringLiteral("\u2581");
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(_text_left(shown), area.top(), area.width(), area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // An outline drawn with a one-pixel pen reaches one pixel past its rectangle, so the frame
        // is shrunk to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const auto marked = marked_exponent();
    // A hovered digit is still reported while typing, but its place belongs to the hidden
    // frequency, so no bar is drawn.
    if (!marked || typing()) return;
    const QRect digit = digit_rect(*marked);
    if (digit.isEmpty()) return;
    // A bar under the digit that the wheel and the arrow keys step.
    painter.fillRect(QRect(digit.left(), digit.bottom() - 1, digit.width(), 3),
                     palette().color(QPalette::Highlight));
}

// Repaints everything, since a new text can move the digits and with them the mark.
void FrequencyReadout::full_text_changed() {
    _tell_accessibility();
    update();
}

void FrequencyReadout::_tell_accessibility() const {
    if (!QAccessible::isActive()) return;
    // Qt's event takes a non-const object; the cast serves only that and the readout is not
    // modified here.
    QAccessibleValueChangeEvent change(const_cast<FrequencyReadout*>(this),
                                       shown_hz() ? QVariant(qlonglong(*shown_hz())) : QVariant());
    QAccessible::updateAccessibility(&change);
}

}  // namespace tidewell
