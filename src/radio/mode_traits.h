// What the radio does in each of its modes beyond the mode's name: the sideband it
// receives on (a sharing client places its audio offset with it) and the receive filter
// widths it offers.
#pragma once

#include <span>
#include <string_view>

namespace tidewell {

// 'L' for the modes the radio receives on the lower sideband (LSB, CW-L, RTTY-L, DATA-L),
// 'U' for every other mode, AM and FM included, and for a mode it does not know: a
// client that is told nothing assumes the upper one too.
char sideband_of(std::string_view mode);

// The receive filter widths the radio offers in a mode, in hertz as text, narrowest first.
// AM and FM have one fixed width each; a mode the radio does not know has none.
std::span<const std::string_view> filter_widths(std::string_view mode);

}  // namespace tidewell
