// The two canvases of the S-meter section: the bar, whose green and red rectangles are
// kept and moved on every reading, and the scale of tick marks under it, laid out only
// when its size changes. Both are fixed-height plain widgets that paint themselves
// opaquely, so a reading repaints only the strip of the bar that changed and never asks
// the window for a new layout.
#pragma once

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "meters/s_meter_scale.h"

namespace tidewell {

class SMeterBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int HEIGHT = 28;

    explicit SMeterBar(QWidget* parent = nullptr);

    // Draws the bar for a reading (limited to the raw scale).
    void set_raw(int raw);
    int raw() const { return _raw; }

    // The two rectangles, in widget coordinates; empty while their part is zero.
    const QRect& green_rect() const { return _green; }
    const QRect& red_rect() const { return _red; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Moves both rectangles to the stored reading and repaints only what changed.
    void _redraw_sm_panel_bar();

    int _raw = 0;
    QRect _green;
    QRect _red;
};

class SMeterTicks : public QWidget {
    Q_OBJECT

  public:
    // The least height of the strip; a font whose labels would leave the tick lines as
    // stubs makes it taller.
    static constexpr int MIN_HEIGHT = 14;

    // One mark as laid out for the current size, in widget coordinates.
    struct Mark {
        QLine line;
        QPoint text_at;  // baseline start
        QRect ink;       // where the text's pixels fall
        QString text;
        QColor colour;
    };

    explicit SMeterTicks(QWidget* parent = nullptr);

    const std::vector<SmTick>& ticks() const { return _ticks; }
    const std::vector<Mark>& marks() const { return _marks; }

    // The strip height at which every tick line reaches half the strip and still stays
    // clear of its label standing on the bottom edge.
    static int strip_height(const QFont& font);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Lays the marks out for the current width; painting only draws what this left.
    void _draw_sm_ticks();

    std::vector<SmTick> _ticks;
    std::vector<Mark> _marks;
    QFont _font;
};

}  // namespace tidewell
