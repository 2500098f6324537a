// Reading the values out of the radio's replies, strictly: a reply of any other form
// gives no value, so the check never acts on a misread one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::catcheck {

// "FA007200000;" with head "FA": nine to eleven digits.
std::optional<std::int64_t> parse_frequency(std::string_view reply, std::string_view head);
// "VS1;" with head "VS": exactly one digit.
std::optional<int> parse_digit(std::string_view reply, std::string_view head);
// "MD02;" with head "MD0": one mode code the radio tables know.
std::optional<char> parse_mode(std::string_view reply, std::string_view head);
// "MG050;" with head "MG": exactly three digits.
std::optional<int> parse_level(std::string_view reply, std::string_view head);
// The meter code of a bare "RM" reply: "RM6000000;" gives 6.
std::optional<int> parse_meter_code(std::string_view reply);
// The parameters of a reply: "MS01;" with head "MS" gives "01"; other heads give nothing.
std::optional<std::string> parse_body(std::string_view reply, std::string_view head);

// The meter a bare "RM" reply's code stands for ("SWR" for 6), or "code N".
std::string meter_name(int code);
// "7.200000 MHz LSB".
std::string describe_vfo(std::int64_t hz, char mode);
// "LSB" for '1', "code X" for a code the tables do not know.
std::string mode_name(char code);
// "0.52 s".
std::string seconds_text(double seconds);

}  // namespace tidewell::catcheck
