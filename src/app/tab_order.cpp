/*
 * Walks a section's layouts recursively to list its Tab stops, then links such a list pair by
 * pair. The walk only reads the layouts; the focus chain changes in the second step.
 */
#include "app/tab_order.h"

#include <QGridLayout>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace tidewell {

namespace {

void collect(QLayout* layout, std::vector<QWidget*>& out) {
    struct Placed {
        int row, column, index;
    };
    std::vector<Placed> items;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        // Outside a grid every item gets row 0 and its index as column, so the sort keeps the
        // box's order.
        int row = 0, column = i, row_span = 1, column_span = 1;
        if (grid) grid->getItemPosition(i, &row, &column, &row_span, &column_span);
        items.push_back({row, column, i});
    }
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    for (const Placed& placed : items) {
        QLayoutItem* item = layout->itemAt(placed.index);
        if (QWidget* widget = item->widget()) {
            // A widget that takes Tab itself is listed whole, and its inner layout is not
            // searched. Spacers and widgets with neither Tab focus nor a layout add nothing.
            if (widget->focusPolicy() & Qt::TabFocus) {
                out.push_back(widget);
            } else if (widget->layout()) {
                collect(widget->layout(), out);
            }
        } else if (QLayout* inner = item->layout()) {
            collect(inner, out);
        }
    }
}

}  // namespace

std::vector<QWidget*> focus_reading_order(QWidget* section) {
    std::vector<QWidget*> out;
    if (section->focusPolicy() & Qt::TabFocus) {
        out.push_back(section);
    } else if (section->layout()) {
        collect(section->layout(), out);
    }
    return out;
}

void chain_tab_order(const std::vector<QWidget*>& widgets) {
    // Starting at 1 makes empty and single-entry lists do nothing.
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    }
}

}  // namespace tidewell
