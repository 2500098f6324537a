// Levels, S-meter, busy, transmit state and keying, and the receiver functions.
//
// The one-digit state replies do not share one rule: FN, BY and MX count only "1" as on,
// while TX and the snapshot's state reader count anything but "0" as on (the radio reports
// PTT and VOX keying as 2 and 3).
#include <cstdio>
#include <exception>
#include <optional>

#include "cat/reply_forms.h"
#include "cat/yaesu_cat.h"
#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Level fields are three digits after the command; the value is clamped first so the
// field can never grow past three.
std::string level_command(std::string_view name, std::int64_t value, std::int64_t low,
                          std::int64_t high) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03lld",
                  static_cast<long long>(clamp<std::int64_t>(value, low, high)));
    return std::string(name) + digits;
}

// The state character right after a two-letter name must be "1" to count as on.
bool read_strict_state(std::string_view reply, std::string_view name) {
    reply_forms::require_form(reply, name, name);
    return reply[2] == '1';
}

// Receiver functions carry the side digit, so their state sits one position further on.
bool read_function_state(std::string_view reply, std::string_view prefix, std::string_view name) {
    reply_forms::require_form(reply, prefix, name, 5);
    return reply[3] == '1';
}

// Optional blanks, an optional sign and at least one digit: what parse_int_suffix takes.
bool is_whole_number(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f\x1c\x1d\x1e\x1f";
    const auto first = text.find_first_not_of(blanks);
    const auto last = text.find_last_not_of(blanks);
    if (first == std::string_view::npos) return false;
    text = text.substr(first, last - first + 1);
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

namespace reply_forms {

std::int64_t read_rf_gain(std::string_view reply) {
    // The side digit is not always echoed; both forms carry the same value.
    if (has_form(reply, "RG0")) return YaesuCAT::parse_int_suffix(reply, "RG0");
    if (has_form(reply, "RG")) return YaesuCAT::parse_int_suffix(reply, "RG");
    fail_unexpected("RG", reply);
}

bool read_fine_tune(std::string_view reply) {
    return read_strict_state(reply, "FN");
}

bool read_busy(std::string_view reply) {
    return read_strict_state(reply, "BY");
}

bool read_mox(std::string_view reply) {
    return read_strict_state(reply, "MX");
}

int read_s_meter(std::string_view reply) {
    require_form(reply, "SM0", "SM");
    std::int64_t raw = 0;
    try {
        raw = YaesuCAT::parse_int_suffix(reply, "SM0");
    } catch (const NumberFormatError&) {
        // Clamping applies to any number, even one too long for an integer.
        const auto number = reply.substr(3, reply.size() - 4);
        if (!is_whole_number(number)) throw;
        raw = number.find('-') == std::string_view::npos ? SM_MAX_RAW : 0;
    }
    return static_cast<int>(clamp<std::int64_t>(raw, 0, SM_MAX_RAW));
}

// The keyer's range is 4 to 60 words a minute; a number outside it is not a keyer speed,
// whatever its form, so it is not passed on to clients that set their own CW speed by it.
int read_keyer_speed(std::string_view reply) {
    require_form(reply, "KS", "KS", 6);
    const std::string_view digits = reply.substr(2, reply.size() - 3);
    if (digits.size() != 3 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        fail_unexpected("KS", reply);
    }
    const int wpm = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (wpm < YaesuCAT::KEYER_MIN_WPM || wpm > YaesuCAT::KEYER_MAX_WPM) fail_unexpected("KS", reply);
    return wpm;
}

}  // namespace reply_forms

std::int64_t YaesuCAT::get_volume() {
    return read_parsed("AG0", [](const std::string& reply) { return parse_int_suffix(reply, "AG0"); });
}

void YaesuCAT::set_volume(std::int64_t raw) {
    write_only(level_command("AG0", raw, 0, 255));
}

std::int64_t YaesuCAT::get_sql() {
    return read_parsed("SQ0", [](const std::string& reply) { return parse_int_suffix(reply, "SQ0"); });
}

void YaesuCAT::set_sql(std::int64_t value) {
    write_only(level_command("SQ0", value, 0, 100));
}

std::int64_t YaesuCAT::get_rf_gain() {
    // The side digit is not always echoed, so any "RG" line is this read's.
    return read_parsed("RG0", reply_forms::read_rf_gain, DEFAULT_DELAY, "RG");
}

void YaesuCAT::set_rf_gain(std::int64_t value) {
    write_only(level_command("RG0", value, 0, 255));
}

std::int64_t YaesuCAT::get_power() {
    return read_parsed("PC", [](const std::string& reply) { return parse_int_suffix(reply, "PC"); });
}

// The radio will not go below 5 W, and refuses more than its present mode allows (AM).
void YaesuCAT::set_power(std::int64_t value) {
    write_checked(level_command("PC", value, 5, 100));
}

std::int64_t YaesuCAT::get_mic_gain() {
    return read_parsed("MG", [](const std::string& reply) { return parse_int_suffix(reply, "MG"); });
}

// Refused while the radio is in CW or RTTY, where there is no microphone.
void YaesuCAT::set_mic_gain(std::int64_t value) {
    write_checked(level_command("MG", value, 0, 100));
}

bool YaesuCAT::get_fine_tune() {
    return read_parsed("FN", reply_forms::read_fine_tune);
}

void YaesuCAT::set_fine_tune(bool on) {
    write_only(on ? "FN1" : "FN0");
}

int YaesuCAT::get_s_meter() {
    return read_parsed("SM0", reply_forms::read_s_meter);
}

int YaesuCAT::get_keyer_speed() {
    return read_parsed("KS", reply_forms::read_keyer_speed);
}

std::optional<int> YaesuCAT::paced_keyer_speed() {
    const double now = _clock->now();
    {
        std::lock_guard<std::mutex> guard(_memory_mutex);
        if (_keyer_tried_at && now - *_keyer_tried_at < KEYER_READ_INTERVAL_S) return _keyer_wpm;
        _keyer_tried_at = now;
    }
    std::optional<int> read;
    try {
        read = get_keyer_speed();
    } catch (const std::exception&) {
        // A refused, garbled or missing reply (or a link going down, which the next
        // snapshot notices) leaves the last reading standing until the next try.
    }
    std::lock_guard<std::mutex> guard(_memory_mutex);
    if (read) _keyer_wpm = read;
    return _keyer_wpm;
}

bool YaesuCAT::get_busy() {
    return read_parsed("BY", reply_forms::read_busy);
}

void YaesuCAT::set_mox(bool on) {
    write_only(on ? "MX1" : "MX0");
}

bool YaesuCAT::get_mox() {
    return read_parsed("MX", reply_forms::read_mox);
}

std::optional<bool> YaesuCAT::_parse_state_reply(std::string_view reply, std::string_view prefix) {
    if (!reply_forms::has_form(reply, prefix, 3)) return std::nullopt;
    return reply[2] != '0';
}

bool YaesuCAT::get_tx() {
    return read_parsed("TX", [](const std::string& reply) {
        reply_forms::require_form(reply, "TX", "TX", 4);
        return reply[2] != '0';
    });
}

bool YaesuCAT::get_tx_active() {
    try {
        return get_tx();
    } catch (const std::exception&) {
        return get_mox();
    }
}

bool YaesuCAT::get_nb() {
    return read_parsed("NB0", [](const std::string& reply) {
        return read_function_state(reply, "NB0", "NB");
    });
}

// Both digits always: "NB0" alone would be a read.
void YaesuCAT::set_nb(bool on) {
    write_only(on ? "NB01" : "NB00");
}

bool YaesuCAT::get_dnr() {
    return read_parsed("NR0", [](const std::string& reply) {
        return read_function_state(reply, "NR0", "NR");
    });
}

void YaesuCAT::set_dnr(bool on) {
    write_only(on ? "NR01" : "NR00");
}

bool YaesuCAT::get_contour_apf() {
    return read_parsed("CO00", [](const std::string& reply) {
        reply_forms::require_form(reply, "CO00", "CO", 9);
        return reply.substr(4, 4) == "0001";
    });
}

void YaesuCAT::set_contour_apf(bool on) {
    write_only(on ? "CO000001" : "CO000000");
}

// The side digit stays in the read: the radio does not answer a bare "PA" reliably.
int YaesuCAT::get_preamp() {
    return read_parsed("PA0", [](const std::string& reply) {
        reply_forms::require_form(reply, "PA0", "PA", 5);
        const char digit = reply[3];
        if (digit < '0' || digit > '9') reply_forms::fail_unexpected("PA", reply);
        return digit - '0';
    });
}

void YaesuCAT::set_preamp(int mode) {
    if (mode < 0 || mode > 2) {
        throw InvalidValueError("Invalid preamp mode " + std::to_string(mode) +
                                "; must be 0, 1, or 2");
    }
    write_only("PA0" + std::to_string(mode));
}

}  // namespace tidewell
