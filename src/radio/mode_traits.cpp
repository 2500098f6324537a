/*
 * Answers two questions from a mode's name: its sideband, by how the name is spelled, and its
 * filter widths, by searching a constant table. Names must match exactly, case included. The spans
 * handed out view arrays that live as long as the program, so callers may keep them and need not
 * copy.
 */
#include "radio/mode_traits.h"

#include <array>

namespace tidewell {

namespace {

// The FTDX-10's width steps: one set for SSB, another for the narrow modes (CW, RTTY,
// PSK and the SSB-based data modes).
constexpr std::array<std::string_view, 23> kSsbWidths = {
    "300",  "400",  "600",  "850",  "1100", "1200", "1500", "1650", "1800", "1950", "2100", "2250",
    "2400", "2450", "2500", "2600", "2700", "2800", "2900", "3000", "3200", "3500", "4000"};
constexpr std::array<std::string_view, 18> kNarrowWidths = {
    "50",  "100", "150", "200",  "250",  "300",  "350",  "400",  "450",
    "500", "600", "800", "1200", "1400", "1700", "2000", "2400", "3000"};
constexpr std::array<std::string_view, 1> kAmWidth = {"9000"};
constexpr std::array<std::string_view, 1> kAmNarrowWidth = {"6000"};
constexpr std::array<std::string_view, 1> kFmWidth = {"16000"};
constexpr std::array<std::string_view, 1> kFmNarrowWidth = {"9000"};

struct ModeWidths {
    std::string_view mode;
    // Only a view: the array behind it must have static storage, or the returned span would
    // dangle.
    std::span<const std::string_view> widths;
};

// Seven modes share kNarrowWidths, so an edit to that set changes all of them.
constexpr std::array<ModeWidths, 15> kModeWidths = {{
    {"LSB", kSsbWidths},
    {"USB", kSsbWidths},
    {"CW-U", kNarrowWidths},
    {"CW-L", kNarrowWidths},
    {"RTTY-L", kNarrowWidths},
    {"RTTY-U", kNarrowWidths},
    {"DATA-L", kNarrowWidths},
    {"DATA-U", kNarrowWidths},
    {"PSK", kNarrowWidths},
    {"AM", kAmWidth},
    {"AM-N", kAmNarrowWidth},
    {"FM", kFmWidth},
    {"FM-N", kFmNarrowWidth},
    {"DATA-FM", kFmWidth},
    {"DATA-FM-N", kFmNarrowWidth},
}};

}  // namespace

char sideband_of(std::string_view mode) {
    // LSB is tested by itself because it lacks the "-L" ending of the other lower-sideband names.
    return mode == "LSB" || mode.ends_with("-L") ? 'L' : 'U';
}

std::span<const std::string_view> filter_widths(std::string_view mode) {
    for (const ModeWidths& m : kModeWidths) {
        if (m.mode == mode) return m.widths;
    }
    return {};
}

}  // namespace tidewell
