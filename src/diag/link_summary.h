// The operator's view of a flaky CAT line: the link rides through refused, late and missing
// replies by itself, and instead of a line for each, the log gets at most one summary a
// minute, only when something happened.
#pragma once

#include <optional>
#include <string>

#include "cat/yaesu_cat.h"

namespace tidewell {

// The counts that changed between two readings of the link's statistics.
YaesuCAT::Stats stats_since(const YaesuCAT::Stats& now, const YaesuCAT::Stats& before);

// "CAT link in the last minute: 3 reads tried again, 1 reply missing, 4 late replies
// awaited, 2 stray lines set aside." Nothing when the link had no trouble.
// A read refused in the radio's present mode (the mic gain in CW) is not trouble.
std::optional<std::string> link_trouble_line(const YaesuCAT::Stats& since_last);

}  // namespace tidewell
