// The once-a-minute line about what the CAT link rode through.
#include <gtest/gtest.h>

#include "diag/link_summary.h"

namespace tidewell::testing {
namespace {

TEST(LinkSummary, SaysWhatHappenedSinceTheLastLineAndNothingWhenTheLinkWasClean) {
    YaesuCAT::Stats before;
    before.exchanges = 100;
    before.retries = 2;
    before.late = 1;

    YaesuCAT::Stats quiet = before;
    quiet.exchanges = 900;
    quiet.refused = 40;  // a level refused in the radio's mode, asked once a cycle
    EXPECT_EQ(link_trouble_line(stats_since(quiet, before)), std::nullopt);

    const struct {
        std::uint64_t retries, unanswered, late, foreign;
        const char* line;
    } cases[] = {
        {1, 0, 0, 0, "CAT link in the last minute: 1 read tried again."},
        {3, 1, 4, 2,
         "CAT link in the last minute: 3 reads tried again, 1 reply missing, 4 late replies "
         "awaited, 2 stray lines set aside."},
        {0, 2, 1, 1,
         "CAT link in the last minute: 2 replies missing, 1 late reply awaited, 1 stray line "
         "set aside."},
    };
    for (const auto& c : cases) {
        YaesuCAT::Stats now = before;
        now.retries += c.retries;
        now.unanswered += c.unanswered;
        now.late += c.late;
        now.foreign_lines += c.foreign;
        EXPECT_EQ(link_trouble_line(stats_since(now, before)), std::optional<std::string>(c.line));
    }
    // A link made anew counts from zero: no wrapped-around counts.
    YaesuCAT::Stats fresh;
    fresh.retries = 1;
    EXPECT_EQ(link_trouble_line(stats_since(fresh, before)),
              std::optional<std::string>("CAT link in the last minute: 1 read tried again."));
}

}  // namespace
}  // namespace tidewell::testing
