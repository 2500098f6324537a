/*
 * Holds the band and mode tables and the conversions between hertz and MHz text. Look-ups scan a
 * table from the top and return the first match, as a pointer or view into constant data that
 * stays valid for the whole run. Text becomes hertz in stages: trim, drop commas, check
 * characters, parse, round, check the limit, and only then convert to an integer. The radio's own
 * range is not checked here.
 */
#include "radio/radio_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "radio/errors.h"

namespace tidewell {

// GEN has a code of its own but shares the 20m default frequency.
const std::array<Band, BAND_COUNT> BANDS = {{
    {"160m", "00", 1'900'000},
    {"80m", "01", 3'800'000},
    {"60m", "02", 5'357'000},
    {"40m", "03", 7'200'000},
    {"30m", "04", 10'120'000},
    {"20m", "05", 14'230'000},
    {"17m", "06", 18'130'000},
    {"15m", "07", 21'300'000},
    {"12m", "08", 24'950'000},
    {"10m", "09", 28'400'000},
    {"6m", "10", 50'200'000},
    {"GEN", "11", 14'230'000},
}};

// The frequencies repeat those of BANDS, so a changed default has to be changed in both tables.
const std::array<BandDefault, BAND_COUNT> BAND_DEFAULTS = {{
    {"160m", "LSB", 1'900'000},
    {"80m", "LSB", 3'800'000},
    {"60m", "USB", 5'357'000},
    {"40m", "LSB", 7'200'000},
    {"30m", "DATA-U", 10'120'000},
    {"20m", "USB", 14'230'000},
    {"17m", "USB", 18'130'000},
    {"15m", "USB", 21'300'000},
    {"12m", "USB", 24'950'000},
    {"10m", "USB", 28'400'000},
    {"6m", "USB", 50'200'000},
    {"GEN", "USB", 14'230'000},
}};

// GEN scans the same range as 20m.
const std::array<BandScanRange, BAND_COUNT> BAND_SCAN_RANGES = {{
    {"160m", "1.800000", "2.000000"},
    {"80m", "3.500000", "4.000000"},
    {"60m", "5.330000", "5.405000"},
    {"40m", "7.000000", "7.300000"},
    {"30m", "10.100000", "10.150000"},
    {"20m", "14.000000", "14.350000"},
    {"17m", "18.068000", "18.168000"},
    {"15m", "21.000000", "21.450000"},
    {"12m", "24.890000", "24.990000"},
    {"10m", "28.000000", "29.700000"},
    {"6m", "50.000000", "54.000000"},
    {"GEN", "14.000000", "14.350000"},
}};

// Both look-up directions read this one table, so names and codes must each stay unique; a
// repeated code would make code_to_mode return the earlier row.
const std::array<ModeCode, MODE_COUNT> MODE_TO_CODE = {{
    {"LSB", '1'},
    {"USB", '2'},
    {"CW-U", '3'},
    {"FM", '4'},
    {"AM", '5'},
    {"RTTY-L", '6'},
    {"CW-L", '7'},
    {"DATA-L", '8'},
    {"RTTY-U", '9'},
    {"DATA-FM", 'A'},
    {"FM-N", 'B'},
    {"DATA-U", 'C'},
    {"AM-N", 'D'},
    {"PSK", 'E'},
    {"DATA-FM-N", 'F'},
}};

namespace {

// The return type is a pointer to a const row of whichever table is passed, so one search serves
// all tables whose rows have a name.
template <typename Table>
auto find_by_name(const Table& table, std::string_view name) -> decltype(&table[0]) {
    for (const auto& row : table) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// With the upper end excluded, 7'399'999 Hz is still 40m and 7'400'000 Hz is not.
struct BandRange {
    std::string_view name;
    std::int64_t from_hz;  // included
    std::int64_t to_hz;    // excluded
};

// Wider than the scan ranges for most bands, so a frequency just past a scan end
// still shows the band it belongs to.
constexpr std::array<BandRange, 11> BAND_RANGES = {{
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'100'000},
    {"60m", 5'000'000, 5'500'000},
    {"40m", 7'000'000, 7'400'000},
    {"30m", 10'000'000, 10'200'000},
    {"20m", 14'000'000, 14'400'000},
    {"17m", 18'000'000, 18'200'000},
    {"15m", 21'000'000, 21'500'000},
    {"12m", 24'800'000, 25'000'000},
    {"10m", 28'000'000, 30'000'000},
    {"6m", 50'000'000, 54'000'000},
}};

// Works without the locale and accepts negative char values, which std::isspace does not; the
// control characters 0x1c to 0x1f count as blanks too.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           (c >= 0x1c && c <= 0x1f);
}

}  // namespace

