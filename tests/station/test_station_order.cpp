// The order the station serves work in, and units of work that nothing comes between.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station_fixture.h"

namespace tidewell::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(StationTest, UnkeyGoesFirstThenOperatorWorkInOrderThenClientWork) {
    Strings ran;  // written on the station thread only, read after its last item
    std::vector<double> waited;
    const auto note = [&](std::string name) {
        return [&ran, name](YaesuCAT&) { ran.push_back(name); };
    };
    const auto wait_noted = [&](const WorkOutcome& outcome) { waited.push_back(outcome.waited_s); };

    const auto open = gate();
    station->submit(WorkClass::Client, note("client 1"), wait_noted);
    station->submit(WorkClass::Operator, note("operator 1"), wait_noted);
    station->submit(WorkClass::Client, note("client 2"), wait_noted);
    station->submit(WorkClass::Operator, note("operator 2"), wait_noted);
    station->unkey([&](const WorkOutcome& outcome) {
        ran.push_back("unkey");
        wait_noted(outcome);
    });
    clock->advance(5.0);  // the gate holds the station this long
    EXPECT_GE(station->longest_wait_s(), 5.0);
    open();
    run(WorkClass::Client, note("last"));
    EXPECT_EQ(station->longest_wait_s(), 0.0);

    EXPECT_EQ(ran, (Strings{"unkey", "operator 1", "operator 2", "client 1", "client 2", "last"}));
    EXPECT_EQ(sent(), Strings{"MX0;"});
    ASSERT_EQ(waited.size(), 5u);
    for (const double seconds : waited) EXPECT_GE(seconds, 5.0);
}

// The snapshot's only "MD0" read; right after it the unkey asked for meanwhile must go out,
// and the rest of the snapshot after that.
TEST_F(StationTest, RunningSnapshotLetsAnUnkeyThroughAtItsNextReadBoundary) {
    // Held by the hook itself: the station may still exchange after this body returns.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    on_exchange = [this, asked](const std::string& sent) {
        if (sent == "MD0;" && !asked->exchange(true)) station->unkey();
    };
    station->start_polling();
    ASSERT_TRUE(eventually([&] { return station->record().has_reading; }));
    station->stop_polling();

    const Strings log = sent();
    const auto md0 = std::find(log.begin(), log.end(), "MD0;");
    ASSERT_NE(md0, log.end());
    ASSERT_NE(md0 + 1, log.end());
    EXPECT_EQ(*(md0 + 1), "MX0;");
    EXPECT_NE(std::find(md0 + 2, log.end(), "MD1;"), log.end());
}

// Ten sharing clients hammer the station with three-command units while it polls; every
// unit's commands must reach the radio back to back, its pause included, whether it ran in
// a gap between polls or at a snapshot's read boundary. The clients go on until the
// station has begun a few snapshots among them.
TEST_F(StationTest, UnitsOfWorkReachTheRadioBackToBackWhilePollsAndOtherClientsRun) {
    constexpr int SUBMITTERS = 10;
    constexpr int MIN_UNITS = 10;
    constexpr int MAX_UNITS = 1000;
    constexpr int SNAPSHOTS = 3;
    const auto hz_of = [](int submitter, int unit) {
        return std::int64_t{3'000'000} + (submitter * MAX_UNITS + unit) * 10;
    };
    const auto wire = [](const char* name, std::int64_t hz) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%09lld;", name, static_cast<long long>(hz));
        return std::string(text);
    };
    // Held by the hook too: the station may still exchange after this body returns.
    auto begun = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& snapshots_begun = *begun;
    on_exchange = [begun](const std::string& command) {
        if (command == "VS;") ++*begun;
    };

    station->start_polling();
    std::vector<int> units(SUBMITTERS, 0);
    std::vector<std::thread> submitters;
    for (int s = 0; s < SUBMITTERS; ++s) {
        submitters.emplace_back([&, s] {
            for (int& u = units[s]; u < MAX_UNITS && (u < MIN_UNITS || snapshots_begun < SNAPSHOTS);
                 ++u) {
                const std::int64_t hz = hz_of(s, u);
                run(WorkClass::Client, [hz](YaesuCAT& link) {
                    link.set_vfo_b(hz);
                    link.clock().sleep(0.05);
                    link.set_vfo_b(hz + 1);
                    link.get_vfo_b();
                });
            }
        });
    }
    for (auto& submitter : submitters) submitter.join();
    station->stop_polling();
    // Otherwise nothing was there to come between the units.
    ASSERT_GE(snapshots_begun.load(), SNAPSHOTS);

    const Strings log = sent();
    std::map<std::string, std::size_t> position;  // each unit's first command is unique
    for (std::size_t i = 0; i < log.size(); ++i) position.emplace(log[i], i);
    for (int s = 0; s < SUBMITTERS; ++s) {
        for (int u = 0; u < units[s]; ++u) {
            const auto first = position.find(wire("FB", hz_of(s, u)));
            ASSERT_NE(first, position.end()) << s << "/" << u;
            const std::size_t at = first->second;
            ASSERT_LT(at + 2, log.size());
            EXPECT_EQ(log[at + 1], wire("FB", hz_of(s, u) + 1)) << s << "/" << u;
            EXPECT_EQ(log[at + 2], "FB;") << s << "/" << u;
        }
    }
}

}  // namespace
}  // namespace tidewell::testing
