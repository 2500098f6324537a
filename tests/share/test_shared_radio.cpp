// The shared radio over the simulated radio: client writes become the command set's
// operations on the one link; refused writes send nothing; PTT is refused until allowed,
// held by one client at a time, and the radio is unkeyed whenever its holder goes away,
// the link comes back after a loss, the operator withdraws the permission or the window
// closes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "share/shared_radio.h"
#include "station/record_board.h"
#include "sim/sim_port.h"

namespace tidewell::testing {
namespace {

// The id is what ptt_holder returns; the protocol and address make up the client's name in the log
// lines.
const ClientRef WSJTX{1, ShareProtocol::Rigctld, "127.0.0.1:50001"};
const ClientRef FLDIGI{2, ShareProtocol::XmlRpc, "[::1]:50002"};

// Runs the real command set against a simulated radio. A write goes from submit to SharedRadio's
// worker, through the exchange callback to cat and then into board, which view reads back.
class SharedRadioTest : public ::testing::Test {
  protected:
    // The link must be up before the snapshot for the record to count as known. Clearing last
    // removes the connect and readout traffic, so received() holds only what a test causes.
    SharedRadioTest() {
        radio->set_jitter(false);
        cat.connect("COM3", 38400);
        board.link_up();
        board.take_snapshot(cat.status_snapshot());
        radio->clear_received();
    }
    // Stops the sharing while cat, board and the log, which its callbacks use, all still exist.
    ~SharedRadioTest() override { shared.shutdown(); }

