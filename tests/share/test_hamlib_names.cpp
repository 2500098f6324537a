// Hamlib's names and units for what the radio reports: every mode maps both ways, VFO
// names resolve against the radio.
#include <gtest/gtest.h>

#include <bit>

#include "radio/radio_tables.h"
#include "share/hamlib_names.h"

namespace tidewell::testing {
namespace {

// The loop starts from the radio's own table, so a mode added there without a Hamlib name stops at
// the ASSERT, and two modes sharing one name fail on the way back.
TEST(HamlibNames, EveryModeOfTheRadioMapsBothWays) {
    for (const ModeCode& m : MODE_TO_CODE) {
        const auto hamlib = hamlib_mode_name(m.name);
        ASSERT_TRUE(hamlib) << m.name;
        EXPECT_EQ(radio_mode_for_hamlib(*hamlib), m.name);
    }
    // Two modes sharing a bit would leave the count below MODE_COUNT.
    EXPECT_EQ(std::popcount(hamlib_mode_mask()), static_cast<int>(MODE_COUNT));
    // The lookup ignores case, and the plain names pick one side: CW gives CW-U, RTTY gives
    // RTTY-L.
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
    // With B active and split on, currVFO and RX mean B and TX means the other VFO, A; VFOA and
    // Main stay A whichever is active.
    const Case cases[] = {{"VFOA", 'A'}, {"vfob", 'B'}, {"Main", 'A'},   {"Sub", 'B'},
                          {"currVFO", 'B'}, {"RX", 'B'}, {"TX", 'A'}};
    for (const Case& c : cases) EXPECT_EQ(resolve_vfo_name(c.name, radio), c.vfo) << c.name;
    radio.split = false;
    EXPECT_EQ(resolve_vfo_name("TX", radio), 'B') << "without split the active VFO transmits";
    EXPECT_FALSE(resolve_vfo_name("VFOC", radio));
    EXPECT_FALSE(resolve_vfo_name("", radio));
}

}  // namespace
}  // namespace tidewell::testing
