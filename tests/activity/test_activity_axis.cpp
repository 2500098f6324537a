// The frequency axis of the activity picture: where a frequency lands, the one value per
// column that drawing uses however many readings there are, the labels and the colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/activity_axis.h"

namespace tidewell {
namespace {

ActivityReading reading(std::int64_t hz, int raw) {
    ActivityReading r;
    r.hz = hz;
    r.raw = static_cast<std::uint8_t>(raw);
    return r;
}

TEST(FrequencyAxis, PlacesFrequenciesInColumns) {
    const FrequencyAxis forty(7'000'000, 7'300'000, 300);  // 1 kHz per column
    const struct {
        std::int64_t hz;
        int column;
    } cases[] = {
        {7'000'000, 0},   {7'000'999, 0},   {7'001'000, 1}, {7'150'000, 150},
        {7'299'999, 299}, {7'300'000, 299},  // To itself belongs to the last column
        {6'999'999, -1},  {7'300'001, -1},   // outside the span: not drawn
    };
    for (const auto& c : cases) EXPECT_EQ(forty.column_of(c.hz), c.column) << c.hz;

    // Back from a position: the middle of column 150 is 7.1505 MHz; positions outside the
    // plot stay at its ends.
    EXPECT_EQ(forty.hz_at(150.5), 7'150'500);
    EXPECT_EQ(forty.hz_at(-20), 7'000'000);
    EXPECT_EQ(forty.hz_at(1000), 7'300'000);
    EXPECT_DOUBLE_EQ(forty.x_of(7'074'000), 74.0);
}

TEST(FrequencyAxis, ColumnsAreExactAtEveryBoundary) {
    // The column of hz is floor((hz - lo) * columns / span), exactly, right at each column's
    // edges too; checked with 128-bit arithmetic on plots of several widths and spans.
    __extension__ typedef __int128 Wide;
    const struct {
        std::int64_t lo, hi;
        int columns;
    } axes[] = {{7'000'000, 7'300'000, 676},
                {1'800'000, 51'800'000, 4096},
                {14'000'000, 14'000'007, 3},
                {18'068'000, 18'168'000, 333},
                {0, 1, 1},
                {50'000'000, 54'000'000, 1'000'000}};
    for (const auto& a : axes) {
        const FrequencyAxis axis(a.lo, a.hi, a.columns);
        const Wide span = Wide{a.hi} - a.lo;
        for (int c = 0; c < a.columns; c += a.columns > 5000 ? 997 : 1) {
            // The first frequency of column c, and its neighbours.
            const auto edge =
                static_cast<std::int64_t>(a.lo + (Wide{c} * span + a.columns - 1) / a.columns);
            for (const std::int64_t hz : {edge - 1, edge, edge + 1}) {
                if (hz < a.lo || hz > a.hi) continue;
                const auto expected =
                    std::min<Wide>((Wide{hz} - a.lo) * a.columns / span, a.columns - 1);
                ASSERT_EQ(axis.column_of(hz), static_cast<int>(expected))
                    << hz << " on " << a.lo << ".." << a.hi << " in " << a.columns;
            }
        }
    }
}

TEST(FrequencyAxis, DegenerateSpansAndSizesStillWork) {
    const FrequencyAxis empty(7'000'000, 7'000'000, 0);
    EXPECT_EQ(empty.columns(), 1);
    EXPECT_LT(empty.lo_hz(), empty.hi_hz());
    EXPECT_EQ(empty.column_of(7'000'000), 0);
    const FrequencyAxis reversed(7'300'000, 7'000'000, 10);
    EXPECT_LT(reversed.lo_hz(), reversed.hi_hz());
    // The far ends of the 64-bit range neither overflow nor crash.
    const FrequencyAxis huge(INT64_MIN, INT64_MAX, 600);
    EXPECT_EQ(huge.column_of(INT64_MIN), 0);
    EXPECT_EQ(huge.column_of(INT64_MAX), 599);
    EXPECT_FALSE(frequency_ticks(huge, 8).hz.empty());
    const FrequencyAxis top(INT64_MAX, INT64_MAX, 5);
    EXPECT_EQ(top.column_of(INT64_MAX), 4);
}

TEST(ActivityBins, OneValuePerColumnTheStrongestReading) {
    const FrequencyAxis axis(7'000'000, 7'010'000, 10);
    const struct {
        const char* name;
        std::vector<ActivityReading> readings;
        std::vector<std::int16_t> bins;
    } cases[] = {
        {"no reading", {}, std::vector<std::int16_t>(10, NO_READING)},
        {"one reading", {reading(7'004'500, 90)}, {-1, -1, -1, -1, 90, -1, -1, -1, -1, -1}},
        {"strongest of a column wins",
         {reading(7'000'100, 20), reading(7'000'600, 130), reading(7'000'900, 40)},
         {130, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"outside the span is left out",
         {reading(6'999'000, 200), reading(7'010'001, 200), reading(7'010'000, 33)},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, 33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bin_strongest(c.readings, axis), c.bins);
    }

    const std::vector<ActivityReading> column = {reading(7'003'100, 50), reading(7'003'200, 80),
                                                 reading(7'003'300, 80), reading(7'005'000, 99)};
    const ActivityReading* best = strongest_in_column(column, axis, 3);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->hz, 7'003'300);  // of equals, the later one
    EXPECT_EQ(strongest_in_column(column, axis, 4), nullptr);
}

TEST(ActivityBins, AScanReadingCoversItsStep) {
    // 2 kHz steps on 1 kHz columns: a reading covers the columns from a kilohertz below it
    // to just under a kilohertz above, so a sweep draws as bars side by side, no gaps.
    const FrequencyAxis axis(7'000'000, 7'010'000, 10);
    const struct {
        std::int64_t hz, width;
        int first, last;
    } cases[] = {
        {7'004'000, 2000, 3, 4},    {7'004'500, 2000, 3, 5},
        {7'004'000, 0, 4, 4},        // a single point: its own column
        {7'000'000, 2000, 0, 0},     // half outside at the low end
        {7'010'000, 2000, 9, 9},     // and at the high end
        {6'999'500, 2000, 0, 0},     // outside, but reaching in
        {6'998'000, 2000, 0, -1},    // wholly outside: nothing
        {7'005'000, 100'000, 0, 9},  // a wide step covers everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " width " + std::to_string(c.width));
        const ColumnSpan span = column_span(axis, c.hz, c.width);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
    const std::vector<ActivityReading> sweep = {reading(7'002'000, 20), reading(7'004'000, 90),
                                                reading(7'006'000, 20)};
    EXPECT_EQ(bin_strongest(sweep, axis, 2000),
              (std::vector<std::int16_t>{-1, 20, 20, 90, 90, 20, 20, -1, -1, -1}));
    EXPECT_EQ(strongest_in_column(sweep, axis, 3, 2000)->hz, 7'004'000);
}

TEST(ActivityBins, ATinyStepOverAWideRangeFoldsIntoThePlotsColumns) {
    // 1 Hz steps over 50 MHz: far more readings than pixels, one value per column.
    const FrequencyAxis axis(1'800'000, 51'800'000, 600);
    std::vector<ActivityReading> readings;
    for (std::int64_t hz = 1'800'000; hz < 1'800'000 + 250'000; ++hz)
        readings.push_back(reading(hz, hz == 1'900'000 ? 180 : 20));
    readings.push_back(reading(51'800'000, 60));
    const auto bins = bin_strongest(readings, axis);
    ASSERT_EQ(bins.size(), 600u);
    EXPECT_EQ(bins[1], 180);  // 1.9 MHz lies in the second 83.3 kHz column
    EXPECT_EQ(bins[0], 20);
    EXPECT_EQ(bins[3], NO_READING);
    EXPECT_EQ(bins[599], 60);
}

TEST(FrequencyAxis, TicksAreRoundAndLabelledToTheirSpacing) {
    const struct {
        std::int64_t lo, hi;
        int max_ticks;
        std::int64_t spacing;
        std::vector<std::string> labels;
    } cases[] = {
        {7'000'000,
         7'300'000,
         8,
         50'000,
         {"7.000", "7.050", "7.100", "7.150", "7.200", "7.250", "7.300"}},
        {1'800'000, 51'800'000, 8, 10'000'000, {"10.000", "20.000", "30.000", "40.000", "50.000"}},
        {18'068'000, 18'168'000, 6, 20'000, {"18.080", "18.100", "18.120", "18.140", "18.160"}},
        {7'074'000, 7'074'900, 4, 500, {"7.0740", "7.0745"}},
        {7'000'000, 7'000'003, 8, 1, {"7.000000", "7.000001", "7.000002", "7.000003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        const auto ticks = frequency_ticks(FrequencyAxis(c.lo, c.hi, 500), c.max_ticks);
        EXPECT_EQ(ticks.spacing_hz, c.spacing);
        std::vector<std::string> labels;
        for (const auto hz : ticks.hz) labels.push_back(tick_label(hz, ticks.spacing_hz));
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(ActivityColour, GrowsBrighterWithTheSignal) {
    // The legend reads as a scale only if a stronger reading never looks weaker.
    auto luminance = [](std::uint32_t rgb) {
        return 0.2126 * ((rgb >> 16) & 0xff) + 0.7152 * ((rgb >> 8) & 0xff) + 0.0722 * (rgb & 0xff);
    };
    for (int raw = 1; raw <= 255; ++raw)
        EXPECT_GE(luminance(activity_colour(raw)) + 0.5, luminance(activity_colour(raw - 1)))
            << raw;
    EXPECT_LT(luminance(activity_colour(18)), 60.0) << "the noise floor stays dark";
    EXPECT_GT(luminance(activity_colour(255)), 230.0);
    EXPECT_EQ(activity_colour(-10), activity_colour(0));
    EXPECT_EQ(activity_colour(999), activity_colour(255));
}

}  // namespace
}  // namespace tidewell
