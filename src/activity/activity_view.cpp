/*
 * Draws one band as a bar spectrum above a waterfall and maps pointer positions back to readings
 * and frequencies. rebuild() bins the store's readings into per-column arrays and a waterfall
 * image, all tied to the current axis; reading_added() patches these caches for a single reading
 * where it can and otherwise rebuilds. Painting takes its bars, dots and rows from the caches,
 * while hit testing searches the store's own readings. The store must be changed before
 * reading_added() is called, because the newest reading is taken from the end of its container.
 */
#include "activity/activity_view.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/log_time.h"
#include "meters/s_meter_scale.h"
#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

constexpr QRgb PLOT_BACKGROUND = 0xfff7f9fc;
constexpr QRgb GRID = 0xffd6dde8;
constexpr QRgb TEXT = 0xff1a2540;
constexpr QRgb S9_LINE = 0xffad1457;
constexpr QRgb THRESHOLD_LINE = 0xffef6c00;

// The S-unit marks of the meter's scale that label the plot's height.
struct RawMark {
    int raw;
    const char* text;
};
constexpr RawMark RAW_MARKS[] = {
    {s_unit_raw(1), "S1"},          {s_unit_raw(3), "S3"},          {s_unit_raw(5), "S5"},
    {s_unit_raw(7), "S7"},          {s_unit_raw(9), "S9"},          {s9_plus_db_raw(20), "+20"},
    {s9_plus_db_raw(40), "+40"},    {s9_plus_db_raw(60), "+60"}};

QFont small_font(const QWidget* widget, qreal points) {
    QFont font = widget->font();
    font.setPointSizeF(points);
    return font;
}

}  // namespace