const Band* find_band(std::string_view name) { return find_by_name(BANDS, name); }
const BandDefault* find_band_default(std::string_view name) {
    return find_by_name(BAND_DEFAULTS, name);
}
const BandScanRange* find_band_scan_range(std::string_view name) {
    return find_by_name(BAND_SCAN_RANGES, name);
}

std::optional<char> mode_to_code(std::string_view mode_name) {
    const ModeCode* row = find_by_name(MODE_TO_CODE, mode_name);
    if (!row) return std::nullopt;
    return row->code;
}

std::optional<std::string_view> code_to_mode(char code) {
    for (const auto& row : MODE_TO_CODE) {
        if (row.code == code) return row.name;
    }
    return std::nullopt;
}

std::string hz_to_mhz_string(std::int64_t hz) {
    // Whole hertz are written exactly by integer arithmetic, which a double division
    // would also do for any frequency a radio can hold; integers keep it obvious.
    const bool negative = hz < 0;
    // Negating in unsigned arithmetic is defined even for the lowest int64 value, which has no
    // positive counterpart.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(hz) : static_cast<std::uint64_t>(hz);
    char buf[48];
    // The remainder is padded to six digits, so 50'000 Hz gives "0.050000" rather than "0.50000".
    std::snprintf(buf, sizeof buf, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1'000'000),
                  static_cast<unsigned long long>(magnitude % 1'000'000));
    return buf;
}

std::int64_t mhz_string_to_hz(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    std::string cleaned;
    cleaned.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        // Commas are grouping marks, never decimal points: "1,000.5" is read as 1000.5.
        if (text[i] != ',') cleaned.push_back(text[i]);
    }
    if (cleaned.empty()) throw InvalidValueError("Frequency is empty.");

    const std::string not_a_number = "Not a frequency in MHz: " + quoted_reply(cleaned);
    // strtod accepts "inf", "nan" and hex floats; a frequency is plain decimal text.
    for (char c : cleaned) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' ||
                             c == 'e' || c == 'E';
        if (!allowed) throw InvalidValueError(not_a_number);
    }
    // Overflow shows as infinity; an underflow (ERANGE with a tiny result) is still a
    // number, and rounds to 0 Hz below.
    char* parse_end = nullptr;
    // strtod follows the C locale's decimal point; under one that uses a comma, "14.074" would
    // stop at the point and be refused.
    const double mhz = std::strtod(cleaned.c_str(), &parse_end);
    // The parse must reach the end of the text, which refuses "1.2.3", "5-" and a lone ".".
    if (parse_end != cleaned.c_str() + cleaned.size() || !std::isfinite(mhz)) {
        throw InvalidValueError(not_a_number);
    }
    // Rounding also absorbs the tiny error of a decimal fraction held in binary, where plain
    // truncation could lose one hertz.
    const double hz = std::nearbyint(mhz * 1'000'000.0);  // default rounding: halves to even
    constexpr double limit = 9.2e18;                       // inside int64 with room to spare
    // This must come before the cast, since converting a double outside int64 is undefined
    // behaviour.
    if (!std::isfinite(hz) || hz > limit || hz < -limit) {
        throw InvalidValueError("Frequency out of range: " + quoted_reply(cleaned));
    }
    return static_cast<std::int64_t>(hz);
}

// The ranges do not overlap, so their order does not affect the answer. 7'350'000 Hz is past the
// 40m scan end yet still 40m, while 14'400'000 Hz gives "GEN".
std::string_view infer_band(std::int64_t hz) {
    for (const auto& range : BAND_RANGES) {
        if (hz >= range.from_hz && hz < range.to_hz) return range.name;
    }
    return "GEN";
}

void set_s_meter_offset(double /*offset_s_units*/) {}

}  // namespace tidewell
