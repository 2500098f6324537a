// The S-unit labels across the whole raw scale, and the geometry of the bar and its scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meters/s_meter_scale.h"

namespace tidewell::testing {
namespace {

struct LabelRange {
    int first;
    int last;
    const char* label;
};

// Every raw value falls in exactly one range; the edges are where a fault would show.
const LabelRange SCALE[] = {
    {0, 0, "S0"},          {1, 20, "S1"},         {21, 34, "S2"},        {35, 48, "S3"},
    {49, 62, "S4"},        {63, 75, "S5"},        {76, 89, "S6"},        {90, 103, "S7"},
    {104, 117, "S8"},      {118, 124, "S9"},      {125, 161, "S9+10dB"}, {162, 180, "S9+20dB"},
    {181, 199, "S9+30dB"}, {200, 218, "S9+40dB"}, {219, 237, "S9+50dB"}, {238, 255, "S9+60dB"},
};

TEST(SLabelFromRaw, EveryRawValueFollowsTheScale) {
    int expected_next = 0;
    for (const LabelRange& range : SCALE) {
        ASSERT_EQ(range.first, expected_next) << "ranges must tile 0..255";
        for (int raw = range.first; raw <= range.last; ++raw) {
            EXPECT_EQ(_s_label_from_raw(raw), range.label) << "raw " << raw;
        }
        expected_next = range.last + 1;
    }
    EXPECT_EQ(expected_next, 256);
}

TEST(SLabelFromRaw, HalvesGoToTheEvenUnit) {
    // 62 is the one reading below S9 that computes to an exact half (4.5): S4, not S5.
    EXPECT_EQ(_s_label_from_raw(62), "S4");
    EXPECT_EQ(_s_label_from_raw(61), "S4");
    EXPECT_EQ(_s_label_from_raw(63), "S5");
}

TEST(SLabelFromRaw, OutOfRangeReadingsAreLimited) {
    const struct {
        long long raw;
        const char* label;
    } cases[] = {
        {-1, "S0"}, {-100000, "S0"}, {256, "S9+60dB"}, {999, "S9+60dB"}, {1LL << 40, "S9+60dB"}};
    for (const auto& c : cases) EXPECT_EQ(_s_label_from_raw(c.raw), c.label) << c.raw;
}

TEST(SmBarWidths, GreenUpToS9ThenRed) {
    const struct {
        long long raw;
        int width;
        int green;
        int red;
    } cases[] = {
        {0, 255, 0, 0},
        {1, 255, 1, 0},
        {124, 255, 124, 0},
        {125, 255, 124, 1},
        {200, 255, 124, 76},
        {255, 255, 124, 131},
        {300, 255, 124, 131},
        {-5, 255, 0, 0},
        // Rounded down to whole pixels, each part on its own.
        {124, 510, 248, 0},
        {200, 100, 48, 29},
        {255, 100, 48, 51},
        // A canvas not laid out yet counts as one pixel wide.
        {255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const SmBarWidths widths = sm_bar_widths(c.raw, c.width);
        EXPECT_EQ(widths.green, c.green) << "raw " << c.raw << " width " << c.width;
        EXPECT_EQ(widths.red, c.red) << "raw " << c.raw << " width " << c.width;
    }
}

TEST(SmTicks, NineSUnitsThenSixDecibelSteps) {
    const std::vector<SmTick> ticks = sm_ticks(255);
    const std::vector<int> xs = {13,  27,  41,  55,  68,  82,  96, 110,
                                 124, 143, 162, 181, 200, 219, 238};
    const std::vector<std::string> texts = {"S1", "S2",  "S3",  "S4",  "S5",  "S6",  "S7", "S8",
                                            "S9", "+10", "+20", "+30", "+40", "+50", "+60"};
    ASSERT_EQ(ticks.size(), xs.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].x, xs[i]) << i;
        EXPECT_EQ(ticks[i].text, texts[i]) << i;
        EXPECT_EQ(ticks[i].above_s9, i >= 9) << i;
    }
}

TEST(SmTicks, ScaleWithTheCanvasAndMatchTheBar) {
    // A tick sits exactly where the bar ends for the reading it names.
    for (int width : {1, 97, 300, 1024}) {
        const std::vector<SmTick> ticks = sm_ticks(width);
        EXPECT_EQ(ticks[8].x, sm_bar_widths(124, width).green) << width;  // S9
        EXPECT_EQ(ticks.back().x, static_cast<long long>(width) * 238 / 255) << width;
    }
}

}  // namespace
}  // namespace tidewell::testing