ActivityView::ActivityView(const ActivityStore& store, QWidget* parent)
    : QWidget(parent), _store(store) {
    setObjectName("activityView");
    // Without tracking, Qt sends move events only while a button is held, and the hover read-out
    // would stay still.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

QSize ActivityView::sizeHint() const {
    return {600, minimumSizeHint().height()};
}

QSize ActivityView::minimumSizeHint() const {
    // Narrow enough never to widen its column; tall enough for every part.
    return {LEFT + RIGHT + 160,
            TOP + SPECTRUM_HEIGHT + AXIS_HEIGHT + WATERFALL_HEIGHT + LEGEND_HEIGHT + 4};
}

QRect ActivityView::spectrum_rect() const {
    // At least one column, however narrow the widget, so the axis and the bins are never empty.
    return {LEFT, TOP, std::max(1, width() - LEFT - RIGHT), SPECTRUM_HEIGHT};
}

QRect ActivityView::waterfall_rect() const {
    const QRect s = spectrum_rect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the first row
    // below it.
    return {LEFT, s.bottom() + 1 + AXIS_HEIGHT, s.width(), WATERFALL_HEIGHT};
}

const BandActivity* ActivityView::shown() const {
    return _store.band(_band);
}

void ActivityView::show_band(const std::string& band, std::int64_t fallback_from,
                             std::int64_t fallback_to) {
    _band = band;
    _fallback_from = fallback_from;
    _fallback_to = fallback_to;
    // There is no early return for an unchanged band, because the fallback range may have changed.
    rebuild();
    update();
}

void ActivityView::set_threshold(int raw) {
    if (raw == _threshold) return;
    _threshold = raw;
    // The waterfall does not show the level, so it is left alone. The whole spectrum is repainted
    // because the S9 label can change sides along with the line.
    update(spectrum_rect().adjusted(-LEFT, 0, RIGHT, 0));
}

void ActivityView::set_vfo_hz(std::optional<std::int64_t> hz) {
    if (hz == _vfo_hz) return;
    // Two repaints are needed: one to clear the mark where it was and one to draw it where it
    // goes.
    update_vfo_mark(_vfo_hz);
    _vfo_hz = hz;
    update_vfo_mark(_vfo_hz);
}

void ActivityView::update_vfo_mark(std::optional<std::int64_t> hz) {
    if (!hz) return;
    const double x = _axis.x_of(*hz);
    if (x < -4 || x > _axis.columns() + 4) return;
    const int px = LEFT + static_cast<int>(std::floor(x));
    const QRect s = spectrum_rect();
    const QRect w = waterfall_rect();
    // The strip runs from px - 5 to px + 5, enough for the line and for the triangular head, which
    // reaches from px - 4 to px + 5 and stands above the plot.
    update(QRect(px - 5, s.top() - TOP, 11, w.bottom() - s.top() + TOP + 1));
}

int ActivityView::y_of_raw(int raw) const {
    const QRect s = spectrum_rect();
    const int r = clamp(raw, 0, SM_MAX_RAW);
    // Scaling by height - 1 puts raw 0 on the bottom pixel row and SM_MAX_RAW exactly on the top
    // one, so no bar leaves the plot.
    return s.bottom() -
           static_cast<int>(std::lround(static_cast<double>(r) * (s.height() - 1) / SM_MAX_RAW));
}

// Needed whenever the band, its range or the widget's width changes. It gives the three bin arrays
// one entry per axis column, which the painting code relies on when it indexes them. Asking for a
// repaint is left to the caller.
void ActivityView::rebuild() {
    const BandActivity* band = shown();
    std::int64_t lo = _fallback_from, hi = _fallback_to;
    // The newest sweep sets the axis. Older sweeps are binned on that same axis, even if they ran
    // over another range.
    if (band && !band->sweeps.empty()) {
        lo = band->sweeps.back().from_hz;
        hi = band->sweeps.back().to_hz;
    }
    _axis = FrequencyAxis(lo, hi, spectrum_rect().width());
    const auto columns = static_cast<std::size_t>(_axis.columns());

    _latest.assign(columns, NO_READING);
    _earlier.assign(columns, NO_READING);
    _manual.assign(columns, NO_READING);
    _rows = 0;
    if (band) {
        const auto& sweeps = band->sweeps;
        if (!sweeps.empty())
            _latest = bin_strongest(sweeps.back().readings, _axis, sweeps.back().step_hz);
        if (sweeps.size() > 1) {
            const Sweep& before = sweeps[sweeps.size() - 2];
            _earlier = bin_strongest(before.readings, _axis, before.step_hz);
        }
        // Manual readings belong to no sweep and so have no step to pass.
        _manual = bin_strongest(band->manual, _axis);
        // One row per sweep, newest first. Rows are at least a pixel high, so no more sweeps than
        // WATERFALL_HEIGHT can be shown.
        _rows = static_cast<int>(std::min<std::size_t>(sweeps.size(), WATERFALL_HEIGHT));
    }
    // Whole pixels only: if the height were 120, 50 sweeps would get 2 pixels each, or
    // MAX_ROW_HEIGHT if that is less, and the rest would stay empty. The test on _rows avoids
    // dividing by zero.
    _row_height =
        std::clamp(_rows > 0 ? WATERFALL_HEIGHT / _rows : MAX_ROW_HEIGHT, 1, MAX_ROW_HEIGHT);

    // One pixel high even with no rows, since a QImage of zero height is a null image.
    _waterfall =
        QImage(static_cast<int>(columns), std::max(1, _rows * _row_height), QImage::Format_RGB32);
    _waterfall.fill(WATERFALL_EMPTY);
    if (!band) return;
    // Row by row through the image's memory: one row of pixels per sweep, then copied down
    // for taller rows.
    uchar* bits = _waterfall.bits();
    // Rows are located by the image's own stride in bytes, not by columns times pixel size. bits()
    // is called once, before the loop, because each call checks whether shared image data must be
    // detached.
    const qsizetype stride = _waterfall.bytesPerLine();
    std::vector<std::int16_t> bins;
    for (int row = 0; row < _rows; ++row) {
        // Counts back from the newest: with 5 sweeps, row 0 is index 4 and row 2 is index 2.
        const Sweep& sweep = band->sweeps[band->sweeps.size() - 1 - static_cast<std::size_t>(row)];
        // Row 0 is the sweep already binned for the spectrum, so that work is not repeated.
        bins = row == 0 ? _latest : bin_strongest(sweep.readings, _axis, sweep.step_hz);
        auto* line = reinterpret_cast<QRgb*>(bits + stride * row * _row_height);
        for (std::size_t c = 0; c < columns; ++c) {
            // Columns without a reading keep the WATERFALL_EMPTY fill. Format_RGB32 expects the
            // top byte to be 0xff.
            if (bins[c] != NO_READING) line[c] = 0xff000000u | activity_colour(bins[c]);
        }
        for (int y = 1; y < _row_height; ++y)
            std::memcpy(bits + stride * (row * _row_height + y), line, columns * sizeof(QRgb));
    }
}

// Recolours one column over the full height of a row. The caller must pass a row below _rows and a
// column on the axis; neither is checked here.
void ActivityView::paint_waterfall_row(int row, int column, std::int16_t raw) {
    const QRgb colour = 0xff000000u | activity_colour(raw);
    for (int y = row * _row_height; y < (row + 1) * _row_height; ++y) {
        reinterpret_cast<QRgb*>(_waterfall.scanLine(y))[column] = colour;
    }
}

// first and last are axis columns, both included, so LEFT is added and the width is last - first +
// 1.
void ActivityView::update_columns(int first, int last, bool spectrum, bool waterfall_top_row) {
    const QRect s = spectrum_rect();
    if (spectrum) update(QRect(LEFT + first, s.top(), last - first + 1, s.height()));
    if (waterfall_top_row) {
        const QRect w = waterfall_rect();
        update(QRect(LEFT + first, w.top(), last - first + 1, _row_height));
    }
}

void ActivityView::reading_added(const std::string& band, ReadingSource source,
                                 const ActivityChange& change) {
    if (band != _band) return;
    const BandActivity* activity = shown();
    if (!activity) return;
    if (source == ReadingSource::Scan) {
        // add_scan has just appended to the newest sweep, so back() is the sweep that holds this
        // reading.
        const Sweep& sweep = activity->sweeps.back();
        const bool range_moved = sweep.from_hz != _axis.lo_hz() || sweep.to_hz != _axis.hi_hz();
        // None of these can be patched: a new sweep moves the other rows down, a dropped reading
        // may have been the strongest in its column, a different range changes every column, and
        // with no rows the image has nowhere to paint.
        if (change.new_sweep || change.dropped || range_moved || _rows == 0) {
            rebuild();
            update();
            return;
        }
        const ActivityReading& reading = sweep.readings.back();
        const ColumnSpan span = column_span(_axis, reading.hz, sweep.step_hz);
        // Starts as an empty range, so first <= last holds only if some bin rose. If the span is
        // columns 10 to 13 and only 12 and 13 rise, just those two are repainted.
        int first = _axis.columns(), last = -1;
        for (int c = span.first; c <= span.last; ++c) {
            auto& bin = _latest[static_cast<std::size_t>(c)];
            // Bins keep the strongest reading, as bin_strongest does in a rebuild. NO_READING has
            // to be below 0, or a first reading of raw 0 would be skipped here.
            if (reading.raw <= bin) continue;
            bin = reading.raw;
            paint_waterfall_row(0, c, bin);
            first = std::min(first, c);
            last = std::max(last, c);
        }
        if (first <= last) update_columns(first, last, true, true);
    } else {
        // With max_manual at zero the store drops the reading as soon as it is added, and back()
        // would have nothing to return.
        if (activity->manual.empty()) return;
        // The dropped reading may have been the one its column shows, so the column maxima are
        // worked out afresh. Axis and waterfall do not depend on manual readings.
        if (change.dropped) {
            _manual = bin_strongest(activity->manual, _axis);
            update(spectrum_rect());
            return;
        }
        const ActivityReading& reading = activity->manual.back();
        const int column = _axis.column_of(reading.hz);
        // A reading outside the axis stays in the store but has no column to be drawn in.
        if (column < 0) return;
        auto& bin = _manual[static_cast<std::size_t>(column)];
        if (reading.raw <= bin) return;
        bin = reading.raw;
        // The dot is a few pixels wide.
        update_columns(std::max(0, column - 3), std::min(_axis.columns() - 1, column + 3), true,
                       false);
    }
}

void ActivityView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect dirty = event->rect();
    paint_spectrum(p, dirty);
    if (dirty.intersects(QRect(0, spectrum_rect().bottom() + 1, width(), AXIS_HEIGHT)))
        paint_axis(p);
    paint_waterfall(p, dirty);
    if (dirty.bottom() > waterfall_rect().bottom()) paint_legend(p);

    // The active VFO, across both plots.
    if (_vfo_hz) {
        const double x = _axis.x_of(*_vfo_hz);
        if (x >= 0 && x <= _axis.columns()) {
            // A VFO exactly on the upper edge gives x equal to the column count, so it is pulled
            // back to the last column: with 600 columns, 600 becomes 599.
            const int px = LEFT + std::min(static_cast<int>(std::floor(x)), _axis.columns() - 1);
            const QRect s = spectrum_rect();
            const QRect w = waterfall_rect();
            p.setPen(QPen(QColor::fromRgb(VFO_MARK), 1));
            p.drawLine(px, s.top(), px, s.bottom());
            // Runs only as far down as the rows reach, with a minimum of one pixel.
            p.drawLine(px, w.top(), px, w.top() + std::max(1, _rows * _row_height) - 1);
            QPainterPath head;
            head.moveTo(px - 4, s.top() - 6);
            head.lineTo(px + 5, s.top() - 6);
            head.lineTo(px + 0.5, s.top());
            head.closeSubpath();
            p.fillPath(head, QColor::fromRgb(VFO_MARK));
        }
    }
}

