// Tuning a frequency as the readout shows it, "14.074000" (MHz with six decimals), one
// digit at a time: each digit stands for a step from 1 Hz up to 10 MHz, and every value
// the operator dials or types is checked against the radio's range before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// The steps a readout digit can stand for, as powers of ten hertz: 1 Hz to 10 MHz.
inline constexpr int MIN_STEP_EXPONENT = 0;
inline constexpr int MAX_STEP_EXPONENT = 7;

// 10 to the power `exponent` (brought inside the steps above).
std::int64_t step_hz(int exponent);
// "1 Hz", "100 Hz", "10 kHz", "1 MHz" …: a step as the operator reads it.
std::string step_name(int exponent);

// The step the character at `index` of a shown frequency stands for; nothing for the
// point, a sign or anything that is not one of the step digits.
std::optional<int> digit_exponent(std::string_view shown, std::size_t index);
// Where the digit of `exponent` stands in a shown frequency, if it is shown at all (a
// frequency below 10 MHz has no tens-of-megahertz digit).
std::optional<std::size_t> digit_index(std::string_view shown, int exponent);

// `hz` moved by `notches` steps of `exponent` (negative notches go down). The result may
// lie outside the radio's range; in_radio_range says.
std::int64_t stepped_frequency(std::int64_t hz, int exponent, int notches);
bool in_radio_range(std::int64_t hz);

// A frequency typed on the readout, in megahertz: digits with at most one '.' or ',' and
// at most six decimals ("14.074", "7", ".5"). Nothing for anything else.
std::optional<std::int64_t> typed_frequency(std::string_view typed);

// What the operator is told when a dialled or typed frequency lies outside the radio.
std::string out_of_range_text(std::int64_t hz);

}  // namespace tidewell
