// How a radio reply is shown inside a message: between single quotes with backslash
// escapes, or between double quotes when it holds a single quote and no double quote.
#pragma once

#include <string>
#include <string_view>

namespace tidewell {

std::string quoted_reply(std::string_view reply);

}  // namespace tidewell