    // Turns the callback into a blocking call. The promise is shared with the callback, so it
    // lives as long as either side needs it.
    WriteOutcome write(const ClientRef& client, const RadioWrite& w) {
        auto promise = std::make_shared<std::promise<WriteOutcome>>();
        auto future = promise->get_future();
        shared.submit(client, w, [promise](const WriteOutcome& o) { promise->set_value(o); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        return future.get();
    }
    // The worker runs on its own thread: wait for the radio to have heard `command`.
    bool radio_heard(const std::string& command) {
        // Tries 500 times with 2 ms between, so it gives up after a second or more. It matches
        // anywhere in the received list, so clear the list first if the same command may already
        // be there.
        for (int i = 0; i < 500; ++i) {
            for (const auto& c : radio->received())
                if (c == command) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<std::string> log() {
        // Lines may be added from the worker's thread, so the list is copied under the lock.
        std::lock_guard<std::mutex> guard(log_mutex);
        return lines;
    }

    // Declaration order matters: cat is built from radio and clock, and shared, whose callbacks
    // use cat, board and the log, comes last so that it is destroyed first.
    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    YaesuCAT cat{sim_port_opener(radio, clock), clock};
    RecordBoard board;
    std::mutex log_mutex;
    std::vector<std::string> lines;
    // The test's link has no station: each write runs at once on the worker's thread and
    // is laid over the record as the station lays it.
    SharedRadio shared{*clock, [this] { return board.current(); },
                       [this](const std::string& line) {
                           std::lock_guard<std::mutex> guard(log_mutex);
                           lines.push_back(line);
                       },
                       [this](const RadioWrite& w, const std::function<void(YaesuCAT&)>& exchange) {
                           // The exchange comes first: if it throws, the record is not touched.
                           // The write is then stamped with the time after the exchange, not
                           // before it.
                           exchange(cat);
                           board.take_write(record_patch_for(w), clock->now());
                       }};
};

TEST_F(SharedRadioTest, WritesBecomeTheCommandSetsOperations) {
    struct Case {
        RadioWrite write;
        std::string command;
    };
    // VFO A is active: its mode goes to the main side, VFO B's to the sub side.
    const Case cases[] = {
        {RadioWrite::frequency('A', 14'074'000), "FA014074000;"},
        {RadioWrite::frequency('B', 7'074'500), "FB007074500;"},
        {RadioWrite::set_mode('A', "DATA-U"), "MD0C;"},
        {RadioWrite::set_mode('B', "CW-U"), "MD13;"},
        {RadioWrite::split(true), "ST1;"},
        {RadioWrite::set_power(20), "PC020;"},
        {RadioWrite::active_vfo('B'), "VS1;"},
    };
    for (const Case& c : cases) {
        radio->clear_received();
        const WriteOutcome outcome = write(WSJTX, c.write);
        EXPECT_TRUE(outcome.ok()) << c.command << ": " << outcome.message;
        // Comparing the whole list also proves that a write sends one command and no extra query.
        EXPECT_EQ(radio->received(), std::vector<std::string>{c.command});
    }
    const SimState s = radio->state();
    EXPECT_EQ(s.hz[VFO_A], 14'074'000);
    EXPECT_EQ(s.mode[VFO_A], 'C');
    EXPECT_EQ(s.mode[VFO_B], '3');
    EXPECT_TRUE(s.split);
    EXPECT_EQ(s.active, VFO_B);
}

// Covers a frequency above the range, one below it, an unknown mode and a VFO that does not exist,
// all refused as BadArgument.
TEST_F(SharedRadioTest, WritesItCannotDoAreRefusedWithoutTouchingTheRadio) {
    EXPECT_EQ(write(WSJTX, RadioWrite::frequency('A', 76'000'000)).error, ShareError::BadArgument);
    EXPECT_EQ(write(WSJTX, RadioWrite::frequency('A', 29'999)).error, ShareError::BadArgument);
    EXPECT_EQ(write(WSJTX, RadioWrite::set_mode('A', "WFM")).error, ShareError::BadArgument);
    EXPECT_EQ(write(WSJTX, RadioWrite::frequency('C', 7'000'000)).error, ShareError::BadArgument);

    // Both sides are taken down: cat closes the port and board marks the record as no longer
    // known, which is what view looks at.
    cat.disconnect();
    board.link_down();
    const WriteOutcome away = write(WSJTX, RadioWrite::frequency('A', 7'000'000));
    EXPECT_EQ(away.error, ShareError::RadioAway);
    EXPECT_FALSE(shared.view()) << "no stale reads while the link is closed";
    // The list was last cleared in the constructor, so this covers the refused arguments as well
    // as the write after the disconnect.
    EXPECT_TRUE(radio->received().empty());
}

TEST_F(SharedRadioTest, PttIsRefusedUntilAllowedAndHeldByOneClientAtATime) {
    // The permission starts off, so keying is refused before anything is sent.
    const WriteOutcome refused = write(WSJTX, RadioWrite::ptt(true));
    EXPECT_EQ(refused.error, ShareError::PttNotAllowed);
    EXPECT_TRUE(radio->received().empty());

    shared.set_allow_ptt(true);
    EXPECT_TRUE(write(WSJTX, RadioWrite::ptt(true)).ok());
    EXPECT_TRUE(radio->state().mox);
    EXPECT_EQ(shared.ptt_holder(), WSJTX.id);
    EXPECT_TRUE(shared.view()->transmitting) << "a client reading PTT back sees it keyed";

    // The hold belongs to the client, not to the permission, so a second client is refused
    // although PTT is allowed.
    EXPECT_EQ(write(FLDIGI, RadioWrite::ptt(true)).error, ShareError::PttHeld);
    // Unkeying is always accepted, from anyone.
    EXPECT_TRUE(write(FLDIGI, RadioWrite::ptt(false)).ok());
    // An unkey from someone other than the holder clears the hold as well as the radio; otherwise
    // the next keying would be refused as held.
    EXPECT_FALSE(radio->state().mox);
    EXPECT_FALSE(shared.ptt_holder());
    EXPECT_TRUE(write(FLDIGI, RadioWrite::ptt(true)).ok()) << "free again";

    // The exact list also fixes what is logged: each refusal gives its reason, and an unkey by
    // another client names the one that held PTT.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "Radio sharing: PTT refused for rigctld client 127.0.0.1:50001 — PTT from "
                         "clients is not allowed (\"Allow PTT from clients\" is off)",
                         "Radio sharing: PTT on from rigctld client 127.0.0.1:50001",
                         "Radio sharing: PTT refused for XML-RPC client [::1]:50002 — PTT is held "
                         "by rigctld client 127.0.0.1:50001",
                         "Radio sharing: PTT off from XML-RPC client [::1]:50002 (held by rigctld "
                         "client 127.0.0.1:50001)",
                         "Radio sharing: PTT on from XML-RPC client [::1]:50002",
                     }));
}

// Two ways to lose PTT without the client unkeying: its release and the withdrawn permission. Each
// must send MX0; and drop the holder.
TEST_F(SharedRadioTest, TheRadioIsUnkeyedWhenItsHolderGoesAwayOrLosesThePermission) {
    shared.set_allow_ptt(true);
    ASSERT_TRUE(write(WSJTX, RadioWrite::ptt(true)).ok());
    // If this release had any effect, it would log a line and shift the indexes checked below.
    shared.release_ptt(FLDIGI, "disconnected while holding PTT");  // holds nothing
    shared.release_ptt(WSJTX, "disconnected while holding PTT");
    EXPECT_TRUE(radio_heard("MX0;"));
    EXPECT_FALSE(shared.ptt_holder());

    // Without this, the first MX0; would satisfy the second wait.
    radio->clear_received();
    ASSERT_TRUE(write(FLDIGI, RadioWrite::ptt(true)).ok());
    shared.set_allow_ptt(false);
    EXPECT_TRUE(radio_heard("MX0;"));
    EXPECT_FALSE(shared.ptt_holder());

    const auto lines = log();
    EXPECT_EQ(lines.at(1), "Radio sharing: radio unkeyed — rigctld client 127.0.0.1:50001 "
                           "disconnected while holding PTT");
    EXPECT_EQ(lines.at(3), "Radio sharing: radio unkeyed — PTT from clients is no longer "
                           "allowed (held by XML-RPC client [::1]:50002)");
}

// The link goes while the radio is keyed, so no unkey can be sent. The hold ends at once, but the
// unkey stays owed and is sent when the link returns, without any client asking.
TEST_F(SharedRadioTest, AfterALostLinkTheOwedUnkeyGoesOutFirst) {
    shared.set_allow_ptt(true);
    ASSERT_TRUE(write(WSJTX, RadioWrite::ptt(true)).ok());
    cat.disconnect();
    board.link_lost("Radio disconnected");
    shared.link_lost();
    EXPECT_FALSE(shared.ptt_holder());
    // Even an unkey fails while the radio is away, so the client is not told that the radio is
    // unkeyed.
    EXPECT_EQ(write(WSJTX, RadioWrite::ptt(false)).error, ShareError::RadioAway);

    // Cleared before reconnecting so that the MX0; found below can only come from the new link.
    radio->clear_received();
    cat.connect("COM3", 38400);
    board.link_up();
    shared.link_up();
    EXPECT_TRUE(radio_heard("MX0;"));
    EXPECT_FALSE(radio->state().mox);
    EXPECT_EQ(log().back(), "Radio sharing: sending the MOX off owed since the link was lost");
}

// A snapshot shows the radio as it was when its reading began. One begun before the keying reads
// unkeyed only because it is old, and ending the hold on it would leave a keyed radio without a
// holder.
TEST_F(SharedRadioTest, AHoldEndsWhenTheRadioReadsUnkeyedAfterTheKeying) {
    shared.set_allow_ptt(true);
    const Snapshot before = cat.status_snapshot();  // began before the keying
    ASSERT_TRUE(write(WSJTX, RadioWrite::ptt(true)).ok());
    shared.snapshot_applied(before);
    EXPECT_EQ(shared.ptt_holder(), WSJTX.id);

    // Changed in the simulated radio directly, so SharedRadio can learn of it only from the next
    // snapshot.
    radio->set_mox(false);  // the TX time-out, say
    shared.snapshot_applied(cat.status_snapshot());
    EXPECT_FALSE(shared.ptt_holder());
}

TEST_F(SharedRadioTest, ClosingUnkeysTheHolderAndRefusesWhatFollows) {
    shared.set_allow_ptt(true);
    ASSERT_TRUE(write(WSJTX, RadioWrite::ptt(true)).ok());
    // The radio's state is checked next without any wait, so the unkey must have gone out before
    // shutdown returns. The fixture's destructor calls it again, so a second call must do no harm.
    shared.shutdown();
    EXPECT_FALSE(radio->state().mox);
    EXPECT_EQ(write(WSJTX, RadioWrite::frequency('A', 7'000'000)).error, ShareError::ShuttingDown);
}

TEST_F(SharedRadioTest, AFullQueueRefusesMoreButNeverAnUnkey) {
    // Hold the worker inside the first write's completion, so the rest wait.
    std::mutex gate;
    // Locked before the first submit, so that write's completion blocks the worker until held is
    // unlocked.
    std::unique_lock<std::mutex> held(gate);
    shared.submit(WSJTX, RadioWrite::frequency('A', 7'001'000),
                  [&gate](const WriteOutcome&) { std::lock_guard<std::mutex> wait(gate); });
    // Gives the worker time to take the first write off the queue, so that the loop below fills
    // all the places itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<int> done{0};
    for (std::size_t i = 0; i < SharedRadio::kMaxQueuedWrites; ++i) {
        shared.submit(WSJTX, RadioWrite::frequency('A', 7'002'000),
                      [&done](const WriteOutcome&) { ++done; });
    }
    std::promise<WriteOutcome> busy;
    shared.submit(WSJTX, RadioWrite::set_power(10), [&busy](const WriteOutcome& o) { busy.set_value(o); });
    // Returns while the worker is still blocked, so a refused write must be answered without
    // waiting for its turn.
    EXPECT_EQ(busy.get_future().get().error, ShareError::Busy);
    std::atomic<bool> unkeyed{false};
    // Submitted to the same full queue that just refused a power change, yet it must go through,
    // or a busy client could keep the radio keyed.
    shared.submit(WSJTX, RadioWrite::ptt(false), [&](const WriteOutcome& o) { unkeyed = o.ok(); });
    // Nothing queued can finish before this; the loop then gives the writes time to complete.
    held.unlock();
    for (int i = 0; i < 500 && done < static_cast<int>(SharedRadio::kMaxQueuedWrites); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(unkeyed);
    // Every queued write calls back once: a lost callback would leave the count short.
    EXPECT_EQ(done, static_cast<int>(SharedRadio::kMaxQueuedWrites));
}

}  // namespace
}  // namespace tidewell::testing
