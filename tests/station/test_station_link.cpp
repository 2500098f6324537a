// Opening and closing the link through the station: the record follows, and closing it,
// even in the middle of a snapshot, is not mistaken for losing it.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station_fixture.h"

namespace tidewell::testing {
namespace {

TEST_F(StationTest, DisconnectInTheMiddleOfASnapshotIsNoLossAndConnectStartsAfresh) {
    std::mutex mutex;
    std::vector<std::string> losses;
    station->set_link_lost_listener([&](const std::string& error) {
        std::lock_guard<std::mutex> guard(mutex);
        losses.push_back(error);
    });
    std::promise<WorkOutcome> closed;
    // The hook stays with the fixture after this body has returned, and the station may
    // still exchange until the fixture stops it: it holds its flag itself, and touches
    // nothing of this body once the flag is set.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    on_exchange = [this, asked, &closed](const std::string& command) {
        if (command != "MD0;" || asked->exchange(true)) return;
        station->disconnect([&closed](const WorkOutcome& outcome) { closed.set_value(outcome); });
    };
    station->start_polling();
    EXPECT_TRUE(closed.get_future().get().ok());
    EXPECT_FALSE(station->polling());
    EXPECT_EQ(station->record().link, LinkState::Down);
    EXPECT_EQ(sent().back(), "MD0;");  // nothing of the snapshot after the close

    std::promise<WorkOutcome> opened;
    station->connect("COM3", 38400, true,
                     [&](const WorkOutcome& outcome) { opened.set_value(outcome); });
    EXPECT_TRUE(opened.get_future().get().ok());
    EXPECT_EQ(station->record().link, LinkState::Up);
    EXPECT_FALSE(station->record().has_reading);
    station->start_polling();
    ASSERT_TRUE(eventually([&] { return station->record().has_reading; }));
    station->stop_polling();

    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_TRUE(losses.empty());
}

TEST_F(StationTest, FailedConnectLeavesTheLinkDown) {
    EXPECT_EQ(station->record().link, LinkState::Up);  // handed over open
    radio->hang_up();  // no device to open
    std::promise<WorkOutcome> result;
    station->connect("COM3", 38400, true, [&](const WorkOutcome& o) { result.set_value(o); });
    EXPECT_FALSE(result.get_future().get().ok());
    EXPECT_EQ(station->record().link, LinkState::Down);
}

}  // namespace
}  // namespace tidewell::testing
