#include "meters/s_meter_canvas.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include "app/style.h"

namespace tidewell {

namespace {

const QColor BAR_BG("#b0bec5");
const QColor BAR_GREEN("#2e7d32");
const QColor BAR_RED("#c62828");
const QColor TICKS_BG("#d6dde8");
const QColor TICK_S(colors::LABEL_TEXT);  // #1a2540
const QColor TICK_DB("#c62828");

// Blank rows between the end of a tick line and the top of its label.
constexpr int TICK_TEXT_GAP = 2;
// Every label the scale shows, for the tallest ink among them.
constexpr const char* TALLEST_LABELS = "S0123456789+";

}  // namespace

SMeterBar::SMeterBar(QWidget* parent) : QWidget(parent) {
    setObjectName("sm_canvas");
    setFixedHeight(HEIGHT);
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // We fill every pixel ourselves: the section behind never needs repainting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SMeterBar::set_raw(int raw) {
    _raw = clamp_sm_raw(raw);
    _redraw_sm_panel_bar();
}

void SMeterBar::_redraw_sm_panel_bar() {
    const SmBarWidths widths = sm_bar_widths(_raw, width());
    const int h = std::max(1, height());
    const QRect green(0, 0, widths.green, h);
    const QRect red(widths.green, 0, widths.red, h);
    // Only the pixels that change colour: a steady reading repaints nothing.
    QRegion dirty = QRegion(_green).xored(QRegion(green));
    dirty += QRegion(_red).xored(QRegion(red));
    _green = green;
    _red = red;
    if (!dirty.isEmpty()) update(dirty);
}

void SMeterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _redraw_sm_panel_bar();
}

void SMeterBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), BAR_BG);
    if (!_green.isEmpty()) painter.fillRect(_green & event->rect(), BAR_GREEN);
    if (!_red.isEmpty()) painter.fillRect(_red & event->rect(), BAR_RED);
}

SMeterTicks::SMeterTicks(QWidget* parent) : QWidget(parent), _font(ui_font_family(), 7) {
    setObjectName("sm_tick_canvas");
    setFixedHeight(strip_height(_font));
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SMeterTicks::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _draw_sm_ticks();
}

int SMeterTicks::strip_height(const QFont& font) {
    // The labels are capitals, digits and "+": nothing hangs below the baseline, so
    // they stand with their ink on the bottom row, and the strip only has to be tall
    // enough for a half-height line, a gap and the tallest ink.
    const int ink = QFontMetrics(font).tightBoundingRect(QString::fromLatin1(TALLEST_LABELS)).height();
    int h = MIN_HEIGHT;
    while (h / 2 + TICK_TEXT_GAP >= h - ink) ++h;
    return h;
}

void SMeterTicks::_draw_sm_ticks() {
    const int h = std::max(1, height());
    const QFontMetrics metrics(_font);
    _ticks = sm_ticks(width());
    _marks.clear();
    for (const SmTick& tick : _ticks) {
        Mark mark;
        mark.text = QString::fromStdString(tick.text);
        mark.colour = tick.above_s9 ? TICK_DB : TICK_S;
        // The text's ink stands on the bottom row, centred on the tick.
        const QRect ink = metrics.tightBoundingRect(mark.text);
        mark.text_at = QPoint(tick.x - ink.left() - ink.width() / 2, h - 1 - ink.bottom());
        mark.ink = ink.translated(mark.text_at);
        mark.line = QLine(tick.x, 0, tick.x, h / 2);
        _marks.push_back(mark);
    }
    update();
}

void SMeterTicks::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), TICKS_BG);
    painter.setFont(_font);
    for (const Mark& mark : _marks) {
        painter.setPen(QPen(mark.colour, 1));
        painter.drawLine(mark.line);
        painter.drawText(mark.text_at, mark.text);
    }
}

}  // namespace tidewell
