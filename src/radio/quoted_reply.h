// How a radio reply is shown inside a message: between single quotes with backslash
// escapes, or between double quotes when it holds a single quote and no double quote.
#pragma once

#include <string>
#include <string_view>

namespace tidewell {

std::string quoted_reply(std::string_view reply);

// The same form with bytes from 0x80 up written as \xNN too, for texts that must stay
// plain ASCII whatever line noise the radio's port delivered (reports sent by e-mail).
std::string quoted_raw(std::string_view bytes);

}  // namespace tidewell
