// The in-process port: replies arrive on the clock's time, refused writes and hang-ups
// fail the way a real serial port does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cat/clock.h"
#include "radio/errors.h"
#include "sim/sim_port.h"

namespace tidewell::testing {
namespace {

class SimPortTest : public ::testing::Test {
  protected:
    SimPortTest() { radio->set_jitter(false); }

    std::unique_ptr<SerialPort> open(const std::string& name = "SIM") {
        return sim_port_opener(radio, clock, {"/dev/ttyUSB9"})(name, 38400);
    }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
};

TEST_F(SimPortTest, OnTimeReplyIsThereAtOnce) {
    auto port = open();
    EXPECT_TRUE(port->is_open());
    port->write_and_drain("ID;");
    EXPECT_EQ(port->read_available(), "ID0761;");
    EXPECT_EQ(port->read_available(), "");
}

TEST_F(SimPortTest, LateReplyArrivesOnlyWhenTheClockMoves) {
    auto port = open();
    radio->set_late_ms(300);
    port->write_and_drain("FA;");
    EXPECT_EQ(port->read_available(), "");
    clock->advance(0.299);
    EXPECT_EQ(port->read_available(), "");
    clock->advance(0.002);
    EXPECT_EQ(port->read_available(), "FA007200000;");
}

TEST_F(SimPortTest, DiscardDropsOnlyWhatHasArrived) {
    auto port = open();
    radio->set_split_ms(150);
    port->write_and_drain("FA;");
    port->discard_input();  // the first half goes
    EXPECT_EQ(port->read_available(), "00000;");  // the rest still comes
}

TEST_F(SimPortTest, SplitReplyTakesTwoReadsHoweverLateTheFirst) {
    auto port = open();
    radio->set_split_ms(150);
    port->write_and_drain("FA;");
    port->write_and_drain("VS;");
    clock->advance(5.0);  // a reader held up far past the split
    EXPECT_EQ(port->read_available(), "FA0072VS");
    EXPECT_EQ(port->read_available(), "00000;0;");
    EXPECT_EQ(port->read_available(), "");

    // A reader back before the split's time still gets the rest on its next read, so
    // how a loaded machine times the reads never changes what they see.
    port->write_and_drain("FA;");
    EXPECT_EQ(port->read_available(), "FA0072");
    EXPECT_EQ(port->read_available(), "00000;");
}

TEST_F(SimPortTest, RepliesKeepTheirOrder) {
    auto port = open();
    radio->set_doubled(true);
    port->write_and_drain("VS;");
    port->write_and_drain("ST;");
    radio->set_doubled(false);
    radio->set_late_ms(100);
    port->write_and_drain("FN;");
    radio->set_late_ms(0);
    port->write_and_drain("RT;");  // overtakes the late one
    EXPECT_EQ(port->read_available(), "VS0;VS0;ST0;ST0;RT0;");
    clock->advance(0.1);
    EXPECT_EQ(port->read_available(), "FN0;");
}

TEST_F(SimPortTest, AutoInformationArrivesOnReadsWithoutACommand) {
    auto port = open();
    radio->set_auto_information(true);
    radio->turn_dial(100, clock->now());
    radio->set_mode_at_radio('3', clock->now());
    const double due = *radio->next_due();
    clock->advance(due - clock->now() - 0.0001);
    const std::string early = port->read_available();
    clock->advance(SimRadio::AI_DELAY_MAX_S);
    const std::string all = early + port->read_available();
    EXPECT_TRUE(all == "FA007200100;MD03;" || all == "MD03;FA007200100;") << all;
    EXPECT_NE(all, early);  // the first line was not there before its moment
    EXPECT_EQ(port->read_available(), "");

    // A line falling due between a command and the read of its reply comes behind it.
    port->write_and_drain("FA007300000;");
    port->write_and_drain("ID;");
    clock->advance(0.1);
    EXPECT_EQ(port->read_available(), "ID0761;FA007300000;");
}

TEST_F(SimPortTest, UnsolicitedLineInASplitReplyKeepsTheTwoReads) {
    auto port = open();
    radio->set_split_ms(150);
    radio->set_auto_information(true);
    for (int i = 0; i < 10; ++i) {
        radio->turn_dial(10, clock->now());
        clock->advance(*radio->next_due() - clock->now() - 0.05);
        port->write_and_drain("ID;");
        const std::string first = port->read_available();
        const std::string both = first + port->read_available();
        EXPECT_FALSE(first.empty());
        EXPECT_NE(first, both);
        const std::string line = "FA" + std::to_string(7'200'010 + 10 * i).insert(0, 2, '0') + ";";
        std::string rest = both;
        ASSERT_NE(rest.find(line), std::string::npos) << both;
        rest.erase(rest.find(line), line.size());
        EXPECT_EQ(rest, "ID0761;") << both;
        clock->advance(1.0);
    }
}

TEST_F(SimPortTest, SlowBandRecallLandsHalfASecondLater) {
    auto port = open();
    Habits habits;
    habits.slow_band_recall = true;
    radio->set_habits(habits);
    radio->set_auto_information(true);

    port->write_and_drain("BS05;");
    port->write_and_drain("FA;");
    EXPECT_EQ(port->read_available(), "FA007200000;");  // not there yet
    clock->advance(0.1);
    port->write_and_drain("FA014074000;");  // sent meanwhile...
    clock->advance(SimRadio::AI_DELAY_MAX_S);
    EXPECT_EQ(port->read_available(), "FA014074000;");  // ... and reported
    clock->advance(0.5 - 0.1 - SimRadio::AI_DELAY_MAX_S - 0.001);
    port->write_and_drain("FA;");
    EXPECT_EQ(port->read_available(), "FA014074000;");

    clock->advance(0.001);  // the recall lands over it, and is reported as it does
    port->write_and_drain("AI0;FA;MD0;");
    EXPECT_EQ(port->read_available(), "FA014230000;MD02;");
    clock->advance(SimRadio::AI_DELAY_MAX_S);
    const std::string lines = port->read_available();
    EXPECT_TRUE(lines == "FA014230000;MD02;" || lines == "MD02;FA014230000;") << lines;
}

TEST_F(SimPortTest, RefusedWriteThrowsPermissionDeniedOnceAndSendsNothing) {
    auto port = open();
    radio->refuse_writes();
    EXPECT_THROW(port->write_and_drain("FA014200000;"), PermissionDeniedError);
    EXPECT_TRUE(radio->received().empty());
    port->write_and_drain("FA;");
    EXPECT_EQ(port->read_available(), "FA007200000;");
}

TEST_F(SimPortTest, HangUpKillsOpenPortsUntilClosed) {
    auto port = open();
    radio->hang_up();
    EXPECT_TRUE(port->is_open());  // like an unplugged USB port, until it is closed
    try {
        port->write_and_drain("ID;");
        FAIL() << "write went through a pulled cable";
    } catch (const PermissionDeniedError&) {
        FAIL() << "a hang-up is not a refused write";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "write failed: the device has hung up");
    }
    EXPECT_THROW(port->read_available(), SerialError);
    EXPECT_THROW(open(), SerialError);

