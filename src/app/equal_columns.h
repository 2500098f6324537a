// Lays its widgets out side by side in columns of exactly equal width, whatever they
// would like: a column's width never depends on its content's preferred width, so a wide
// text in one column cannot squeeze the other. The layout asks for as much width as the
// column with the largest minimum needs, once per column.
#pragma once

#include <QLayout>
#include <QList>

namespace tidewell {

class EqualColumnsLayout : public QLayout {
  public:
    explicit EqualColumnsLayout(QWidget* parent = nullptr);
    ~EqualColumnsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Width of one column when the layout is `width` wide (margins and gaps removed).
    int _column_width(int width) const;
    QSize _with_margins(int column_width, int height) const;

    QList<QLayoutItem*> _items;
};

}  // namespace tidewell
