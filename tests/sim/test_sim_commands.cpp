// The simulated radio's CAT replies: every read's form, every set read back, refusals,
// band memory, swap and copy, power, transmit meters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_radio.h"

namespace tidewell::testing {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts from a newly made radio and
// no setting carries over.
class SimCommands : public ::testing::Test {
  protected:
    // Jitter would vary the meter readings; without it they can be compared as exact strings.
    SimCommands() { radio.set_jitter(false); }

    // Calls within a test share one radio, so its state and any unfinished command carry over from
    // one call to the next.
    std::string ask(const std::string& bytes) { return radio.reply_to(bytes); }

    // Every read the link makes, joined: a fingerprint of the radio's whole state.
    std::string sweep() {
        std::string all;
        // State that no read in this list shows is invisible to the refusal test, which compares
        // two sweeps. A new readable setting should be added here.
        for (const char* read :
             {"ID;",  "FA;",   "FB;",  "VS;", "MD0;",      "MD1;", "ST;", "AG0;", "SQ0;",
              "RG0;", "PC;",   "MG;",  "FN;", "BY;",       "SM0;", "MX;", "TX;",  "NB0;",
              "NR0;", "CO00;", "PA0;", "RT;", "EX010307;", "MS;",  "RM;", "PS;",  "AI;", "KS;"}) {
            all += ask(read);
        }
        return all;
    }

