// The readout's digits as tuning steps, typed frequencies and the radio's range.
#include <gtest/gtest.h>

#include "radio/frequency_steps.h"

namespace tidewell {
namespace {

// Checks with fixed tables how a digit of the shown frequency maps to a tuning step and back, how
// steps are named and applied, where the radio's range ends and how typed text becomes hertz. A
// step is given by its exponent: 3 means 10^3 Hz, or 1 kHz. Input without a meaning gives an empty
// optional rather than a substitute number.
TEST(FrequencySteps, EachShownDigitStandsForItsStep) {
    const struct {
        const char* shown;
        std::size_t index;
        std::optional<int> exponent;
    } cases[] = {
        {"14.074000", 0, 7}, {"14.074000", 1, 6}, {"14.074000", 2, std::nullopt},
        {"14.074000", 3, 5}, {"14.074000", 8, 0}, {"7.200000", 0, 6},
        // Only the steps up to 10 MHz, and only the readout's own form.
        {"114.074000", 0, std::nullopt}, {"-7.200000", 0, std::nullopt},
        {"-7.200000", 1, std::nullopt}, {"-", 0, std::nullopt}, {"7200", 0, std::nullopt},
        {"14.074000", 9, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " at " + std::to_string(c.index));
        EXPECT_EQ(digit_exponent(c.shown, c.index), c.exponent);
        // The way back exists only for a real digit; the point, a sign or an index past the end
        // has no exponent to look up.
        if (c.exponent) {
            EXPECT_EQ(digit_index(c.shown, *c.exponent), c.index);
        }
    }
    EXPECT_EQ(digit_index("7.200000", 7), std::nullopt) << "no tens of megahertz below 10 MHz";
}

TEST(FrequencySteps, StepsAndTheirNames) {
    EXPECT_EQ(step_hz(0), 1);
    EXPECT_EQ(step_hz(4), 10'000);
    EXPECT_EQ(step_hz(7), 10'000'000);
    EXPECT_EQ(step_hz(9), 10'000'000) << "never beyond the largest step";
    EXPECT_EQ(step_name(0), "1 Hz");
    EXPECT_EQ(step_name(5), "100 kHz");
    EXPECT_EQ(step_name(7), "10 MHz");
    // The count is signed and multiplies the step: 7,200,000 - 5 * 1,000 = 7,195,000.
    EXPECT_EQ(stepped_frequency(7'200'000, 3, -5), 7'195'000);
    EXPECT_EQ(stepped_frequency(7'200'000, 7, 2), 27'200'000);
}

TEST(FrequencySteps, TheRadiosRangeHasBothEndsInside) {
    EXPECT_TRUE(in_radio_range(30'000));
    EXPECT_TRUE(in_radio_range(75'000'000));
    EXPECT_FALSE(in_radio_range(29'999));
    EXPECT_FALSE(in_radio_range(75'000'001));
    EXPECT_EQ(out_of_range_text(80'000'000),
              "Frequency out of range: 80.000000 MHz is outside the radio's 0.030000 to "
              "75.000000 MHz; nothing was sent.");
}

// A comma is a decimal point here, so "14,074" is 14.074 MHz, whereas mhz_string_to_hz drops
// commas as thousands separators.
TEST(FrequencySteps, TypedFrequenciesAreMegahertz) {
    const struct {
        const char* typed;
        std::optional<std::int64_t> hz;
    } cases[] = {
        {"14.074", 14'074'000}, {"7", 7'000'000},       {".5", 500'000},
        {"14,074", 14'074'000}, {"7.000001", 7'000'001}, {"70.", 70'000'000},
        {"", std::nullopt},     {".", std::nullopt},     {"1.2.3", std::nullopt},
        {"7.0000001", std::nullopt},  // below a hertz
        {"14.07a", std::nullopt}, {"-7", std::nullopt}, {"1234567", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(typed_frequency(c.typed), c.hz);
    }
}

}  // namespace
}  // namespace tidewell
