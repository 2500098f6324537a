// VFO frequencies, the active VFO, mode, split, swap/copy and band selection.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "cat/reply_forms.h"
#include "cat/yaesu_cat.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// The radio reads frequencies as at least nine digits; larger values keep all of theirs.
std::string frequency_command(std::string_view name, std::int64_t hz) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%09lld", static_cast<long long>(hz));
    return std::string(name) + digits;
}

// The split floor keeps the transmit VFO inside the lowest band; there is no ceiling,
// but the sum must not wrap around for a nonsense reply near the int64 limit.
std::int64_t transmit_frequency(std::int64_t rx_hz, std::int64_t offset_hz) {
    constexpr std::int64_t floor_hz = 1'800'000;
    std::int64_t tx_hz = 0;
    if (__builtin_add_overflow(rx_hz, offset_hz, &tx_hz)) {
        tx_hz = offset_hz > 0 ? std::numeric_limits<std::int64_t>::max() : floor_hz;
    }
    return tx_hz < floor_hz ? floor_hz : tx_hz;
}

bool is_letter(std::string_view text, char upper) {
    return text.size() == 1 && (text[0] == upper || text[0] == upper - 'A' + 'a');
}

}  // namespace

namespace reply_forms {

std::string read_active_vfo(std::string_view reply) {
    require_form(reply, "VS", "VS");
    return reply[2] == '0' ? "A" : "B";
}

std::string read_mode(std::string_view reply) {
    require_form(reply, "MD", "MD", 4);
    const char code = reply[3];
    if (const auto name = code_to_mode(code)) return std::string(*name);
    return "Unknown(" + std::string(1, code) + ")";
}

bool read_split(std::string_view reply) {
    require_form(reply, "ST", "ST");
    return reply[2] != '0';
}

}  // namespace reply_forms

std::int64_t YaesuCAT::get_vfo_a() {
    return read_parsed("FA", [](const std::string& reply) { return parse_int_suffix(reply, "FA"); });
}

std::int64_t YaesuCAT::get_vfo_b() {
    return read_parsed("FB", [](const std::string& reply) { return parse_int_suffix(reply, "FB"); });
}

void YaesuCAT::set_vfo_a(std::int64_t hz) {
    write_only(frequency_command("FA", hz));
}

void YaesuCAT::set_vfo_b(std::int64_t hz) {
    write_only(frequency_command("FB", hz));
}

std::string YaesuCAT::get_active_vfo() {
    return read_parsed("VS", reply_forms::read_active_vfo);
}

void YaesuCAT::set_active_vfo(std::string_view vfo) {
    if (is_letter(vfo, 'A')) {
        write_only("VS0");
    } else if (is_letter(vfo, 'B')) {
        write_only("VS1");
    } else {
        throw InvalidValueError("VFO must be A or B");
    }
}

std::string YaesuCAT::get_mode(std::string_view vfo) {
    return read_parsed(is_letter(vfo, 'A') ? "MD0" : "MD1", reply_forms::read_mode);
}

// The letter is accepted for symmetry with get_mode only: "MD0" addresses the main side,
// which is always the active VFO, and every caller passes the active VFO's letter.
void YaesuCAT::set_mode(std::string_view mode, std::string_view /*vfo*/) {
    const auto code = mode_to_code(mode);
    if (!code) throw MissingKeyError(std::string(mode));
    write_only("MD0" + std::string(1, *code));
}

bool YaesuCAT::get_split() {
    return read_parsed("ST", reply_forms::read_split);
}

void YaesuCAT::set_split(bool on) {
    write_only(on ? "ST1" : "ST0");
}

std::pair<std::int64_t, std::int64_t> YaesuCAT::set_split_with_offset(std::int64_t offset_hz) {
    const bool a_active = get_active_vfo() == "A";
    const std::int64_t rx_hz = a_active ? get_vfo_a() : get_vfo_b();
    const std::int64_t tx_hz = transmit_frequency(rx_hz, offset_hz);
    if (a_active) {
        set_vfo_b(tx_hz);
    } else {
        set_vfo_a(tx_hz);
    }
    // Give the radio time to take the new frequency before split switches over to it.
    clock().sleep(0.05);
    set_split(true);
    return {rx_hz, tx_hz};
}

void YaesuCAT::swap_vfos() {
    write_only("SV");
}

void YaesuCAT::copy_a_to_b() {
    write_only("AB");
}

void YaesuCAT::copy_b_to_a() {
    write_only("BA");
}

void YaesuCAT::set_band(std::string_view band) {
    const Band* row = find_band(band);
    if (!row) throw MissingKeyError(std::string(band));
    write_only("BS" + std::string(row->cat_code));
}

// The recall shows as the VFO moving away from where it was before the "BS". A recall
// that lands where the VFO already was cannot be told from a slow one, so it costs the
// whole limit; that is the price of never having the new frequency overwritten.
YaesuCAT::BandRecall YaesuCAT::set_band_and_await_recall(std::string_view band,
                                                          std::string_view vfo,
                                                          double min_wait) {
    const auto read_vfo = [&] { return is_letter(vfo, 'A') ? get_vfo_a() : get_vfo_b(); };
    const std::int64_t before = read_vfo();
    set_band(band);
    const double sent_at = clock().now();
    clock().sleep(min_wait);
    for (int reads = 1;; ++reads) {
        if (read_vfo() != before) return {clock().now() - sent_at, reads};
        const double left = BAND_RECALL_LIMIT_S - (clock().now() - sent_at);
        if (left <= 0) return {std::nullopt, reads};
        clock().sleep(std::min(BAND_RECALL_POLL_S, left));
    }
}

}  // namespace tidewell