    SimRadio radio;
};

struct ReadCase {
    const char* sent;
    const char* reply;
};

// The rows run in turn on one radio, so a read that altered something a later row reports would
// show up there. The bare RM; answers as RM4, in line with the starting selection MS01.
TEST_F(SimCommands, EveryReadHasItsReplyForm) {
    const std::vector<ReadCase> reads = {
        {"ID;", "ID0761;"},
        {"FA;", "FA007200000;"},
        {"FB;", "FB014230000;"},
        {"VS;", "VS0;"},
        {"MD0;", "MD01;"},
        {"MD1;", "MD12;"},
        {"ST;", "ST0;"},
        {"AG0;", "AG0128;"},
        {"SQ0;", "SQ0000;"},
        {"RG0;", "RG0255;"},
        {"PC;", "PC050;"},
        {"MG;", "MG050;"},
        {"KS;", "KS020;"},
        {"FN;", "FN0;"},
        {"BY;", "BY0;"},
        {"SM0;", "SM0018;"},
        {"MX;", "MX0;"},
        {"TX;", "TX0;"},
        {"NB0;", "NB00;"},
        {"NR0;", "NR00;"},
        {"CO00;", "CO000000;"},
        {"PA0;", "PA01;"},
        {"RT;", "RT0;"},
        {"EX010307;", "EX010307050;"},
        {"PS;", "PS1;"},
        {"MS;", "MS01;"},
        {"AI;", "AI0;"},
        {"RM;", "RM4000000;"},
        {"RM3;", "RM3000000;"},
        {"RM4;", "RM4000000;"},
        {"RM5;", "RM5000000;"},
        {"RM6;", "RM6000000;"},
    };
    for (const auto& read : reads) EXPECT_EQ(ask(read.sent), read.reply) << read.sent;
}

TEST_F(SimCommands, EverySetIsSilentAndReadsBack) {
    const std::vector<std::vector<const char*>> sets = {
        // set, read, reply after the set
        {"FA014074000;", "FA;", "FA014074000;"},
        {"FB003700000;", "FB;", "FB003700000;"},
        {"FA050200000;", "FA;", "FA050200000;"},
        {"VS1;", "VS;", "VS1;"},
        {"ST1;", "ST;", "ST1;"},
        {"AG0255;", "AG0;", "AG0255;"},
        {"AG0000;", "AG0;", "AG0000;"},
        {"SQ0100;", "SQ0;", "SQ0100;"},
        {"RG0007;", "RG0;", "RG0007;"},
        {"PC005;", "PC;", "PC005;"},
        {"PC100;", "PC;", "PC100;"},
        {"MG000;", "MG;", "MG000;"},
        {"KS004;", "KS;", "KS004;"},
        {"KS060;", "KS;", "KS060;"},
        {"FN1;", "FN;", "FN1;"},
        {"NB01;", "NB0;", "NB01;"},
        {"NR01;", "NR0;", "NR01;"},
        {"CO000001;", "CO00;", "CO000001;"},
        {"PA02;", "PA0;", "PA02;"},
        {"PA00;", "PA0;", "PA00;"},
        {"RT1;", "RT;", "RT1;"},
        {"EX010307100;", "EX010307;", "EX010307100;"},
        {"EX010307007;", "EX010307;", "EX010307007;"},
        {"MD0C;", "MD0;", "MD0C;"},
        {"MD13;", "MD1;", "MD13;"},
        {"MX1;", "MX;", "MX1;"},
        {"MS03;", "MS;", "MS03;"},
        {"MS30;", "MS;", "MS03;"},  // the FTDX-10's own form, read back in the older one
        {"AI1;", "AI;", "AI1;"},
    };
    for (const auto& set : sets) {
        // A fresh radio for each row makes the set prove itself. On a shared one, MS30 would seem
        // to work even if ignored, because the row before it already left MS03 selected. Jitter
        // stays on here, which is harmless as no row reads a meter.
        SimRadio fresh;
        // Silence means the set was taken; a refusal would come back as "?;".
        EXPECT_EQ(fresh.reply_to(set[0]), "") << set[0];
        EXPECT_EQ(fresh.reply_to(set[1]), set[2]) << set[0];
    }
}

TEST_F(SimCommands, SwitchesGoBackOff) {
    ask("ST1;FN1;NB01;NR01;CO000001;RT1;MX1;");
    // TX is never set directly: it reads 1 because MX1 keyed the radio, and returns to 0 with MX0
    // below.
    EXPECT_EQ(ask("ST;FN;NB0;NR0;CO00;RT;MX;TX;"), "ST1;FN1;NB01;NR01;CO000001;RT1;MX1;TX1;");
    ask("ST0;FN0;NB00;NR00;CO000000;RT0;MX0;");
    EXPECT_EQ(ask("ST;FN;NB0;NR0;CO00;RT;MX;TX;"), "ST0;FN0;NB00;NR00;CO000000;RT0;MX0;TX0;");
}

TEST_F(SimCommands, MalformedOrUnknownIsRefusedAndChangesNothing) {
    const std::string before = sweep();
    // Many entries sit just outside a limit: PC004 and PC101 around 005 to 100, KS003 and KS061
    // around 004 to 060. Others have the wrong number of digits, a stray argument (ID1, SV1),
    // lower case or bytes that are not ASCII.
    for (const char* bad : {
             "AG0256;",      "AG012;", "AG01234;", "AG1100;",     "SQ0101;",      "RG0999;",
             "PC004;",       "PC101;", "MG101;",   "FA7200000;",  "FA00720000X;", "FA000010000;",
             "FA080000000;", "VS2;",   "MD0G;",    "MD2;",        "MD;",          "MD012;",
             "ST2;",         "FN2;",   "NB02;",    "NB1;",        "NR;",          "CO000002;",
             "CO01;",        "PA03;",  "PA1;",     "PA;",         "EX010308;",    "EX010307101;",
             "EX0103075;",   "BS12;",  "BS3;",     "BS;",         "RM7;",         "RM2;",
             "RM33;",        "MS04;",  "MS3;",     "SM1;",        "SM;",          "BY1;",
             "TX1;",         "ID1;",   "SV1;",     "AB0;",        "PS2;",         "ZZ;",
             "fa;",          "F;",     "1A;",      "FA 7200000;", "\x80\x81;",  "KS003;",
             "KS061;",       "KS25;",  "KS0250;",
         }) {
        EXPECT_EQ(ask(bad), "?;") << bad;
    }
    // One comparison after the whole list: a failure says that some entry changed the state, not
    // which one.
    EXPECT_EQ(sweep(), before);
}

TEST_F(SimCommands, CommandsMayArriveInPiecesAndTogether) {
    EXPECT_EQ(ask("F"), "");
    EXPECT_EQ(ask("A;I"), "FA007200000;");
    // The line ending before VS; is skipped rather than taken as part of the command.
    EXPECT_EQ(ask("D;\r\nVS;"), "ID0761;VS0;");
    EXPECT_EQ(ask(";;"), "");  // empty commands are nothing
}

TEST_F(SimCommands, EndlessGarbageWithoutTerminatorIsDroppedAndRefused) {
    // Exactly MAX_PENDING bytes are still held in silence; one more byte overflows the buffer and
    // draws a single refusal.
    EXPECT_EQ(ask(std::string(SimRadio::MAX_PENDING, 'A')), "");
    EXPECT_EQ(ask("A"), "?;");
    // Nothing of the garbage may remain, or it would be glued to the front of this command and
    // spoil it.
    EXPECT_EQ(ask("ID;"), "ID0761;");
}

TEST_F(SimCommands, ModeSidesFollowTheActiveVfo) {
    ask("MD0C;");  // A, the active one, to DATA-U
    EXPECT_EQ(ask("MD0;MD1;"), "MD0C;MD12;");
    ask("VS1;");  // now B is the main side
    // MD0 means the active VFO and MD1 the other, so switching to B swaps the two answers though
    // neither VFO's mode has changed.
    EXPECT_EQ(ask("MD0;MD1;"), "MD02;MD1C;");
    ask("MD03;");  // sets B
    ask("VS0;");
    // A kept C throughout, and the 3 sent while B was active is now seen on the other side.
    EXPECT_EQ(ask("MD0;MD1;"), "MD0C;MD13;");
}

TEST_F(SimCommands, SwapAndCopyMoveFrequencyAndMode) {
    ask("FA007150000;MD01;FB014200000;MD12;");
    ask("SV;");
    EXPECT_EQ(ask("FA;FB;MD0;MD1;"), "FA014200000;FB007150000;MD02;MD11;");
    // A holds 14.200 MHz in mode 2 after the swap, and AB lays both over B.
    ask("AB;");
    EXPECT_EQ(ask("FA;FB;MD0;MD1;"), "FA014200000;FB014200000;MD02;MD12;");
    // A is moved away first, since both VFOs are equal by now and a BA that did nothing would
    // otherwise pass.
    ask("FA003700000;MD01;BA;");
    EXPECT_EQ(ask("FA;FB;MD0;MD1;"), "FA014200000;FB014200000;MD02;MD12;");
}

TEST_F(SimCommands, BandChangeReturnsToWhereTheVfoLastWas) {
    // First visit: the band's default frequency and mode.
    ask("BS05;");
    EXPECT_EQ(ask("FA;MD0;"), "FA014230000;MD02;");
    // Tuned off the band's default, so the later return to 20 m can tell memory from default.
    ask("FA014074000;MD0C;");
    ask("BS03;");  // back to 40 m, where A started
    EXPECT_EQ(ask("FA;MD0;"), "FA007200000;MD01;");
    // Likewise for 40 m: 7.200 MHz is both the starting point and the default, so only a different
    // frequency shows that A's memory is used at the end.
    ask("FA007150000;");
    ask("BS05;");
    EXPECT_EQ(ask("FA;MD0;"), "FA014074000;MD0C;");
    ask("BS04;");
    EXPECT_EQ(ask("FA;MD0;"), "FA010120000;MD0C;");  // 30 m default is DATA-U too

    // The memory is the VFO's own: B has never been on 40 m.
    ask("VS1;BS03;");
    EXPECT_EQ(ask("FB;MD0;FA;"), "FB007200000;MD01;FA010120000;");
    ask("VS0;BS03;");
    // B's visit to 40 m in between must not have overwritten A's 7.150 MHz.
    EXPECT_EQ(ask("FA;"), "FA007150000;");
}

TEST_F(SimCommands, PowerOffAnswersNothingUntilSwitchedOn) {
    // Keyed before switching off, so that the TX0 after power returns shows that transmission
    // ended.
    ask("MX1;");
    EXPECT_EQ(ask("PS0;"), "");
    // Off means no answer at all: not to the power read, and no refusal for the unknown XX.
    EXPECT_EQ(ask("ID;FA;SM0;PS;XX;"), "");
    ask("FA014200000;");  // not taken while off
    EXPECT_FALSE(radio.state().powered);

    EXPECT_EQ(ask("PS1;"), "");
    // The frequency sent while off was dropped, not saved up: A is still on 7.200 MHz.
    EXPECT_EQ(ask("ID;FA;TX;"), "ID0761;FA007200000;TX0;");

    ask("PS0;");
    // Power can also be restored from the test's side, without a CAT command.
    radio.power_on();
    EXPECT_EQ(ask("ID;"), "ID0761;");
}

TEST_F(SimCommands, MetersReadOnlyWhileTransmitting) {
    ask("PC100;");
    EXPECT_EQ(ask("RM3;RM4;RM5;RM6;RM;"), "RM3000000;RM4000000;RM5000000;RM6000000;RM4000000;");

    ask("MX1;");
    EXPECT_EQ(ask("TX;SM0;BY;"), "TX1;SM0000;BY0;");  // receiver muted
    EXPECT_EQ(ask("RM5;"), "RM5165000;");             // 100 W near the top of the scale
    EXPECT_EQ(ask("RM6;"), "RM6015000;");             // about 1.2:1
    EXPECT_EQ(ask("RM3;"), "RM3032000;");
    EXPECT_EQ(ask("RM4;"), "RM4009000;");
    EXPECT_EQ(ask("MS03;RM;"), "RM6015000;");  // the bare read follows the selection
    ask("PC010;");
    // A tenth of the power gives about a tenth of the reading: 165 / 10 = 16.5, expected as 017.
    EXPECT_EQ(ask("RM5;"), "RM5017000;");

    ask("MX0;");
    radio.set_ptt(true);  // keyed by the microphone, not by CAT
    // TX tells the two ways of keying apart, 1 for CAT and 2 for the microphone, while MX reports
    // only the CAT one.
    EXPECT_EQ(ask("TX;MX;"), "TX2;MX0;");
    EXPECT_NE(ask("RM5;"), "RM5000000;");
}

TEST_F(SimCommands, MeterRepliesKeepTheirFormWithJitter) {
    SimRadio noisy(7);
    // Without keying first, the meters would read zero and the lower bound below would fail.
    noisy.reply_to("MX1;");
    for (int i = 0; i < 50; ++i) {
        for (const char* read : {"RM3;", "RM4;", "RM5;", "RM6;", "RM;"}) {
            const std::string reply = noisy.reply_to(read);
            // An assertion that stops the test, because the substr and stoi calls below rely on
            // the full length.
            ASSERT_EQ(reply.size(), 10u) << reply;
            EXPECT_EQ(reply.substr(6), "000;") << reply;
            // The reading is the three digits after the meter number: RM5165000; gives 165.
            const int value = std::stoi(reply.substr(3, 3));
            EXPECT_GT(value, 0) << reply;
            EXPECT_LT(value, 180) << reply;
        }
        // SWR gets a tighter range, around its steady reading of 15.
        const int swr = std::stoi(noisy.reply_to("RM6;").substr(3, 3));
        EXPECT_GE(swr, 10);
        EXPECT_LE(swr, 20);
    }
}

TEST_F(SimCommands, ReceivedKeepsEveryCommandInOrder) {
    ask("ID;FA014200000;XX;");
    // Recording does not depend on an answer: XX is refused and this last ID; meets a radio that
    // is off, yet both are listed.
    ask("PS0;ID;");
    EXPECT_EQ(radio.received(),
              (std::vector<std::string>{"ID;", "FA014200000;", "XX;", "PS0;", "ID;"}));
    radio.clear_received();
    EXPECT_TRUE(radio.received().empty());
}

}  // namespace
}  // namespace tidewell::testing
