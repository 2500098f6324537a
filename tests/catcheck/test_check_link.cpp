// The check's own exchanges: lines out of noisy bytes, replies told from other lines,
// late replies kept rather than lost, and no command that keys the transmitter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "catcheck/check_link.h"
#include "catcheck/reply_parse.h"
#include "sim/sim_port.h"

namespace tidewell::testing {
namespace {

using catcheck::CheckLink;
using catcheck::Outcome;

TEST(LineBuffer, TakesLinesOutOfNoise) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"FA007200000;"}, {"FA007200000;"}},
        {{"\xff\xfe" "ID0761;\r\n"}, {"ID0761;"}},
        {{"FA0072", "00000;MD0", "1;"}, {"FA007200000;", "MD01;"}},
        {{"?;?;"}, {"?;", "?;"}},
        {{";\r\n;"}, {}},
        {{"FA00\x80" "7200000;"}, {"FA007200000;"}},
    };
    for (const Case& c : cases) {
        catcheck::LineBuffer buffer;
        std::vector<std::string> lines;
        for (const std::string& chunk : c.chunks) {
            for (auto& line : buffer.feed(chunk)) lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.chunks.front();
    }
}

TEST(CheckLink, KnowsWhichCommandsKeyTheTransmitter) {
    for (const char* command : {"MX1;", "TX1;", "TX2;", "MX1", "TX1"}) {
        EXPECT_TRUE(catcheck::keys_transmitter(command)) << command;
    }
    for (const char* command : {"MX;", "TX;", "MX0;", "TX0;", "MG050;", "MD03;"}) {
        EXPECT_FALSE(catcheck::keys_transmitter(command)) << command;
    }
}

TEST(ReplyParse, ReadsOnlyTheExpectedForms) {
    EXPECT_EQ(catcheck::parse_frequency("FA007200000;", "FA"), 7'200'000);
    EXPECT_EQ(catcheck::parse_frequency("FB1296000000;", "FB"), 1'296'000'000);
    EXPECT_EQ(catcheck::parse_digit("VS1;", "VS"), 1);
    EXPECT_EQ(catcheck::parse_mode("MD0C;", "MD0"), 'C');
    EXPECT_EQ(catcheck::parse_level("MG050;", "MG"), 50);
    EXPECT_EQ(catcheck::parse_meter_code("RM6000000;"), 6);
    EXPECT_EQ(catcheck::parse_body("MS30;", "MS"), "30");
    // Anything else gives no value.
    EXPECT_FALSE(catcheck::parse_frequency("FA7200000;", "FA"));
    EXPECT_FALSE(catcheck::parse_frequency("FB007200000;", "FA"));
    EXPECT_FALSE(catcheck::parse_frequency("FA007200000", "FA"));
    EXPECT_FALSE(catcheck::parse_digit("VS10;", "VS"));
    EXPECT_FALSE(catcheck::parse_mode("MD0Z;", "MD0"));
    EXPECT_FALSE(catcheck::parse_level("MG50;", "MG"));
    EXPECT_FALSE(catcheck::parse_level("?;", "MG"));
    EXPECT_FALSE(catcheck::parse_meter_code("RM;"));
}

class CheckLinkOnSim : public ::testing::Test {
  protected:
    CheckLinkOnSim() { radio->set_jitter(false); }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    SimPort port{radio, clock};
    CheckLink link{port, *clock, nullptr};
};

// A reply is waited for up to about 0.3 s and timed; a later one is not taken for the
// reply, but neither is it lost: the next exchange shows it as having come before it. A
// setting waits longer, so a refusal as late as the real radio's late replies still counts.
TEST_F(CheckLinkOnSim, WaitsForALateReplyAndKeepsAnOverdueOne) {
    radio->set_late_ms(200);
    const auto late = link.read("MG;");
    EXPECT_EQ(late.outcome, Outcome::Answered);
    EXPECT_EQ(late.reply, "MG050;");
    EXPECT_NEAR(late.seconds, 0.2, CheckLink::READ_STEP + 1e-9);

    radio->set_late_ms(500);
    const auto overdue = link.read("PC;");
    EXPECT_EQ(overdue.outcome, Outcome::Quiet);
    EXPECT_EQ(overdue.raw, "");
    EXPECT_GT(overdue.seconds, CheckLink::REPLY_WAIT);
    clock->advance(0.3);
    radio->set_late_ms(0);
    const auto next = link.read("MG;");
    EXPECT_EQ(next.earlier, "PC050;");
    EXPECT_EQ(next.reply, "MG050;");

    radio->set_late_ms(400);
    const auto refused = link.set("MS33;");
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_NEAR(refused.seconds, 0.4, CheckLink::READ_STEP + 1e-9);
}

// Lines of other commands (auto information, say) in front of the reply are kept apart.
TEST_F(CheckLinkOnSim, TellsTheReplyFromOtherLines) {
    radio->set_stray("FA014074000;", "");
    const auto read = link.read("MG;");
    EXPECT_EQ(read.reply, "MG050;");
    EXPECT_EQ(read.raw, "FA014074000;MG050;");
    EXPECT_EQ(read.foreign, std::vector<std::string>{"FA014074000;"});

    radio->set_stray("", "");
    const auto refused = link.set("MS33;");
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_TRUE(refused.setting);
    const auto taken = link.set("MS02;");
    EXPECT_EQ(taken.outcome, Outcome::Quiet);
    EXPECT_EQ(radio->state().meter_select, 2);
}

TEST_F(CheckLinkOnSim, NeverSendsATransmitCommand) {
    for (const char* command : {"MX1;", "TX1;", "TX2;"}) {
        EXPECT_THROW(link.set(command), std::logic_error) << command;
    }
    EXPECT_TRUE(radio->received().empty());
    EXPECT_FALSE(radio->state().transmitting());
}

TEST_F(CheckLinkOnSim, PulledCableEndsTheLink) {
    radio->hang_up();
    EXPECT_THROW(link.read("FA;"), catcheck::LinkLost);
    EXPECT_FALSE(link.alive());
    radio->come_back();
    EXPECT_THROW(link.read("FA;"), catcheck::LinkLost);
}

}  // namespace
}  // namespace tidewell::testing
