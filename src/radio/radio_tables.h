// Fixed knowledge about the FTDX-10: bands, modes and tuning steps, plus the small
// conversions between hertz and the MHz text the operator sees. The meter scales are in
// radio/meter_scales.h.
// Everything here is immutable and safe to read from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

struct Band {
    std::string_view name;
    std::string_view cat_code;  // two digits, as sent after "BS"
    std::int64_t default_hz;
};

struct BandDefault {
    std::string_view name;
    std::string_view mode;
    std::int64_t hz;
};

struct BandScanRange {
    std::string_view name;
    std::string_view from_mhz;  // six decimals, put unchanged into the scanner fields
    std::string_view to_mhz;
};

struct ModeCode {
    std::string_view name;
    char code;
};

// The receive range of the FTDX-10. The radio silently ignores a frequency outside it, so
// such a frequency is refused before it is sent or stored.
inline constexpr std::int64_t RADIO_MIN_HZ = 30'000;
inline constexpr std::int64_t RADIO_MAX_HZ = 75'000'000;

inline constexpr std::size_t BAND_COUNT = 12;
inline constexpr std::size_t MODE_COUNT = 15;

// Every band list the operator sees follows this order.
extern const std::array<Band, BAND_COUNT> BANDS;
extern const std::array<BandDefault, BAND_COUNT> BAND_DEFAULTS;
extern const std::array<BandScanRange, BAND_COUNT> BAND_SCAN_RANGES;
// Mode lists follow this order; CODE_TO_MODE is its exact inverse.
extern const std::array<ModeCode, MODE_COUNT> MODE_TO_CODE;

// The quick buttons' mode families: the name on the button and the family's mode on the
// upper and on the lower sideband, each a name of the mode table.
struct QuickMode {
    std::string_view name;
    std::string_view upper;
    std::string_view lower;
};
inline constexpr std::array<QuickMode, 4> QUICK_MODES = {{
    {"DATA", "DATA-U", "DATA-L"},
    {"RTTY", "RTTY-U", "RTTY-L"},
    {"SSB", "USB", "LSB"},
    {"CW", "CW-U", "CW-L"},
}};
inline constexpr std::array<int, 5> FINE_STEPS = {1, 10, 100, 1000, 10000};

// Table look-ups; an unknown name or code gives no value.
const Band* find_band(std::string_view name);
const BandDefault* find_band_default(std::string_view name);
const BandScanRange* find_band_scan_range(std::string_view name);
std::optional<char> mode_to_code(std::string_view mode_name);
std::optional<std::string_view> code_to_mode(char code);

// The smaller of value and high, then the larger of that and low (low wins when low > high).
template <typename T>
constexpr T clamp(T value, T low, T high) {
    T v = value < high ? value : high;
    return v > low ? v : low;
}

// "7.200000" for 7'200'000 Hz: six decimals, no grouping, "-" only when negative.
std::string hz_to_mhz_string(std::int64_t hz);

// Blanks trimmed, every comma dropped, read as a real (sign and exponent accepted),
// times 1e6, rounded half to even. Throws InvalidValueError ("Frequency is empty." or
// a not-a-number message) for text that is not a finite number in range.
std::int64_t mhz_string_to_hz(std::string_view text);

// First band whose range holds hz (lower bound included, upper excluded); "GEN" otherwise.
std::string_view infer_band(std::int64_t hz);

// Kept for the settings file's sake: the stored offset is accepted and changes nothing.
void set_s_meter_offset(double offset_s_units);

}  // namespace tidewell
