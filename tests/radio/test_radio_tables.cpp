// Band classification and the hertz <-> MHz text conversions that every panel relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "radio/errors.h"
#include "radio/mode_traits.h"
#include "radio/radio_tables.h"

namespace tidewell::testing {
namespace {

// Checks band lookup, the band and mode tables and the conversions between hertz and MHz text
// against values written out here, so that a changed table entry fails under its own name. The
// three band tables run in parallel: one index must mean the same band in each. The mode names in
// MODE_TO_CODE are the keys for filter widths and quick modes. Frequencies are 64-bit whole hertz,
// and text written by hz_to_mhz_string must read back to the same number.
TEST(InferBand, LowerBoundIncludedUpperBoundExcluded) {
    const struct {
        std::int64_t hz;
        std::string band;
    } cases[] = {
        {1'799'999, "GEN"},  {1'800'000, "160m"},    {1'999'999, "160m"}, {2'000'000, "GEN"},
        {3'500'000, "80m"},  {4'050'000, "80m"},  // past the scan end
        {4'100'000, "GEN"},  {5'357'000, "60m"},     {7'399'999, "40m"},  {10'000'000, "30m"},
        {14'400'000, "GEN"}, {18'199'999, "17m"},    {21'499'999, "15m"}, {24'800'000, "12m"},
        {29'999'999, "10m"}, {30'000'000, "GEN"},    {50'000'000, "6m"},  {53'999'999, "6m"},
        {54'000'000, "GEN"}, {1'000'000'000, "GEN"}, {0, "GEN"},          {-7'200'000, "GEN"},
    };
    // Whatever lies in no band is "GEN", zero and negative values included; there is no error
    // result.
    for (const auto& c : cases) EXPECT_EQ(infer_band(c.hz), c.band) << c.hz << " Hz";
}

// The three band tables row by row, in the order every band list follows: the codes go
// to the radio, the defaults tune it, the ranges fill the scanner.
TEST(BandTables, EveryBandHasItsCodeDefaultsAndScanRange) {
    const struct {
        const char* name;
        const char* code;
        std::int64_t hz;
        const char* mode;
        const char* scan_from;
        const char* scan_to;
    } rows[] = {
        {"160m", "00", 1'900'000, "LSB", "1.800000", "2.000000"},
        {"80m", "01", 3'800'000, "LSB", "3.500000", "4.000000"},
        {"60m", "02", 5'357'000, "USB", "5.330000", "5.405000"},
        {"40m", "03", 7'200'000, "LSB", "7.000000", "7.300000"},
        {"30m", "04", 10'120'000, "DATA-U", "10.100000", "10.150000"},
        {"20m", "05", 14'230'000, "USB", "14.000000", "14.350000"},
        {"17m", "06", 18'130'000, "USB", "18.068000", "18.168000"},
        {"15m", "07", 21'300'000, "USB", "21.000000", "21.450000"},
        {"12m", "08", 24'950'000, "USB", "24.890000", "24.990000"},
        {"10m", "09", 28'400'000, "USB", "28.000000", "29.700000"},
        {"6m", "10", 50'200'000, "USB", "50.000000", "54.000000"},
        {"GEN", "11", 14'230'000, "USB", "14.000000", "14.350000"},
    };
    // Stops the test before the loop could index past the end of rows.
    ASSERT_EQ(std::size(rows), BANDS.size());
    // The GEN row repeats the frequency, mode and scan range of 20m; only its name and code are
    // its own.
    for (std::size_t i = 0; i < BANDS.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(BANDS[i].name, r.name);
        EXPECT_EQ(BANDS[i].cat_code, r.code);
        EXPECT_EQ(BANDS[i].default_hz, r.hz);
        EXPECT_EQ(BAND_DEFAULTS[i].name, r.name);
        EXPECT_EQ(BAND_DEFAULTS[i].mode, r.mode);
        EXPECT_EQ(BAND_DEFAULTS[i].hz, r.hz);
        EXPECT_EQ(BAND_SCAN_RANGES[i].name, r.name);
        EXPECT_EQ(BAND_SCAN_RANGES[i].from_mhz, r.scan_from);
        EXPECT_EQ(BAND_SCAN_RANGES[i].to_mhz, r.scan_to);
    }
}

TEST(InferBand, EveryBandDefaultLiesInItsOwnBandExceptGen) {
    for (const auto& band : BANDS) {
        // GEN has no range of its own to fall in: its default of 14,230,000 Hz lies inside 20m,
        // and that is what infer_band answers.
        const std::string expected = band.name == "GEN" ? "20m" : std::string(band.name);
        EXPECT_EQ(infer_band(band.default_hz), expected) << band.name;
        // Fatal on purpose, since the next line dereferences the pointer.
        ASSERT_NE(find_band_default(band.name), nullptr);
        EXPECT_EQ(find_band_default(band.name)->hz, band.default_hz) << band.name;
    }
}

TEST(ModeTables, CodeToModeIsTheExactInverse) {
    // Looking up both ways for each row also catches duplicates: if two modes shared a code,
    // code_to_mode could return only one name and the other row would fail.
    for (const auto& row : MODE_TO_CODE) {
        EXPECT_EQ(mode_to_code(row.name), row.code);
        EXPECT_EQ(code_to_mode(row.code), row.name);
    }
    EXPECT_FALSE(code_to_mode('0').has_value());
    EXPECT_FALSE(mode_to_code("SSB").has_value());
}

// The other mode tables name modes by the mode table's names; a misspelt or missing one
// would leave a mode without filter widths or a quick button that the radio refuses.
TEST(ModeTables, EveryModeHasWidthsAndEveryQuickModeIsAMode) {
    for (const auto& row : MODE_TO_CODE) EXPECT_FALSE(filter_widths(row.name).empty()) << row.name;
    // An unknown mode gives an empty list, so emptiness is the sign of a missing entry that the
    // loop above looks for.
    EXPECT_TRUE(filter_widths("Unknown(G)").empty());
    for (const QuickMode& quick : QUICK_MODES) {
        EXPECT_TRUE(mode_to_code(quick.upper).has_value()) << quick.upper;
        EXPECT_TRUE(mode_to_code(quick.lower).has_value()) << quick.lower;
        EXPECT_EQ(sideband_of(quick.upper), 'U') << quick.upper;
        EXPECT_EQ(sideband_of(quick.lower), 'L') << quick.lower;
    }
    // Modes with no sideband in their name, and unknown ones, count as upper.
    EXPECT_EQ(sideband_of("AM"), 'U');
    EXPECT_EQ(sideband_of("Unknown(G)"), 'U');
}

TEST(MhzStringToHz, ReadsDecimalTextAndRoundsHalvesToEven) {
    const struct {
        std::string text;
        std::int64_t hz;
    } cases[] = {
        {"7.200000", 7'200'000},
        {"  14.074 \t", 14'074'000},
        {"1,296.5", 1'296'500'000},  // commas are thousands separators
        {"7,2", 72'000'000},         // so a decimal comma makes a far larger frequency
        {"+7.1", 7'100'000},
        {"-0.0015", -1'500},
        {"7.2e0", 7'200'000},
        {"1.4E1", 14'000'000},
        {".5", 500'000},
        {"3.", 3'000'000},
        // Double arithmetic: 7.2000005 * 1e6 is exactly 7200000.5, which goes to even.
        {"7.2000005", 7'200'000},
        {"7.2000015", 7'200'002},
        {"0.0000025", 2},
        {"1e-400", 0},  // underflows to zero: still a number
        {"10000", 10'000'000'000},
    };
    for (const auto& c : cases) EXPECT_EQ(mhz_string_to_hz(c.text), c.hz) << c.text;
}

TEST(MhzStringToHz, RejectsEmptyAndNonNumericText) {
    // A lone comma counts as blank, because commas and outer white space are gone before the text
    // is tested for emptiness.
    for (const char* blank : {"", "   ", "\t\r\n", ",", " , "}) {
        try {
            mhz_string_to_hz(blank);
            // Reached only when nothing was thrown; it records the failure and lets the loop try
            // the remaining texts.
            ADD_FAILURE() << "accepted '" << blank << "'";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), "Frequency is empty.");
        }
    }
    // Several of these are numbers to C's strtod: "inf", "nan" and "0x1p3" must still be refused.
    // "1e400" is too large for a double and is an error, unlike "1e-400", which reads as zero.
    // Space inside the text is not dropped as a comma is, so "7 2" fails.
    for (const char* bad : {"abc", "inf", "-inf", "nan", "0x1p3", "7.2.1", "1e", "+-1", "7 2",
                            "1e400", "1_000", "7.2MHz", "."}) {
        EXPECT_THROW(mhz_string_to_hz(bad), InvalidValueError) << bad;
    }
}

// The row for -500 guards the sign: the whole megahertz are 0 there, so a sign taken from that
// part alone would be lost and the text would read "0.000500".
TEST(HzToMhzString, WritesSixDecimalsAndRoundTrips) {
    const struct {
        std::int64_t hz;
        std::string text;
    } cases[] = {
        {7'200'000, "7.200000"},
        {14'074'123, "14.074123"},
        {0, "0.000000"},
        {1, "0.000001"},
        {-500, "-0.000500"},
        {-7'200'000, "-7.200000"},
        {1'296'500'000, "1296.500000"},
        {10'000'000'000, "10000.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hz_to_mhz_string(c.hz), c.text);
        EXPECT_EQ(mhz_string_to_hz(c.text), c.hz) << c.text;
    }
}

TEST(Clamp, LimitsToTheRangeAndLowWinsWhenBoundsCross) {
    EXPECT_EQ(clamp(5, 0, 10), 5);
    EXPECT_EQ(clamp(-3, 0, 10), 0);
    EXPECT_EQ(clamp(42, 0, 10), 10);
    // With crossed bounds the low one is returned whatever the value, a case that std::clamp
    // leaves undefined.
    EXPECT_EQ(clamp(5, 10, 0), 10);
    EXPECT_EQ(clamp(-5, 10, 0), 10);
    EXPECT_DOUBLE_EQ(clamp(0.75, 0.0, 0.5), 0.5);
    // The literals are plain int; naming the type picks the 64-bit form that frequencies use.
    EXPECT_EQ(clamp<std::int64_t>(60'000'000, 30'000, 56'000'000), 56'000'000);
}

}  // namespace
}  // namespace tidewell::testing
