#include "app/elided_widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace tidewell {

namespace {
// Room left beside the text inside a combo's field, so the last glyph is never clipped.
constexpr int TEXT_SLACK = 4;
}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent, int min_chars) : QLabel(parent), _min_chars(min_chars) {
    // Outside text is never markup: a name with "<b>" in it shows as typed.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::set_full_text(const QString& text) {
    _full = text;
    // A named read-out keeps its name ("Scan status"); its value, whole even when the
    // label shows less, reaches a screen reader as the description.
    setAccessibleDescription(text);
    _refit();
    updateGeometry();
    full_text_changed();
}

QSize ElidedLabel::_size_for_text_width(int text_width) const {
    const QMargins m = contentsMargins();
    const int frame = 2 * (margin() + frameWidth());
    return {text_width + m.left() + m.right() + frame,
            fontMetrics().height() + m.top() + m.bottom() + frame};
}

QSize ElidedLabel::sizeHint() const {
    // The whole text is what the label would like; the layout may give it less.
    return _size_for_text_width(fontMetrics().horizontalAdvance(_full) + 1);
}

QSize ElidedLabel::minimumSizeHint() const {
    return _size_for_text_width(fontMetrics().averageCharWidth() * _min_chars);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    _refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _refit();
        updateGeometry();
    }
}

void ElidedLabel::_refit() {
    const int available = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(_full, Qt::ElideMiddle, std::max(0, available));
    QLabel::setText(shown);
    setToolTip(shown == _full ? QString() : _full);
}

ElidingComboBox::ElidingComboBox(QWidget* parent, int min_chars)
    : QComboBox(parent), _min_chars(min_chars) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(min_chars);
    // The preferred width follows the choices, which the box itself does not watch under
    // this policy.
    auto refresh = [this] { updateGeometry(); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, refresh);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(model(), &QAbstractItemModel::modelReset, this, refresh);
    connect(model(), &QAbstractItemModel::dataChanged, this, refresh);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { _refit_tooltip(); });
}

QString ElidingComboBox::shown_text() const {
    if (currentIndex() >= 0 || isEditable()) return currentText();
    return placeholderText();
}

int ElidingComboBox::_text_area_width() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return std::max(0, field.width() - TEXT_SLACK);
}

QString ElidingComboBox::fitted_text() const {
    return fontMetrics().elidedText(shown_text(), Qt::ElideMiddle, _text_area_width());
}

int ElidingComboBox::_min_text_width() const {
    // Characters of average width, as a digit is: "115200" fits in seven.
    return fontMetrics().horizontalAdvance(QLatin1Char('0')) * _min_chars;
}

int ElidingComboBox::_width_for_text_width(int text_width) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize contents(text_width + TEXT_SLACK, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width();
}

QSize ElidingComboBox::sizeHint() const {
    // Only the choices count: a long stored value or placeholder never widens the box.
    const QFontMetrics metrics = fontMetrics();
    int widest = _min_text_width();
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return {_width_for_text_width(widest), QComboBox::sizeHint().height()};
}

QSize ElidingComboBox::minimumSizeHint() const {
    return {_width_for_text_width(_min_text_width()), QComboBox::minimumSizeHint().height()};
}

void ElidingComboBox::showPopup() {
    // The open list may be wider than the box, so whole names and descriptions show.
    QAbstractItemView* list = view();
    const int entries = list->sizeHintForColumn(0);
    const int chrome = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 8;
    list->setMinimumWidth(std::max(width(), entries + chrome));
    QComboBox::showPopup();
}

void ElidingComboBox::paintEvent(QPaintEvent* event) {
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    _refit_tooltip();
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0) {
        // A value that is not among the choices shows dimmed, as a placeholder does.
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    }
    option.currentText = fitted_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    _refit_tooltip();
}

void ElidingComboBox::_refit_tooltip() {
    // A choice may carry its own tooltip (a port's description); otherwise the whole text
    // shows as the tooltip only when the box cuts it.
    const QString own = currentIndex() >= 0 ? itemData(currentIndex(), Qt::ToolTipRole).toString()
                                            : QString();
    if (!own.isEmpty()) {
        setToolTip(own);
        return;
    }
    const QString whole = shown_text();
    setToolTip(fitted_text() == whole ? QString() : whole);
}

}  // namespace tidewell
