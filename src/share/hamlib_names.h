// Hamlib's names for what the radio has: modes, VFOs and levels, with the bit each has
// in Hamlib's capability masks. Clients of both sharing protocols speak these names (the
// XML-RPC side uses the radio's own mode names, as flrig does).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "share/radio_view.h"

namespace tidewell {

// The Hamlib name of one of the radio's modes ("DATA-U" → "PKTUSB"); nothing for a mode
// the table lacks.
std::optional<std::string_view> hamlib_mode_name(std::string_view radio_mode);
// The radio's mode for a Hamlib name, any letter case ("pktusb" → "DATA-U").
std::optional<std::string_view> radio_mode_for_hamlib(std::string_view hamlib_name);
// Every mode of the radio as a Hamlib mode mask.
std::uint64_t hamlib_mode_mask();

// A VFO named by a client: "VFOA", "VFOB", "A", "B", "Main", "Sub", "MainA", "MainB",
// "currVFO", "VFO", "RX", "TX" (any letter case), resolved against the radio as it is
// now. Nothing for other names.
std::optional<char> resolve_vfo_name(std::string_view name, const RadioView& radio);
// True when the text is one of the names above, without needing the radio.
bool is_vfo_name(std::string_view name);
// "VFOA" or "VFOB".
std::string hamlib_vfo_name(char vfo);

struct HamlibLevel {
    std::string_view name;
    int bit;           // its bit in Hamlib's level masks
    bool integer;      // read as a whole number (dB, raw) rather than a 0..1 fraction
    bool settable;     // a client may set it
};

// The levels clients may read (and the one they may set, RFPOWER).
const HamlibLevel* find_hamlib_level(std::string_view name);
std::uint64_t hamlib_get_level_mask();
std::uint64_t hamlib_set_level_mask();

// A level's value for the radio as it is now.
double hamlib_level_value(const HamlibLevel& level, const RadioView& radio);

}  // namespace tidewell
