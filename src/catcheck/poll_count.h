// The "?;" rate while polling: Tidewell's receive poll cycle at Tidewell's own pace (one
// read every 60 ms, then a 0.8 s pause), with every reply sorted by how Tidewell would have
// met it. Tidewell reads once at the end of a command's 60 ms; the check goes on listening,
// so a reply that comes only later is told apart from one that never comes, and a line
// that answers none of the reads in flight is counted as foreign.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catcheck/session.h"

namespace tidewell::catcheck {

// The reads of Tidewell's receive snapshot, in its order.
inline constexpr std::array<std::string_view, 21> POLL_READS = {
    "TX", "MX", "VS", "FA", "FB", "MD0", "MD1", "ID",  "ST",   "AG0", "SQ0",
    "RG0", "PC", "MG", "FN", "BY", "SM0", "NB0", "NR0", "CO00", "PA0"};

struct PollEvent {
    double at = 0.0;  // seconds since the check began
    std::string text;
};

struct PollRun {
    PollCounts counts;
    std::vector<PollEvent> events;  // everything that was not on time, in order
    // Every read of the first cycle as sent and the raw bytes that came in its 60 ms.
    std::vector<std::pair<std::string, std::string>> first_cycle;
};

// One read's slot: how long Tidewell waits before it reads the reply.
inline constexpr double POLL_PACE = 0.06;
inline constexpr double POLL_PAUSE = 0.8;
// A line of a read that comes later than this is no longer taken as its reply.
inline constexpr double POLL_LATE_LIMIT = 1.0;

// Polls for about `seconds` (whole cycles, at least one) and counts.
PollRun run_poll(Session& session, double seconds);

std::string poll_verdict(const PollCounts& counts);

}  // namespace tidewell::catcheck
