/*
 * Places the items it owns side by side in columns of one shared width. The size queries take the
 * widest and the tallest item and let _with_margins multiply that width by the column count and
 * add gaps and margins. Placing goes the other way: _column_width divides a given width back into
 * columns, and heightForWidth and setGeometry both use it, so the height asked for matches the
 * columns laid out.
 */
#include "app/equal_columns.h"

#include <QWidget>
#include <algorithm>

namespace tidewell {

EqualColumnsLayout::EqualColumnsLayout(QWidget* parent) : QLayout(parent) {}

// Deletes the layout items only; a widget behind an item belongs to its parent widget and outlives
// them.
EqualColumnsLayout::~EqualColumnsLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void EqualColumnsLayout::addItem(QLayoutItem* item) { _items.append(item); }

int EqualColumnsLayout::count() const { return int(_items.size()); }

QLayoutItem* EqualColumnsLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

// Hands the item over to the caller, who must delete it. Null past the end is what stops loops
// such as the destructor's.
QLayoutItem* EqualColumnsLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize EqualColumnsLayout::_with_margins(int column_width, int height) const {
    const QMargins m = contentsMargins();
    const int columns = std::max(1, count());
    // spacing() can be negative when none is set, so it counts as zero here and in the other two
    // places that use it.
    return {columns * column_width + (columns - 1) * std::max(0, spacing()) + m.left() + m.right(),
            height + m.top() + m.bottom()};
}

QSize EqualColumnsLayout::sizeHint() const {
    int column_width = 0, height = 0;
    for (const QLayoutItem* item : _items) {
        column_width = std::max(column_width, item->sizeHint().width());
        height = std::max(height, item->sizeHint().height());
    }
    return _with_margins(column_width, height).expandedTo(minimumSize());
}

QSize EqualColumnsLayout::minimumSize() const {
    int column_width = 0, height = 0;
    for (const QLayoutItem* item : _items) {
        column_width = std::max(column_width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    return _with_margins(column_width, height);
}

Qt::Orientations EqualColumnsLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

bool EqualColumnsLayout::hasHeightForWidth() const {
    return std::any_of(_items.begin(), _items.end(),
                       [](const QLayoutItem* item) { return item->hasHeightForWidth(); });
}

int EqualColumnsLayout::_column_width(int width) const {
    const QMargins m = contentsMargins();
    const int columns = std::max(1, count());
    const int inner = width - m.left() - m.right() - (columns - 1) * std::max(0, spacing());
    // Two columns in a width of 421, with 10 of margin at each side and a gap of 6, get (421 - 20
    // - 6) / 2 = 197; the odd pixel stays empty at the right.
    return std::max(0, inner / columns);
}

int EqualColumnsLayout::heightForWidth(int width) const {
    const int column_width = _column_width(width);
    int height = 0;
    for (const QLayoutItem* item : _items) {
        height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(column_width)
                                                            : item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return height + m.top() + m.bottom();
}

void EqualColumnsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int column_width = _column_width(rect.width());
    const int gap = std::max(0, spacing());
    int x = inner.left();
    for (QLayoutItem* item : _items) {
        item->setGeometry(QRect(x, inner.top(), column_width, inner.height()));
        x += column_width + gap;
    }
}

}  // namespace tidewell
