/*
 * Turns raw replies into values, and values into the wording the report uses. parse_body removes
 * the head and the closing semicolon; the other parsers build on it and then check the length and
 * characters of what is left. A mismatch, an empty reply included, gives nullopt, so callers can
 * pass in whatever the radio sent.
 */
#include "catcheck/reply_parse.h"

#include <cstdio>

#include "radio/radio_tables.h"

namespace tidewell::catcheck {

namespace {

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Expects text that all_digits accepted and does not check for overflow. The longest input its
// callers allow is eleven digits, which fits easily in 64 bits.
std::int64_t number(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<std::string> parse_body(std::string_view reply, std::string_view head) {
    // The extra one is for the semicolon. It also keeps the length below from wrapping: "MS;" with
    // head "MS" gives 3 - 2 - 1 = 0, an empty body.
    if (reply.size() < head.size() + 1 || !reply.starts_with(head) || !reply.ends_with(';')) {
        return std::nullopt;
    }
    return std::string(reply.substr(head.size(), reply.size() - head.size() - 1));
}

std::optional<std::int64_t> parse_frequency(std::string_view reply, std::string_view head) {
    const auto body = parse_body(reply, head);
    if (!body || body->size() < 9 || body->size() > 11 || !all_digits(*body)) return std::nullopt;
    return number(*body);
}

std::optional<int> parse_digit(std::string_view reply, std::string_view head) {
    const auto body = parse_body(reply, head);
    if (!body || body->size() != 1 || !all_digits(*body)) return std::nullopt;
    return (*body)[0] - '0';
}

std::optional<char> parse_mode(std::string_view reply, std::string_view head) {
    const auto body = parse_body(reply, head);
    if (!body || body->size() != 1 || !code_to_mode((*body)[0])) return std::nullopt;
    return (*body)[0];
}

std::optional<int> parse_level(std::string_view reply, std::string_view head) {
    const auto body = parse_body(reply, head);
    if (!body || body->size() != 3 || !all_digits(*body)) return std::nullopt;
    return static_cast<int>(number(*body));
}

std::optional<int> parse_meter_code(std::string_view reply) {
    const auto body = parse_body(reply, "RM");
    // Only the first digit is the code, but a lone digit, as in "RM6;", is turned down.
    if (!body || body->size() < 2 || !all_digits(*body)) return std::nullopt;
    return (*body)[0] - '0';
}

std::string meter_name(int code) {
    // The bare RM reply names the selected meter by the code its own read uses.
    switch (code) {
        case 3: return "COMP";
        case 4: return "ALC";
        case 5: return "PO";
        case 6: return "SWR";
        case 7: return "ID";
        case 8: return "VDD";
        default: return "code " + std::to_string(code);
    }
}

std::string mode_name(char code) {
    if (const auto name = code_to_mode(code)) return std::string(*name);
    return std::string("code ") + code;
}

std::string describe_vfo(std::int64_t hz, char mode) {
    return hz_to_mhz_string(hz) + " MHz " + mode_name(mode);
}

std::string seconds_text(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    return buf;
}

}  // namespace tidewell::catcheck
