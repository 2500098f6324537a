/*
 * Translates between the radio's names and Hamlib's by searching small constant tables, and builds
 * the capability masks from those same tables, so a new row shows up in both lookup and mask.
 * Names from clients match in any letter case, while the radio's own mode names must match
 * exactly. VFO names first become a role, and only roles that depend on the radio's state are
 * resolved against a view of it.
 */
#include "share/hamlib_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "radio/meter_scales.h"

namespace tidewell {

namespace {

struct ModeName {
    std::string_view radio;   // the radio's name (the mode table's)
    std::string_view hamlib;  // Hamlib's name
    int bit;                  // its bit in Hamlib's mode mask
};

// CW-U is Hamlib's CW and CW-L its reverse; Hamlib's RTTY is the radio's RTTY-L
// (the usual FSK sense) and RTTYR its RTTY-U.
constexpr std::array<ModeName, 15> kModes{{
    {"LSB", "LSB", 3},
    {"USB", "USB", 2},
    {"CW-U", "CW", 1},
    {"FM", "FM", 5},
    {"AM", "AM", 0},
    {"RTTY-L", "RTTY", 4},
    {"CW-L", "CWR", 7},
    {"DATA-L", "PKTLSB", 10},
    {"RTTY-U", "RTTYR", 8},
    {"DATA-FM", "PKTFM", 12},
    {"FM-N", "FMN", 21},
    {"DATA-U", "PKTUSB", 11},
    {"AM-N", "AMN", 29},
    {"PSK", "PSK", 30},
    {"DATA-FM-N", "PKTFMN", 34},
}};

// The two flags are `integer` and `settable`, in that order. Bits 32 and 39 don't fit a 32-bit
// mask.
constexpr std::array<HamlibLevel, 11> kLevels{{
    {"AF", 3, false, false},
    {"RF", 4, false, false},
    {"SQL", 5, false, false},
    {"RFPOWER", 12, false, true},
    {"MICGAIN", 13, false, false},
    {"RAWSTR", 26, true, false},
    {"SWR", 28, false, false},
    {"ALC", 29, false, false},
    {"STRENGTH", 30, true, false},
    {"RFPOWER_METER", 32, false, false},
    {"RFPOWER_METER_WATTS", 39, false, false},
}};

// Sizes are compared first because this form of std::equal reads as many characters from `b` as
// `a` has. The casts matter: tolower is undefined for a negative char, which a byte above 127 can
// be.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Keeps what a name means apart from which VFO that is now, so a name can be recognised without a
// view of the radio.
enum class VfoRole { A, B, Active, Transmit };

std::optional<VfoRole> vfo_role(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, VfoRole>, 12> names{{
        {"VFOA", VfoRole::A},       {"A", VfoRole::A},          {"Main", VfoRole::A},
        {"MainA", VfoRole::A},      {"VFOB", VfoRole::B},       {"B", VfoRole::B},
        {"Sub", VfoRole::B},        {"MainB", VfoRole::B},      {"currVFO", VfoRole::Active},
        {"VFO", VfoRole::Active},   {"RX", VfoRole::Active},    {"TX", VfoRole::Transmit},
    }};
    for (const auto& [text, role] : names) {
        if (same_letters(name, text)) return role;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> hamlib_mode_name(std::string_view radio_mode) {
    for (const ModeName& m : kModes) {
        if (m.radio == radio_mode) return m.hamlib;
    }
    return std::nullopt;
}

std::optional<std::string_view> radio_mode_for_hamlib(std::string_view hamlib_name) {
    for (const ModeName& m : kModes) {
        if (same_letters(m.hamlib, hamlib_name)) return m.radio;
    }
    return std::nullopt;
}

std::uint64_t hamlib_mode_mask() {
    std::uint64_t mask = 0;
    // The one must be 64 bits wide before the shift: DATA-FM-N uses bit 34, and shifting a plain
    // int that far is undefined.
    for (const ModeName& m : kModes) mask |= std::uint64_t{1} << m.bit;
    return mask;
}

// Fixed names give their letter whatever the radio is doing; "RX" follows the active VFO and "TX"
// the transmitting one, so these two can differ.
std::optional<char> resolve_vfo_name(std::string_view name, const RadioView& radio) {
    const auto role = vfo_role(name);
    if (!role) return std::nullopt;
    switch (*role) {
        case VfoRole::A: return 'A';
        case VfoRole::B: return 'B';
        case VfoRole::Active: return radio.active;
        case VfoRole::Transmit: return radio.tx_vfo();
    }
    return std::nullopt;
}

bool is_vfo_name(std::string_view name) { return vfo_role(name).has_value(); }

// Any letter other than 'B' gives "VFOA".
std::string hamlib_vfo_name(char vfo) { return vfo == 'B' ? "VFOB" : "VFOA"; }

// The pointer is into a constant table, so it stays valid for the whole program and must not be
// deleted.
const HamlibLevel* find_hamlib_level(std::string_view name) {
    for (const HamlibLevel& level : kLevels) {
        if (same_letters(level.name, name)) return &level;
    }
    return nullptr;
}

std::uint64_t hamlib_get_level_mask() {
    std::uint64_t mask = 0;
    for (const HamlibLevel& level : kLevels) mask |= std::uint64_t{1} << level.bit;
    return mask;
}

// With RFPOWER as the one settable row, this is 1 << 12, or 4096.
std::uint64_t hamlib_set_level_mask() {
    std::uint64_t mask = 0;
    for (const HamlibLevel& level : kLevels) {
        if (level.settable) mask |= std::uint64_t{1} << level.bit;
    }
    return mask;
}

// Names are compared exactly here, so pass a row from the table and not the client's spelling. A
// row added without a branch below reads as 0.0. Scales differ: SWR is a ratio from 1.0 up, and
// RFPOWER_METER_WATTS runs from 0 to 100.
double hamlib_level_value(const HamlibLevel& level, const RadioView& radio) {
    const std::string_view name = level.name;
    if (name == "AF") return radio.volume_raw / 255.0;
    if (name == "RF") return std::clamp(radio.rf_gain, 0, 255) / 255.0;
    if (name == "SQL") return radio.sql / 100.0;
    if (name == "RFPOWER") return radio.power / 100.0;
    if (name == "MICGAIN") return radio.mic_gain / 100.0;
    if (name == "RAWSTR") return radio.s_meter;
    if (name == "SWR") return swr_ratio(radio.tx_swr);
    if (name == "ALC") return alc_fraction(radio.tx_alc);
    if (name == "STRENGTH") return strength_db(radio.s_meter);
    // Goes through whole watts, so it moves in steps of 0.01: raw 85 of 170 is 50 W and reads 0.5.
    if (name == "RFPOWER_METER") return power_watts(radio.tx_power) / 100.0;
    if (name == "RFPOWER_METER_WATTS") return power_watts(radio.tx_power);
    return 0.0;
}

}  // namespace tidewell