void ActivityView::paint_spectrum(QPainter& p, const QRect& dirty) {
    const QRect s = spectrum_rect();
    // The test includes the margins because the scale labels lie left of the plot and the VFO head
    // above it.
    if (!dirty.intersects(s.adjusted(-LEFT, -TOP, RIGHT, 0))) return;
    p.fillRect(s, QColor::fromRgb(PLOT_BACKGROUND));

    // Height marks: S units up to S9, then dB over it, as the meter labels them.
    p.setFont(small_font(this, 7));
    for (const auto& mark : RAW_MARKS) {
        const int y = y_of_raw(mark.raw);
        p.setPen(QColor::fromRgb(GRID));
        p.drawLine(s.left(), y, s.right(), y);
        p.setPen(QColor::fromRgb(mark.raw > S9_RAW ? BAR_RED : TEXT));
        p.drawText(QRect(0, y - 7, LEFT - 6, 14), Qt::AlignRight | Qt::AlignVCenter, mark.text);
    }

    // One bar per column, only for the columns that need painting.
    const int first = std::max(0, dirty.left() - LEFT);
    // The dirty rectangle is in widget pixels, so LEFT is taken off to get columns. If only the
    // left margin is dirty, last is negative and no bar is drawn.
    const int last = std::min(_axis.columns() - 1, dirty.right() - LEFT);
    const int base = y_of_raw(0);
    const int s9_y = y_of_raw(S9_RAW);
    for (int c = first; c <= last; ++c) {
        const int x = LEFT + c;
        const std::int16_t now = _latest[static_cast<std::size_t>(c)];
        const bool current = now != NO_READING;
        // Where the current sweep has not reached yet, the previous sweep's value stands in, in
        // its own pair of colours, so the plot stays filled while a sweep is under way.
        const std::int16_t raw = current ? now : _earlier[static_cast<std::size_t>(c)];
        if (raw == NO_READING) continue;
        const QColor green = QColor::fromRgb(current ? BAR_GREEN : BAR_EARLIER_GREEN);
        const QColor red = QColor::fromRgb(current ? BAR_RED : BAR_EARLIER_RED);
        const int top = y_of_raw(raw);
        if (raw > S9_RAW) {
            // Green covers the base row up to and including the S9 row, and red starts on the row
            // above it, so the two parts meet without overlapping.
            p.fillRect(x, s9_y, 1, base - s9_y + 1, green);
            p.fillRect(x, top, 1, s9_y - top, red);
        } else {
            p.fillRect(x, top, 1, base - top + 1, green);
        }
    }
    // Readings taken by hand: dots at their height.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(MANUAL_DOT));
    // Goes 3 columns past the dirty range on both sides: a dot with a radius of 2.5 centred just
    // outside still reaches into it.
    for (int c = std::max(0, first - 3); c <= std::min(_axis.columns() - 1, last + 3); ++c) {
        const std::int16_t raw = _manual[static_cast<std::size_t>(c)];
        if (raw != NO_READING) p.drawEllipse(QPointF(LEFT + c + 0.5, y_of_raw(raw)), 2.5, 2.5);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);

    // S9 and the scanner's stop level, dashed, across the plot.
    auto level_line = [&](int raw, QRgb colour, const QString& text, bool text_above) {
        const int y = y_of_raw(raw);
        p.setPen(QPen(QColor::fromRgb(colour), 1, Qt::DashLine));
        p.drawLine(s.left(), y, s.right(), y);
        p.setPen(QColor::fromRgb(colour));
        const QRect box(s.right() - 120, text_above ? y - 13 : y + 1, 116, 12);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    };
    // The higher of the two lines has its label above and the lower one below, so the texts do not
    // collide when the levels are close. At equal levels S9 goes below.
    level_line(S9_RAW, S9_LINE, "S9", _threshold < S9_RAW);
    level_line(_threshold, THRESHOLD_LINE,
               QString::fromUtf8("stop ≥ ") + QString::fromStdString(_s_label_from_raw(_threshold)),
               _threshold >= S9_RAW);

    p.setPen(QColor::fromRgb(GRID));
    // A one-pixel outline from drawRect extends one pixel beyond the rectangle's width and height,
    // so it is shrunk to stay inside the plot.
    p.drawRect(s.adjusted(0, 0, -1, -1));
    const BandActivity* band = shown();
    if (!band || (band->sweeps.empty() && band->manual.empty())) {
        p.setPen(QColor::fromRgb(TEXT));
        p.setFont(small_font(this, 9));
        p.drawText(s, Qt::AlignCenter, QString::fromUtf8("No readings yet — start the scanner."));
    }
}

