// Each fault of the simulated radio, as the bytes and timing it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_radio.h"

namespace tidewell::testing {
namespace {

class SimFaults : public ::testing::Test {
  protected:
    SimFaults() { radio.set_jitter(false); }

    // Keeps the separate emissions with their delays, where reply_to gives only the text. Tests of
    // timing or of how a reply is divided need this form.
    std::vector<Emission> send(const std::string& bytes) { return radio.handle(bytes); }

    SimRadio radio;
};

TEST_F(SimFaults, SilentTakesNothingInAndSendsNothing) {
    radio.set_silent(true);
    EXPECT_TRUE(send("ID;").empty());
    // Both sets would show afterwards if they had been taken: the frequency would differ and the
    // radio would be off.
    EXPECT_TRUE(send("FA014200000;PS0;").empty());
    radio.set_silent(false);
    EXPECT_EQ(radio.reply_to("FA;PS;"), "FA007200000;PS1;");
    EXPECT_EQ(radio.received().front(), "ID;");  // it did arrive
}

TEST_F(SimFaults, ErrorAllRefusesEverythingWithoutEffect) {
    radio.set_error_all(true);
    // One refusal per command, sets included, though a set is normally silent.
    EXPECT_EQ(radio.reply_to("ID;FA014200000;MX1;"), "?;?;?;");
    radio.set_error_all(false);
    EXPECT_EQ(radio.reply_to("FA;MX;"), "FA007200000;MX0;");
}

TEST_F(SimFaults, ErrorForChosenCommandsOnly) {
    radio.add_error_command("SM0");
    radio.add_error_command("NB0");
    // The name NB0 covers the read NB0; and the set NB01; alike, while NR0 is untouched.
    EXPECT_EQ(radio.reply_to("SM0;ID;NB0;NB01;NR0;"), "?;ID0761;?;?;NR00;");
    radio.clear_error_commands();
    EXPECT_EQ(radio.reply_to("SM0;NB0;"), "SM0018;NB00;");
}

TEST_F(SimFaults, StrayBytesSurroundEveryReply) {
    radio.set_stray(std::string(Faults::DEFAULT_STRAY_BEFORE),
                    std::string(Faults::DEFAULT_STRAY_AFTER));
    // A hex escape in C++ swallows all hex digits that follow. ID can stand right after \x80, but
    // a reply starting with FA would need the literal split in two.
    EXPECT_EQ(send("ID;"), (std::vector<Emission>{{0.0, "\xFF\xFE\x80ID0761;\r\n\xF8"}}));
    EXPECT_TRUE(send("FA014200000;").empty());  // a set command still sends nothing
    // Noise may itself look like a refusal ahead of the true reply.
    radio.set_stray("?;", "");
    EXPECT_EQ(radio.reply_to("VS;"), "?;VS0;");
}

TEST_F(SimFaults, SplitSendsTheRestLater) {
    radio.set_split_ms(150);
    // The cut falls at half the length, rounded down: 12 bytes go as 6 and 6, and the 7 of ID0761;
    // below as 3 and 4.
    EXPECT_EQ(send("FA;"), (std::vector<Emission>{{0.0, "FA0072"}, {0.15, "00000;", true}}));
    radio.set_late_ms(300);  // lateness moves both halves
    EXPECT_EQ(send("ID;"), (std::vector<Emission>{{0.3, "ID0"}, {0.45, "761;", true}}));
}

TEST_F(SimFaults, DoubledAndLateReplies) {
    radio.set_doubled(true);
    // Both copies travel in one emission, not as two.
    EXPECT_EQ(send("ID;"), (std::vector<Emission>{{0.0, "ID0761;ID0761;"}}));
    radio.set_doubled(false);
    radio.set_late_ms(250);
    EXPECT_EQ(send("VS;"), (std::vector<Emission>{{0.25, "VS0;"}}));
}

TEST_F(SimFaults, FaultsShapeRefusalsToo) {
    radio.set_error_all(true);
    radio.set_doubled(true);
    radio.set_stray("\xFF", "");
    // Doubling comes inside the noise: the stray byte appears once, ahead of both refusals.
    EXPECT_EQ(radio.reply_to("ID;"), "\xFF?;?;");
}

TEST_F(SimFaults, Rm6ZeroLeavesTheBareReadWorking) {
    radio.set_rm6_zero(true);
    // Keyed, so the zero below comes from the fault and not from an idle transmitter.
    radio.reply_to("MX1;");
    EXPECT_EQ(radio.reply_to("RM6;"), "RM6000000;");
    EXPECT_EQ(radio.reply_to("MS03;RM;"), "RM6015000;");
    // At the starting 50 W, half of the full-power 165 is 82.5, expected as 083.
    EXPECT_EQ(radio.reply_to("RM5;"), "RM5083000;");
}

TEST_F(SimFaults, RefusedWritesAreCountedDown) {
    // Each take uses up one refusal, so the third finds none left.
    radio.refuse_writes(2);
    EXPECT_TRUE(radio.take_refused_write());
    EXPECT_TRUE(radio.take_refused_write());
    EXPECT_FALSE(radio.take_refused_write());
}

TEST_F(SimFaults, UnpluggedRadioHearsNothingAndComesBackAsANewDevice) {
    const auto first = radio.plug_generation();
    radio.hang_up();
    EXPECT_FALSE(radio.plugged());
    EXPECT_TRUE(send("ID;").empty());
    radio.come_back();
    EXPECT_TRUE(radio.plugged());
    // Only a difference is required, so the numbering itself may change freely.
    EXPECT_NE(radio.plug_generation(), first);
    EXPECT_EQ(radio.reply_to("ID;"), "ID0761;");
}

TEST_F(SimFaults, ClearFaultsRestoresNormalService) {
    radio.set_silent(true);
    radio.set_error_all(true);
    radio.set_stray("x", "y");
    radio.set_split_ms(100);
    radio.set_doubled(true);
    radio.set_late_ms(100);
    radio.set_rm6_zero(true);
    radio.clear_faults();
    // A leftover fault would show here: silence as an empty list, a split as two emissions,
    // lateness as a delay above zero.
    EXPECT_EQ(send("ID;"), (std::vector<Emission>{{0.0, "ID0761;"}}));
}

}  // namespace
}  // namespace tidewell::testing
