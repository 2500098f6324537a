// The S-meter scale: what an operator reads for a raw SM0 reading (S0 to S9, then
// S9+10dB upwards), and the geometry of the bar and its tick marks. No Qt, so the band
// scanner can label what it finds and the tests can check the whole scale directly.
#pragma once

#include <string>
#include <vector>

namespace tidewell {

// A reading limited to the radio's raw scale, 0 to SM_MAX_RAW.
int clamp_sm_raw(long long raw);

// The S-unit label of a raw reading; out-of-range readings are limited first.
std::string _s_label_from_raw(long long raw);

// Widths in whole pixels of the green part (up to S9) and the red part (above S9) of a
// bar `width` pixels wide; the red part starts where the green one ends.
struct SmBarWidths {
    int green = 0;
    int red = 0;
};
SmBarWidths sm_bar_widths(long long raw, int width);

// One mark of the scale under the bar: a short line at x with its text centred below.
struct SmTick {
    int x = 0;
    std::string text;  // "S1".."S9", "+10".."+60"
    bool above_s9 = false;
};
// The fifteen marks for a scale `width` pixels wide, left to right.
std::vector<SmTick> sm_ticks(int width);

}  // namespace tidewell