void ActivityView::paint_axis(QPainter& p) {
    const QRect s = spectrum_rect();
    // Allows roughly one tick per 70 pixels and never fewer than two: a plot 600 pixels wide gets
    // at most 8.
    const int max_ticks = std::max(2, s.width() / 70);
    const AxisTicks ticks = frequency_ticks(_axis, max_ticks);
    p.setFont(small_font(this, 7));
    const QFontMetrics metrics(p.font());
    for (const std::int64_t hz : ticks.hz) {
        const int x = LEFT + static_cast<int>(std::floor(_axis.x_of(hz)));
        p.setPen(QColor::fromRgb(TEXT));
        p.drawLine(x, s.bottom() + 1, x, s.bottom() + 3);
        const QString text = QString::fromStdString(tick_label(hz, ticks.spacing_hz));
        const int w = metrics.horizontalAdvance(text);
        // Centres the label on its tick but keeps it in the widget: at a width of 640, a 40-pixel
        // label for a tick at 630 would start at 610 and is moved to 600.
        const int left = std::clamp(x - w / 2, 0, width() - w);
        p.drawText(QRect(left, s.bottom() + 3, w, AXIS_HEIGHT - 4), Qt::AlignCenter, text);
    }
    p.drawText(QRect(2, s.bottom() + 3, LEFT, AXIS_HEIGHT - 4), Qt::AlignLeft | Qt::AlignVCenter,
               "MHz");
}

