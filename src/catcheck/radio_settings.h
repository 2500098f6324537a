// Writing down what the check may change before it changes anything, and putting it all
// back: the settings are set back only where they differ, then read once more to confirm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/session.h"

namespace tidewell::catcheck {

// Reads VFO A and B (frequencies and modes), the active VFO, split, the meter selection
// and the mic gain, and leaves VFO A active and auto information off. `found` is filled
// before the first setting is changed, the modes after; throws ValueMissing when a value
// needed to put things back cannot be read.
void record_settings(Session& session, std::optional<int> auto_information,
                     std::optional<RadioSettings>& found);
std::string describe_settings(const RadioSettings& found);

// What a band select did to the active VFO.
struct BandSelect {
    bool refused = false;
    // From the select to the first read that showed the new frequency, and to the last
    // that still showed the old one: the radio answers a read as things are when the read
    // arrives, so the recall landed between the two (a late reply can widen the gap).
    std::optional<double> seconds;
    std::optional<double> not_yet;
    std::int64_t hz_before = 0;
    std::int64_t hz_after = 0;
};

// How long the check waits for a band select to show.
inline constexpr double BAND_RECALL_LIMIT = 2.0;
// How often it reads the frequency meanwhile, and how long it waits for each reply: a
// reply that comes late is not waited for, since the reads after it tell the time better.
inline constexpr double BAND_RECALL_STEP = 0.02;
inline constexpr double BAND_RECALL_READ_WAIT = 0.06;

// "BS{code};" (never repeated: a second select of the same band moves along its band
// stack), then the active VFO's frequency every 20 ms until it changes or 2 s pass.
BandSelect select_band(Session& session, std::string_view code);

// VFO A's band (by a band select, where it is one of the amateur bands), frequency and
// mode as found. What could not be put back is left to put_back().
void return_vfo_a(Session& session, const RadioSettings& found);

// Puts every setting back where it differs and reads it again. Never throws; a lost link
// or a radio that transmits leaves settings not put back, each with how to set it by hand.
std::vector<RestoreLine> put_back(Session& session, const RadioSettings& found);

}  // namespace tidewell::catcheck
