/*
 * Turns a level into a stored pixel width and colour, which paintEvent draws later, since update()
 * only schedules a repaint. A reset or resize empties the bar until the next level arrives.
 */
#include "dsp/panel/level_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tidewell {

LevelBar::LevelBar(const QColor& start_colour, QWidget* parent)
    : QWidget(parent), _colour(start_colour) {
    setFixedHeight(HEIGHT);
    setFocusPolicy(Qt::NoFocus);
}

void LevelBar::show_level(double value) {
    // Must precede the clamp: NaN passes through std::clamp, and converting it to int is
    // undefined.
    if (!std::isfinite(value)) value = 0.0;
    const double clipped = std::clamp(value, 0.0, 1.0);
    // A 200-pixel strip at 0.5 gets 100 pixels.
    _bar_width = static_cast<int>(width() * clipped);
    _colour = QColor(value > 0.9 ? "#ef5350" : "#43a047");
    update();
}

void LevelBar::reset() {
    _bar_width = 0;
    update();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor("#37474f"));
    if (_bar_width > 0) painter.fillRect(0, 0, _bar_width, HEIGHT, _colour);
}

void LevelBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reset();  // a width from the old size would mean nothing now
}

}  // namespace tidewell
