// The poll count sorts every reply the way Tidewell would have met it: in time, refused,
// late, missing, or a line that answers nothing in flight.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cat/clock.h"
#include "catcheck/poll_count.h"
#include "sim/sim_port.h"

namespace tidewell::testing {
namespace {

using catcheck::PollCounts;

TEST(PollCount, SortsEveryReply) {
    constexpr int READS = static_cast<int>(catcheck::POLL_READS.size());
    struct Case {
        const char* name;
        std::function<void(SimRadio&)> fault;
        PollCounts expected;  // for one cycle
    };
    const Case cases[] = {
        {"a well-behaved radio", [](SimRadio&) {}, {READS, READS, 0, 0, 0, 0, 0.0, 1}},
        {"MG refused", [](SimRadio& r) { r.add_error_command("MG"); },
         {READS, READS - 1, 1, 0, 0, 0, 0.0, 1}},
        {"every reply 150 ms late", [](SimRadio& r) { r.set_late_ms(150); },
         {READS, 0, 0, READS, 0, 0, 0.15, 1}},
        {"every reply twice", [](SimRadio& r) { r.set_doubled(true); },
         {READS, READS, 0, 0, 0, READS, 0.0, 1}},
        {"no replies", [](SimRadio& r) { r.set_silent(true); },
         {READS, 0, 0, 0, READS, 0, 0.0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto radio = std::make_shared<SimRadio>();
        auto clock = std::make_shared<VirtualClock>();
        c.fault(*radio);
        SimPort port(radio, clock);
        catcheck::CheckLink link(port, *clock, nullptr);
        catcheck::Session session(link, nullptr);

        const PollCounts got = catcheck::run_poll(session, 0.1).counts;

        const PollCounts& want = c.expected;
        EXPECT_EQ(got.reads, want.reads);
        EXPECT_EQ(got.on_time, want.on_time);
        EXPECT_EQ(got.refused, want.refused);
        EXPECT_EQ(got.late, want.late);
        EXPECT_EQ(got.missing, want.missing);
        EXPECT_EQ(got.foreign, want.foreign);
        EXPECT_NEAR(got.latest, want.latest, 0.006);
        EXPECT_EQ(got.cycles, want.cycles);
    }
}

// The poll keeps Tidewell's pace: a read every 60 ms and a 0.8 s pause per cycle, cycles
// until the time asked for is over.
TEST(PollCount, KeepsTidewellsPace) {
    auto radio = std::make_shared<SimRadio>();
    auto clock = std::make_shared<VirtualClock>();
    SimPort port(radio, clock);
    catcheck::CheckLink link(port, *clock, nullptr);
    catcheck::Session session(link, nullptr);
    const double start = clock->now();

    const auto run = catcheck::run_poll(session, 5.0);

    const double cycle = catcheck::POLL_READS.size() * catcheck::POLL_PACE + catcheck::POLL_PAUSE;
    EXPECT_EQ(run.counts.cycles, 3);  // cycles start at 0, 2.06 and 4.12 s
    EXPECT_NEAR(clock->now() - start, 3 * cycle, 0.01);
    EXPECT_EQ(radio->received().size(), 3 * catcheck::POLL_READS.size());
    ASSERT_EQ(run.first_cycle.size(), catcheck::POLL_READS.size());
    EXPECT_EQ(run.first_cycle[3], (std::pair<std::string, std::string>{"FA;", "FA007200000;"}));
}

}  // namespace
}  // namespace tidewell::testing
