// Widgets that show text from outside the program (port and device names, names from the
// settings or the memory file, radio replies) without ever widening the window for it: a
// text that does not fit is elided in the middle and the whole text becomes the tooltip.
// Their minimum width never depends on the text, so a long name cannot push a column of
// the window out of sight.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QString>

namespace tidewell {

class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    // `min_chars`: how many average characters wide the label may shrink to.
    explicit ElidedLabel(QWidget* parent = nullptr, int min_chars = 4);

    // The text to show, always as plain text; QLabel::text() is what fits of it.
    void set_full_text(const QString& text);
    const QString& full_text() const { return _full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // After each set_full_text, for labels that follow their own text.
    virtual void full_text_changed() {}

  private:
    QSize _size_for_text_width(int text_width) const;
    void _refit();

    QString _full;
    int _min_chars;
};

// A combo box whose width comes from its choices only. A shown text that is not among
// them (a stored value the list does not hold) or that does not fit is elided in the
// middle, with the whole text as the tooltip; the open list is as wide as its longest
// entry needs. An editable box scrolls its text as usual and is only kept narrow.
class ElidingComboBox : public QComboBox {
    Q_OBJECT

  public:
    // `min_chars`: how many characters wide the box may shrink to.
    explicit ElidingComboBox(QWidget* parent = nullptr, int min_chars = 6);

    // The closed box's text, whole: the current choice, else the placeholder.
    QString shown_text() const;
    // What of it fits right now.
    QString fitted_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int _min_text_width() const;
    int _width_for_text_width(int text_width) const;
    int _text_area_width() const;
    void _refit_tooltip();

    int _min_chars;
};

}  // namespace tidewell
