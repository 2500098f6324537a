// The band activity picture: the latest sweep of the shown band as bars (frequency across,
// S units up, the S9 line and the scanner's stop threshold drawn), the sweeps before it as
// a waterfall (one row per sweep, newest on top, colour = strength) with its legend, and
// the active VFO marked. It only draws what the store holds, one value per pixel column,
// and repaints only what a new reading changed.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/activity_axis.h"
#include "activity/activity_store.h"

namespace tidewell {

class ActivityView : public QWidget {
  public:
    static constexpr int LEFT = 44;  // room for the S-unit labels
    static constexpr int RIGHT = 10;
    static constexpr int TOP = 8;
    static constexpr int SPECTRUM_HEIGHT = 110;
    static constexpr int AXIS_HEIGHT = 18;
    // One pixel per sweep when the store is full; taller rows while there are fewer.
    static constexpr int WATERFALL_HEIGHT = 200;
    static constexpr int MAX_ROW_HEIGHT = 20;
    static constexpr int LEGEND_HEIGHT = 30;

    // Bars of the latest sweep: green up to S9 and red above, as on the S-meter.
    static constexpr QRgb BAR_GREEN = 0xff2e7d32;
    static constexpr QRgb BAR_RED = 0xffc62828;
    // Columns the latest sweep has not reached yet show the sweep before it, paler.
    static constexpr QRgb BAR_EARLIER_GREEN = 0xff81c784;
    static constexpr QRgb BAR_EARLIER_RED = 0xffe57373;
    static constexpr QRgb MANUAL_DOT = 0xff6a1b9a;
    static constexpr QRgb VFO_MARK = 0xff0277bd;
    static constexpr QRgb WATERFALL_EMPTY = 0xffcfd8dc;

    explicit ActivityView(const ActivityStore& store, QWidget* parent = nullptr);

    // What to show: `band`, on the range of its latest sweep, or on `fallback_from` to
    // `fallback_to` while it has none.
    void show_band(const std::string& band, std::int64_t fallback_from, std::int64_t fallback_to);
    const std::string& band() const { return _band; }
    const ActivityStore& store() const { return _store; }
    // The scanner's "Stop at" level, raw.
    void set_threshold(int raw);
    // The active VFO's frequency; nothing while it is not known.
    void set_vfo_hz(std::optional<std::int64_t> hz);
    std::optional<std::int64_t> vfo_hz() const { return _vfo_hz; }
    // The store took a reading for `band`; redraws what it changed.
    void reading_added(const std::string& band, ReadingSource source, const ActivityChange& change);

    // Where the parts are drawn, in widget coordinates.
    QRect spectrum_rect() const;
    QRect waterfall_rect() const;
    const FrequencyAxis& axis() const { return _axis; }
    // The height of one sweep's row in the waterfall, in pixels.
    int row_height() const { return _row_height; }

    // The operator clicked a frequency (the strongest reading under the pointer, or the
    // frequency at the pointer where there is none).
    std::function<void(std::int64_t hz)> on_tune;
    // What the pointer is over; empty when it leaves the picture.
    std::function<void(const std::string& text)> on_hover;
    // The text and the frequency for a point of the picture; no frequency outside the plots.
    std::string describe(QPoint point) const;
    std::optional<std::int64_t> frequency_at(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Recomputes every column and the whole waterfall (a resize, another band, a new
    // sweep); public so its cost can be measured.
    void rebuild();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    const BandActivity* shown() const;
    const ActivityReading* reading_at(QPoint point) const;
    int y_of_raw(int raw) const;
    void paint_waterfall_row(int row, int column, std::int16_t raw);
    void update_columns(int first, int last, bool spectrum, bool waterfall_top_row);
    void update_vfo_mark(std::optional<std::int64_t> hz);
    void paint_spectrum(QPainter& p, const QRect& dirty);
    void paint_axis(QPainter& p);
    void paint_waterfall(QPainter& p, const QRect& dirty);
    void paint_legend(QPainter& p);

    const ActivityStore& _store;
    std::string _band;
    std::int64_t _fallback_from = 0;
    std::int64_t _fallback_to = 1;
    int _threshold = 69;
    std::optional<std::int64_t> _vfo_hz;

    FrequencyAxis _axis{0, 1, 1};
    std::vector<std::int16_t> _latest;   // the newest sweep, per column
    std::vector<std::int16_t> _earlier;  // the sweep before it
    std::vector<std::int16_t> _manual;   // readings taken by hand
    QImage _waterfall;                   // rows x row height, newest sweep on top
    int _rows = 0;
    int _row_height = MAX_ROW_HEIGHT;
};

}  // namespace tidewell
