#include "radio/frequency_steps.h"

#include "radio/radio_tables.h"

namespace tidewell {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The six decimals of a megahertz readout are 100 kHz down to 1 Hz.
constexpr int DECIMALS = 6;

}  // namespace

std::int64_t step_hz(int exponent) {
    std::int64_t step = 1;
    for (int i = MIN_STEP_EXPONENT; i < clamp(exponent, MIN_STEP_EXPONENT, MAX_STEP_EXPONENT); ++i) {
        step *= 10;
    }
    return step;
}

std::string step_name(int exponent) {
    const std::int64_t step = step_hz(exponent);
    if (step >= 1'000'000) return std::to_string(step / 1'000'000) + " MHz";
    if (step >= 1'000) return std::to_string(step / 1'000) + " kHz";
    return std::to_string(step) + " Hz";
}

std::optional<int> digit_exponent(std::string_view shown, std::size_t index) {
    if (index >= shown.size() || !is_digit(shown[index])) return std::nullopt;
    const std::size_t point = shown.find('.');
    if (point == std::string_view::npos) return std::nullopt;
    // Only the readout's own form: nothing but digits around the point (no sign, no text).
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i != point && !is_digit(shown[i])) return std::nullopt;
    }
    const int exponent = index > point ? DECIMALS - static_cast<int>(index - point)
                                       : DECIMALS + static_cast<int>(point - 1 - index);
    if (exponent < MIN_STEP_EXPONENT || exponent > MAX_STEP_EXPONENT) return std::nullopt;
    return exponent;
}

std::optional<std::size_t> digit_index(std::string_view shown, int exponent) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (digit_exponent(shown, i) == exponent) return i;
    }
    return std::nullopt;
}

std::int64_t stepped_frequency(std::int64_t hz, int exponent, int notches) {
    // A step is at most 10 MHz and notches fit an int: the product cannot overflow.
    return hz + step_hz(exponent) * static_cast<std::int64_t>(notches);
}

bool in_radio_range(std::int64_t hz) { return hz >= RADIO_MIN_HZ && hz <= RADIO_MAX_HZ; }

std::optional<std::int64_t> typed_frequency(std::string_view typed) {
    // Whole megahertz beyond six digits are far outside any radio; refusing them here
    // keeps the arithmetic small.
    constexpr std::size_t MAX_WHOLE_DIGITS = 6;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    std::size_t whole_digits = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : typed) {
        if (c == '.' || c == ',') {
            if (point) return std::nullopt;
            point = true;
        } else if (!is_digit(c)) {
            return std::nullopt;
        } else if (point) {
            if (++decimals > DECIMALS) return std::nullopt;
            fraction = fraction * 10 + (c - '0');
        } else {
            if (++whole_digits > MAX_WHOLE_DIGITS) return std::nullopt;
            whole = whole * 10 + (c - '0');
        }
    }
    if (whole_digits == 0 && decimals == 0) return std::nullopt;
    for (int i = decimals; i < DECIMALS; ++i) fraction *= 10;
    return whole * 1'000'000 + fraction;
}

std::string out_of_range_text(std::int64_t hz) {
    return "Frequency out of range: " + hz_to_mhz_string(hz) + " MHz is outside the radio's " +
           hz_to_mhz_string(RADIO_MIN_HZ) + " to " + hz_to_mhz_string(RADIO_MAX_HZ) +
           " MHz; nothing was sent.";
}

}  // namespace tidewell
