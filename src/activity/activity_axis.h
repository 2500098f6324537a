// The frequency axis of the band activity picture and the binning that keeps drawing cheap:
// however many readings a sweep has (a 1 Hz step over 50 MHz is fifty million), the picture
// draws one value per pixel column, the strongest reading that falls into it. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "activity/activity_store.h"

namespace tidewell {

// `lo_hz` to `hi_hz` (both included) across `columns` pixel columns.
class FrequencyAxis {
  public:
    // A span that is empty or reversed becomes one hertz wide; at least one column.
    FrequencyAxis(std::int64_t lo_hz, std::int64_t hi_hz, int columns);

    std::int64_t lo_hz() const { return _lo; }
    std::int64_t hi_hz() const { return _hi; }
    int columns() const { return _columns; }

    // The column that holds hz, or -1 when hz is outside the span.
    int column_of(std::int64_t hz) const;
    // Position of hz in columns from the left edge (fractional, may lie outside).
    double x_of(std::int64_t hz) const;
    // The frequency at a position in columns from the left edge, rounded to whole hertz
    // and kept inside the span.
    std::int64_t hz_at(double x) const;

    bool operator==(const FrequencyAxis&) const = default;
    // Whether the quick 64-bit arithmetic serves (every radio frequency on any plot a
    // screen can hold); otherwise 128-bit arithmetic keeps the far ends exact.
    bool narrow() const;
    // floor(offset * columns / span) for an offset from lo in 1/`unit` hertz, 0 <= offset,
    // on a narrow axis: a floating-point estimate set right by one integer check each way.
    std::int64_t scaled(std::int64_t offset, int unit) const;

  private:
    std::int64_t _lo;
    std::int64_t _hi;
    int _columns;
    double _scale = 0.0;  // columns per hertz, for the quick estimate of a column
};

inline constexpr std::int16_t NO_READING = -1;

// The columns a reading at hz covers when readings are `width_hz` apart (a scan step): from
// half a step below it to half a step above, at least its own column. Nothing (first > last)
// when that lies wholly outside the span.
struct ColumnSpan {
    int first = 0;
    int last = -1;
};
ColumnSpan column_span(const FrequencyAxis& axis, std::int64_t hz, std::int64_t width_hz);

// Per column the strongest raw reading, or NO_READING where none falls; readings cover
// `width_hz` each (0 for single points).
template <typename Readings>
std::vector<std::int16_t> bin_strongest(const Readings& readings, const FrequencyAxis& axis,
                                        std::int64_t width_hz = 0) {
    std::vector<std::int16_t> bins(static_cast<std::size_t>(axis.columns()), NO_READING);
    for (const ActivityReading& reading : readings) {
        const ColumnSpan span = column_span(axis, reading.hz, width_hz);
        for (int c = span.first; c <= span.last; ++c) {
            auto& bin = bins[static_cast<std::size_t>(c)];
            if (reading.raw > bin) bin = reading.raw;
        }
    }
    return bins;
}

// The strongest reading that covers `column`, or nullptr; of equals, the latest.
template <typename Readings>
const ActivityReading* strongest_in_column(const Readings& readings, const FrequencyAxis& axis,
                                           int column, std::int64_t width_hz = 0) {
    const ActivityReading* best = nullptr;
    for (const ActivityReading& reading : readings) {
        const ColumnSpan span = column_span(axis, reading.hz, width_hz);
        if (column < span.first || column > span.last) continue;
        if (!best || reading.raw >= best->raw) best = &reading;
    }
    return best;
}

// Round frequencies for the axis labels (1, 2 or 5 times a power of ten apart), at most
// `max_ticks` of them, inside the span.
struct AxisTicks {
    std::int64_t spacing_hz = 0;
    std::vector<std::int64_t> hz;
};
AxisTicks frequency_ticks(const FrequencyAxis& axis, int max_ticks);
// "7.050" for a tick: MHz with as many decimals as the tick spacing needs (3 to 6).
std::string tick_label(std::int64_t hz, std::int64_t spacing_hz);

// The colour of a reading in the waterfall and its legend, 0xRRGGBB: from dark blue at
// the noise floor through purple and red-orange (S9) to yellow and white far above it.
std::uint32_t activity_colour(int raw);

}  // namespace tidewell
