// Stopping the station: unkeying still goes out, nothing pending is dropped silently, and
// a running snapshot does not hold the stop.
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station_fixture.h"

namespace tidewell::testing {
namespace {

using Strings = std::vector<std::string>;

// An exception_ptr reveals its type only when rethrown, so the stored error is thrown and caught
// again here. An empty error or one of another type gives false.
bool stopped_error(const WorkOutcome& outcome) {
    try {
        if (outcome.error) std::rethrow_exception(outcome.error);
    } catch (const StationStoppedError&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST_F(StationTest, StopUnkeysThenFailsEveryPendingItemAndLaterOnes) {
    std::mutex mutex;
    std::vector<WorkOutcome> outcomes;
    const auto keep = [&](const WorkOutcome& outcome) {
        std::lock_guard<std::mutex> guard(mutex);
        outcomes.push_back(outcome);
    };
    // If this ever ran, an FA command would appear in sent(); the check for exactly "MX0;"
    // therefore proves that none of the queued items reached the radio.
    const auto never = [](YaesuCAT& link) { link.set_vfo_a(1'000'000); };

    const auto open = gate();
    station->submit(WorkClass::Operator, never, keep);
    station->submit(WorkClass::Client, never, keep);
    station->submit(WorkClass::Operator, never, keep);
    // The gate still holds the station thread, so stop() runs on a thread of its own. The gate
    // opens only once stopping() is true; opened earlier, it could let the station serve the
    // queued items before the stop.
    std::thread closing([&] { station->stop([](YaesuCAT& link) { link.set_mox(false); }); });
    ASSERT_TRUE(eventually([&] { return station->stopping(); }));
    open();
    closing.join();

    station->submit(WorkClass::Urgent, never, keep);  // after the stop: failed at once
    EXPECT_EQ(sent(), Strings{"MX0;"});
    std::lock_guard<std::mutex> guard(mutex);
    // Three items queued behind the gate plus the one submitted after the stop.
    ASSERT_EQ(outcomes.size(), 4u);
    for (const WorkOutcome& outcome : outcomes) EXPECT_TRUE(stopped_error(outcome));
}

// The stop comes while the snapshot's "MD0" read is under way: the snapshot is abandoned at
// the next boundary, so the only command after it is the unkey asked for by the stop.
TEST_F(StationTest, StopDuringASnapshotAbandonsItAtTheNextBoundary) {
    std::atomic<bool> reached{false};
    on_exchange = [&](const std::string& command) {
        if (command != "MD0;" || reached.exchange(true)) return;
        // This hook runs on the station thread, so waiting here keeps the first MD0 exchange
        // unfinished until the stop is flagged. Later MD0 commands return at once because
        // exchange() then yields true.
        eventually([&] { return station->stopping(); });
    };
    station->start_polling();
    ASSERT_TRUE(eventually([&] { return reached.load(); }));
    station->stop([](YaesuCAT& link) { link.set_mox(false); });

    const Strings log = sent();
    const auto md0 = std::find(log.begin(), log.end(), "MD0;");
    ASSERT_NE(md0, log.end());
    EXPECT_EQ(Strings(md0 + 1, log.end()), Strings{"MX0;"});
    // Polling starts with no reading on record, and the abandoned snapshot must not supply one.
    EXPECT_FALSE(station->record().has_reading);
}

struct LinkFault {
    const char* name;
    void (*apply)(SimRadio&);
};

class LinkLossTest : public StationTest, public ::testing::WithParamInterface<LinkFault> {};

TEST_P(LinkLossTest, IsReportedOnceAndPollingStops) {
    std::mutex mutex;
    Strings reports;
    station->set_link_lost_listener([&](const std::string& error) {
        std::lock_guard<std::mutex> guard(mutex);
        reports.push_back(error);
    });
    station->start_polling();
    // One full snapshot first, so the fault strikes a link that was working.
    ASSERT_TRUE(eventually([&] { return station->record().has_reading; }));
    GetParam().apply(*radio);
    ASSERT_TRUE(eventually([&] { return !station->polling(); }));

    const std::size_t sent_at_loss = sent().size();
    run(WorkClass::Operator, [](YaesuCAT&) {});  // the station has gone round its loop
    // Pauses cost no real time on the virtual clock, so a station still polling would add commands
    // to sent() well within these 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sent().size(), sent_at_loss);
    const RadioRecord record = station->record();
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(record.link, LinkState::Lost);
    EXPECT_EQ(record.link_error, reports[0]);
}

// The last argument names each case after its fault, as in IsReportedOnceAndPollingStops/Silent.
INSTANTIATE_TEST_SUITE_P(Faults, LinkLossTest,
                         ::testing::Values(LinkFault{"Silent", [](SimRadio& r) { r.set_silent(true); }},
                                           LinkFault{"CablePulled", [](SimRadio& r) { r.hang_up(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewell::testing