    // Plugged back in, it is a new device: the old port stays dead, a new one works.
    radio->come_back();
    EXPECT_THROW(port->write_and_drain("ID;"), SerialError);
    auto fresh = open();
    fresh->write_and_drain("ID;");
    EXPECT_EQ(fresh->read_available(), "ID0761;");

    port->close();
    EXPECT_FALSE(port->is_open());
    port->close();  // twice is harmless
}

TEST_F(SimPortTest, OpenerTreatsChosenNamesAsMissing) {
    try {
        open("/dev/ttyUSB9");
        FAIL() << "opened a missing port";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "could not open port /dev/ttyUSB9: No such file or directory");
    }
    EXPECT_NO_THROW(open("/dev/ttyUSB0"));
    EXPECT_NO_THROW(open("COM3"));
}

TEST_F(SimPortTest, ClosedPortRefusesEverything) {
    auto port = open();
    port->write_and_drain("ID;");
    port->close();
    EXPECT_FALSE(port->is_open());
    EXPECT_THROW(port->write_and_drain("ID;"), SerialError);
    EXPECT_THROW(port->read_available(), SerialError);
    EXPECT_THROW(port->discard_input(), SerialError);
}

TEST_F(SimPortTest, PowerOffLeavesThePortOpenButQuiet) {
    auto port = open();
    port->write_and_drain("PS0;");
    port->write_and_drain("ID;");
    EXPECT_EQ(port->read_available(), "");
    EXPECT_TRUE(port->is_open());
}

}  // namespace
}  // namespace tidewell::testing
