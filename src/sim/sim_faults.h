// The ways the simulated radio can misbehave, and how a reply is bent by them on its way
// out. Each fault mirrors something a real USB CAT line does now and then.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Bytes the radio sends, `delay` seconds after the command that caused them arrived.
// `after_a_read` ties them to the controller's reads instead of the clock: they come with
// the first read after the one that took the emission before them, so a split reply
// always reaches the controller in exactly two reads, however a loaded machine times them.
struct Emission {
    double delay = 0.0;
    std::string bytes;
    bool after_a_read = false;

    bool operator==(const Emission&) const = default;
};

struct Faults {
    bool silent = false;     // every command is swallowed: no reply, no effect
    bool error_all = false;  // every command is refused with "?;" and has no effect
    // Commands starting with any of these are refused with "?;" ("SM0", "NB0", "FA"...).
    std::vector<std::string> error_commands;
    std::string stray_before;  // garbage sent in front of every reply
    std::string stray_after;   // and behind it
    int split_ms = 0;          // > 0: second half of a reply comes this much later, on a later read
    bool doubled = false;      // every reply is sent twice
    int late_ms = 0;           // every reply (both halves of a split one) comes this late
    int refused_writes = 0;    // next writes fail with permission denied (in-process port)
    bool rm6_zero = false;     // "RM6" reads 0 while the other meters work

    // What "stray on" uses: line noise and bytes a USB serial bridge emits on glitches.
    static constexpr std::string_view DEFAULT_STRAY_BEFORE = "\xFF\xFE\x80";
    static constexpr std::string_view DEFAULT_STRAY_AFTER = "\r\n\xF8";
    static constexpr int DEFAULT_SPLIT_MS = 150;  // well past the link's 60 ms read

    bool refuses(std::string_view command) const;
};

// The emissions for one reply under the faults (none for an empty reply): stray bytes
// around it, doubled, split in the middle, and delayed.
std::vector<Emission> shape_reply(const Faults& faults, const std::string& reply);

}  // namespace tidewell
