// Reply checks and reply readers shared by the single CAT operations and the snapshots.
// The paced snapshot reads the same replies at a longer delay than the getters, so each
// getter is split into its exchange and a reader of the reply text defined here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "radio/errors.h"

namespace tidewell::reply_forms {

// The reply begins with `prefix`, ends with ";" and holds at least `min_size` characters.
inline bool has_form(std::string_view reply, std::string_view prefix, std::size_t min_size = 0) {
    return reply.size() >= min_size && reply.starts_with(prefix) && reply.ends_with(';');
}

// "Unexpected {name} reply: {reply}".
[[noreturn]] inline void fail_unexpected(std::string_view name, std::string_view reply) {
    throw UnexpectedReplyError("Unexpected " + std::string(name) +
                               " reply: " + quoted_reply(reply));
}

inline void require_form(std::string_view reply, std::string_view prefix, std::string_view name,
                         std::size_t min_size = 0) {
    if (!has_form(reply, prefix, min_size)) fail_unexpected(name, reply);
}

// Tuning replies (tuning_commands.cpp).
std::string read_active_vfo(std::string_view reply);  // "VS": "A" or "B"
std::string read_mode(std::string_view reply);        // "MD": name or "Unknown({code})"
bool read_split(std::string_view reply);              // "ST"

// Level and state replies (level_commands.cpp).
std::int64_t read_rf_gain(std::string_view reply);  // "RG0" or "RG"
bool read_fine_tune(std::string_view reply);        // "FN": only "1" is on
bool read_busy(std::string_view reply);             // "BY": only "1" is on
bool read_mox(std::string_view reply);              // "MX": only "1" is on
int read_s_meter(std::string_view reply);           // "SM0", clamped to 0..SM_MAX_RAW
int read_keyer_speed(std::string_view reply);       // "KS": three digits, 4..60 words a minute

}  // namespace tidewell::reply_forms
