// Hamlib's names and units for what the radio reports: every mode maps both ways, VFO
// names resolve against the radio, and the meters convert on the marks the window shows.
#include <gtest/gtest.h>

#include <bit>

#include "radio/radio_tables.h"
#include "share/hamlib_names.h"
#include "share/meter_scales.h"

namespace tidewell::testing {
namespace {

TEST(HamlibNames, EveryModeOfTheRadioMapsBothWays) {
    for (const ModeCode& m : MODE_TO_CODE) {
        const auto hamlib = hamlib_mode_name(m.name);
        ASSERT_TRUE(hamlib) << m.name;
        EXPECT_EQ(radio_mode_for_hamlib(*hamlib), m.name);
    }
    EXPECT_EQ(std::popcount(hamlib_mode_mask()), static_cast<int>(MODE_COUNT));
    EXPECT_EQ(radio_mode_for_hamlib("pktusb"), "DATA-U");
    EXPECT_EQ(radio_mode_for_hamlib("CW"), "CW-U");
    EXPECT_EQ(radio_mode_for_hamlib("RTTY"), "RTTY-L");
    EXPECT_FALSE(radio_mode_for_hamlib("WFM"));
    EXPECT_FALSE(hamlib_mode_name("Unknown(G)"));
}

TEST(HamlibNames, VfoNamesResolveAgainstTheRadio) {
    RadioView radio;
    radio.active = 'B';
    radio.split = true;
    struct Case {
        const char* name;
        char vfo;
    };
    const Case cases[] = {{"VFOA", 'A'}, {"vfob", 'B'}, {"Main", 'A'},   {"Sub", 'B'},
                          {"currVFO", 'B'}, {"RX", 'B'}, {"TX", 'A'}};
    for (const Case& c : cases) EXPECT_EQ(resolve_vfo_name(c.name, radio), c.vfo) << c.name;
    radio.split = false;
    EXPECT_EQ(resolve_vfo_name("TX", radio), 'B') << "without split the active VFO transmits";
    EXPECT_FALSE(resolve_vfo_name("VFOC", radio));
    EXPECT_FALSE(resolve_vfo_name("", radio));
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
