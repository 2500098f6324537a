// The meter scales every reader of a raw meter reading shares: the S-meter's marks, the
// TX rows' percentages and the units sharing clients are given.
#include <gtest/gtest.h>

#include "radio/meter_scales.h"

namespace tidewell::testing {
namespace {

TEST(MeterScales, SMeterMarksFallOnTheRawScale) {
    // S1 to S9 are n x 124 / 9 rounded; every 10 dB above S9 adds 19.
    const int s_units[] = {0, 14, 28, 41, 55, 69, 83, 96, 110, 124};
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(s_unit_raw(n), s_units[n]) << "S" << n;
    const struct {
        int db;
        int raw;
    } over[] = {{10, 143}, {20, 162}, {40, 200}, {60, 238}};
    for (const auto& c : over) EXPECT_EQ(s9_plus_db_raw(c.db), c.raw) << "+" << c.db;
}

TEST(MeterScales, SUnitsAreContinuousAcrossS9) {
    const struct {
        int raw;
        double s;
    } cases[] = {{-5, 0.0}, {0, 0.0}, {62, 4.5}, {124, 9.0}, {143, 9.0 + 10.0 / 6.0}, {300, 9.0 + 1310.0 / 114.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(s_units_from_raw(c.raw), c.s) << c.raw;
}

TEST(MeterScales, PercentRoundsHalvesToEvenAndCapsAt100) {
    const struct {
        int shown;
        int maximum;
        int pct;
    } cases[] = {
        {0, 170, 0},     {150, 170, 88}, {170, 170, 100}, {1, 170, 1},  // 0.588 → 1
        {1, 40, 2},      {3, 40, 8},     {5, 40, 12},     {7, 40, 18},  // 2.5, 7.5, 12.5, 17.5
        {40, 40, 100},   {255, 300, 85}, {300, 300, 100}, {2, 300, 1},  // 0.67 → 1
        {400, 300, 100}, {-3, 40, 0},     {5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meter_percent(c.shown, c.maximum), c.pct) << c.shown << "/" << c.maximum;
    }
}

TEST(MeterScales, StrengthIsDecibelsFromS9) {
    struct Case {
        int raw;
        int db;
    };
    // Raw 62 is S4.5 exactly: -27 dB. Above S9, 19 raw units per 10 dB.
    const Case cases[] = {{-5, -54}, {0, -54}, {62, -27}, {124, 0}, {143, 10}, {162, 20}, {255, 69}, {300, 69}};
    for (const Case& c : cases) EXPECT_EQ(strength_db(c.raw), c.db) << c.raw;
    EXPECT_EQ(smeter_percent(0), 0);
    EXPECT_EQ(smeter_percent(124), 54);
    EXPECT_EQ(smeter_percent(255), 100);
}

TEST(MeterScales, SwrFollowsThePanelsMarksAndPowerIsWatts) {
    struct Case {
        int raw;
        double swr;
    };
    const Case cases[] = {{0, 1.0}, {15, 1.5}, {30, 2.0}, {55, 3.0}, {80, 4.0}, {-3, 1.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(swr_ratio(c.raw), c.swr) << c.raw;
    EXPECT_EQ(power_watts(0), 0);
    EXPECT_EQ(power_watts(85), 50);
    EXPECT_EQ(power_watts(170), 100);
    EXPECT_EQ(power_watts(255), 100);
    EXPECT_DOUBLE_EQ(alc_fraction(10), 0.25);
    EXPECT_DOUBLE_EQ(alc_fraction(99), 1.0);
}

}  // namespace
}  // namespace tidewell::testing