void ActivityView::paint_waterfall(QPainter& p, const QRect& dirty) {
    const QRect w = waterfall_rect();
    const QRect part = dirty.intersected(w);
    if (part.isEmpty()) return;
    // The background goes first because the image is only as tall as its rows and may end above
    // the bottom of the plot.
    p.fillRect(part, QColor::fromRgb(WATERFALL_EMPTY));
    const QRect image_rect(w.topLeft(), _waterfall.size());
    const QRect drawn = part.intersected(image_rect);
    // The source rectangle is the same area moved into the image's coordinates, whose origin is
    // the waterfall's top left corner.
    if (!drawn.isEmpty()) p.drawImage(drawn.topLeft(), _waterfall, drawn.translated(-w.topLeft()));

    // When the newest and the oldest sweep shown began, in the margin beside them.
    const BandActivity* band = shown();
    if (_rows == 0 || !band || !dirty.intersects(QRect(0, w.top(), LEFT, w.height()))) return;
    auto started = [](const Sweep& sweep) {
        if (sweep.readings.empty()) return QString();
        // Uses the oldest reading the sweep still holds. Once the store has trimmed a very long
        // sweep, that is later than its real start.
        const auto seconds = static_cast<std::time_t>(sweep.readings.front().time_ms / 1000);
        return QString::fromStdString(format_local_clock(seconds).substr(0, 5));
    };
    p.setFont(small_font(this, 7));
    p.setPen(QColor::fromRgb(TEXT));
    p.drawText(QRect(0, w.top(), LEFT - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
               started(band->sweeps.back()));
    const int bottom = w.top() + _rows * _row_height;
    // Both labels are 12 pixels high, so the second appears only when the rows total at least 26
    // pixels, which leaves a 2-pixel gap.
    if (_rows > 1 && bottom - 12 >= w.top() + 14) {
        // This is the oldest sweep drawn, not the oldest kept: with 200 sweeps and 120 rows it is
        // index 80.
        const Sweep& oldest = band->sweeps[band->sweeps.size() - static_cast<std::size_t>(_rows)];
        p.drawText(QRect(0, bottom - 12, LEFT - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                   started(oldest));
    }
}

void ActivityView::paint_legend(QPainter& p) {
    const QRect w = waterfall_rect();
    const int top = w.bottom() + 6;
    const int bar_width = std::min(240, w.width());
    const QRect bar(LEFT, top, bar_width, 8);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    for (int raw = 0; raw <= SM_MAX_RAW; raw += 15)
        gradient.setColorAt(static_cast<double>(raw) / SM_MAX_RAW,
                            QColor::fromRgb(activity_colour(raw)));
    // Set explicitly, so the end colour does not depend on SM_MAX_RAW being a multiple of the
    // loop's step.
    gradient.setColorAt(1.0, QColor::fromRgb(activity_colour(SM_MAX_RAW)));
    p.fillRect(bar, gradient);
    p.setPen(QColor::fromRgb(GRID));
    p.drawRect(bar.adjusted(0, 0, -1, -1));

    p.setFont(small_font(this, 7));
    p.setPen(QColor::fromRgb(TEXT));
    const QFontMetrics metrics(p.font());
    for (const auto& mark : {RawMark{14, "S1"}, RawMark{69, "S5"}, RawMark{124, "S9"},
                             RawMark{162, "+20"}, RawMark{200, "+40"}, RawMark{238, "+60"}}) {
        // Raw values scale linearly along the bar: on a 240-pixel bar with a maximum of 255, raw
        // 124 lands 116 pixels in.
        const int x = bar.left() + mark.raw * bar.width() / SM_MAX_RAW;
        const int tw = metrics.horizontalAdvance(mark.text);
        p.drawText(QRect(x - tw / 2, bar.bottom() + 1, tw, 12), Qt::AlignCenter, mark.text);
    }
    // The note takes whatever width is left beside the bar and is shortened with an ellipsis when
    // that is too little.
    const QString note = QString::fromUtf8("one row per sweep, newest on top");
    p.drawText(QRect(bar.right() + 12, top - 3, std::max(0, w.right() - bar.right() - 12), 14),
               Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(note, Qt::ElideRight, w.right() - bar.right() - 12));
}

void ActivityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Bins and image have one column per pixel of plot width, so a resize makes them all out of
    // date.
    rebuild();
}

// The pointer leads into the store's own containers, so use it at once: the next addition may move
// or remove the reading.
const ActivityReading* ActivityView::reading_at(QPoint point) const {
    const BandActivity* band = shown();
    if (!band) return nullptr;
    const int column = point.x() - LEFT;
    if (column < 0 || column >= _axis.columns()) return nullptr;
    const QRect s = spectrum_rect();
    const QRect w = waterfall_rect();
    if (point.y() >= s.top() && point.y() <= s.bottom()) {
        // The latest sweep, else the one drawn faintly before it, else a reading by hand.
        const auto& sweeps = band->sweeps;
        if (!sweeps.empty()) {
            const Sweep& latest = sweeps.back();
            // The sweep's step is passed just as it is for binning, so that the search covers the
            // columns the reading was drawn in.
            if (auto* r = strongest_in_column(latest.readings, _axis, column, latest.step_hz))
                return r;
            if (sweeps.size() > 1) {
                const Sweep& before = sweeps[sweeps.size() - 2];
                if (auto* r = strongest_in_column(before.readings, _axis, column, before.step_hz))
                    return r;
            }
        }
        return strongest_in_column(band->manual, _axis, column);
    }
    // Below the last drawn row there is no sweep to look up, although the point may still be
    // inside the waterfall's rectangle.
    if (point.y() >= w.top() && point.y() < w.top() + _rows * _row_height) {
        // With rows 4 pixels high, a point 9 pixels down is in row 2, which of 5 sweeps is index
        // 2.
        const int row = (point.y() - w.top()) / _row_height;
        const Sweep& sweep = band->sweeps[band->sweeps.size() - 1 - static_cast<std::size_t>(row)];
        return strongest_in_column(sweep.readings, _axis, column, sweep.step_hz);
    }
    return nullptr;
}

std::optional<std::int64_t> ActivityView::frequency_at(QPoint point) const {
    const QRect s = spectrum_rect();
    const QRect w = waterfall_rect();
    const bool inside = (s.contains(point) || w.contains(point));
    if (!inside) return std::nullopt;
    // Snaps to the reading's exact frequency, so a click tunes where the signal was measured and
    // not merely to that pixel column.
    if (const ActivityReading* reading = reading_at(point)) return reading->hz;
    // No reading there: the frequency under the pointer, to 10 Hz.
    const std::int64_t hz = _axis.hz_at(point.x() - LEFT + 0.5);
    // Rounds to the nearest 10 Hz: 7030004 becomes 7030000 and 7030005 becomes 7030010. The clamp
    // follows because rounding could step past an end of the axis.
    return std::clamp((hz + 5) / 10 * 10, _axis.lo_hz(), _axis.hi_hz());
}

std::string ActivityView::describe(QPoint point) const {
    const auto hz = frequency_at(point);
    if (!hz) return {};
    const ActivityReading* reading = reading_at(point);
    if (!reading) return hz_to_mhz_string(*hz) + " MHz  — no reading";
    char units[32];
    std::snprintf(units, sizeof units, "%.1f", static_cast<double>(reading->s_units));
    // The S label is made from the raw value, without the operator's offset; the number in
    // brackets is s_units, which includes it.
    std::string text = hz_to_mhz_string(reading->hz) + " MHz  " + _s_label_from_raw(reading->raw) +
                       "  (" + units + " S)  " +
                       format_local_clock(static_cast<std::time_t>(reading->time_ms / 1000));
    if (reading->source == ReadingSource::Manual) text += "  by hand";
    return text;
}

void ActivityView::mouseMoveEvent(QMouseEvent* event) {
    if (on_hover) on_hover(describe(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void ActivityView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left click that tunes ends here. Other buttons, and clicks outside both plots, go on
        // to QWidget.
        if (const auto hz = frequency_at(event->position().toPoint()); hz && on_tune) {
            on_tune(*hz);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void ActivityView::leaveEvent(QEvent* event) {
    // No further move event comes once the pointer is outside, so the empty text is what clears
    // the last read-out.
    if (on_hover) on_hover({});
    QWidget::leaveEvent(event);
}

}  // namespace tidewell
