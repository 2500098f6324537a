/*
 * Turns two readings of the link's running counters into differences, and those differences into
 * one line for the log. Neither function keeps state or measures time: the caller holds the
 * earlier reading, and must take readings a minute apart for the line's wording to be true.
 */
#include "diag/link_summary.h"

#include <cstdint>
#include <vector>

namespace tidewell {

namespace {

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

YaesuCAT::Stats stats_since(const YaesuCAT::Stats& now, const YaesuCAT::Stats& before) {
    // A new link object starts from zero again; never report a negative count.
    const auto delta = [](std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a; };
    // A counter going from 40 to 43 gives 3; one that restarted and now reads 2 gives 2.
    YaesuCAT::Stats d;
    d.exchanges = delta(now.exchanges, before.exchanges);
    d.late = delta(now.late, before.late);
    d.refused = delta(now.refused, before.refused);
    d.unanswered = delta(now.unanswered, before.unanswered);
    d.foreign_lines = delta(now.foreign_lines, before.foreign_lines);
    d.retries = delta(now.retries, before.retries);
    d.refused_sets = delta(now.refused_sets, before.refused_sets);
    return d;
}

std::optional<std::string> link_trouble_line(const YaesuCAT::Stats& d) {
    std::vector<std::string> parts;
    if (d.retries > 0) parts.push_back(counted(d.retries, "read tried again", "reads tried again"));
    if (d.unanswered > 0) {
        parts.push_back(counted(d.unanswered, "reply missing", "replies missing"));
    }
    if (d.late > 0) parts.push_back(counted(d.late, "late reply awaited", "late replies awaited"));
    if (d.foreign_lines > 0) {
        parts.push_back(counted(d.foreign_lines, "stray line set aside",
                                "stray lines set aside"));
    }
    // `refused` and `refused_sets` add no part above, so a period with only those yields no line.
    if (parts.empty()) return std::nullopt;
    std::string line = "CAT link in the last minute: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += ", ";
        line += parts[i];
    }
    return line + ".";
}

}  // namespace tidewell
