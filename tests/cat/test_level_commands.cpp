/*
 * Checks how YaesuCAT turns level and switch settings into commands, and replies into numbers,
 * states or errors. A test puts a reply in the fixture's answers table, calls a getter, and
 * compares the result and the commands written to the scripted port. The table is consulted when a
 * command is written, so a reply must be in place before the call. The port's record grows until
 * script->clear(), which is why tests clear it before counting commands. Pauses and the keyer's
 * read interval run on the virtual clock, so no test waits in real time.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "radio_command_fixture.h"

namespace tidewell::testing {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LevelCommandsTest : public RadioCommandTest {};

// Out-of-range values go to the nearest limit instead of being refused: volume and RF gain 0 to
// 255, squelch and mic gain 0 to 100, power 5 to 100. The 64-bit extremes catch narrowing before
// the clamp: the largest value cut to 32 bits is -1, which would send AG0000 instead of AG0255.
TEST_F(LevelCommandsTest, LevelSettersClampToThreeDigitFields) {
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    constexpr auto tiny = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::function<void(YaesuCAT&)> action;
        std::string wire;
    };
    const std::vector<Case> cases = {
        {[](YaesuCAT& c) { c.set_volume(7); }, "AG0007;"},
        {[](YaesuCAT& c) { c.set_volume(300); }, "AG0255;"},
        {[](YaesuCAT& c) { c.set_volume(-5); }, "AG0000;"},
        {[&](YaesuCAT& c) { c.set_volume(huge); }, "AG0255;"},
        {[](YaesuCAT& c) { c.set_sql(150); }, "SQ0100;"},
        {[](YaesuCAT& c) { c.set_sql(-1); }, "SQ0000;"},
        {[](YaesuCAT& c) { c.set_rf_gain(99); }, "RG0099;"},
        {[](YaesuCAT& c) { c.set_rf_gain(256); }, "RG0255;"},
        {[](YaesuCAT& c) { c.set_power(0); }, "PC005;"},
        {[](YaesuCAT& c) { c.set_power(50); }, "PC050;"},
        {[](YaesuCAT& c) { c.set_power(101); }, "PC100;"},
        {[&](YaesuCAT& c) { c.set_power(tiny); }, "PC005;"},
        {[](YaesuCAT& c) { c.set_mic_gain(150); }, "MG100;"},
        {[](YaesuCAT& c) { c.set_mic_gain(0); }, "MG000;"},
    };
    for (const Case& tc : cases) {
        // Clears the port's record but not the clock's. The sleeps add up over the whole table,
        // and its four power cases and two mic gain cases give the six pauses expected at the end.
        script->clear();
        tc.action(cat);
        EXPECT_EQ(wire(), Strings{tc.wire});
    }
    // Only the settings a radio may refuse in its present mode (power, mic gain) wait for
    // a "?;", and no longer than the reply delay.
    EXPECT_EQ(sleeps(), std::vector<double>(6, YaesuCAT::DEFAULT_DELAY));
}

// The record is compared as one sequence, so the order of the calls here must match the order of
// the expected list.
TEST_F(LevelCommandsTest, SwitchesCarryTheirFullCommand) {
    cat.set_fine_tune(true);
    cat.set_fine_tune(false);
    cat.set_mox(true);
    cat.set_mox(false);
    cat.set_nb(true);
    cat.set_nb(false);
    cat.set_dnr(true);
    cat.set_dnr(false);
    cat.set_contour_apf(true);
    cat.set_contour_apf(false);
    for (int mode : {0, 1, 2}) cat.set_preamp(mode);
    EXPECT_EQ(commands(), (Strings{"FN1", "FN0", "MX1", "MX0", "NB01", "NB00", "NR01", "NR00",
                                   "CO000001", "CO000000", "PA00", "PA01", "PA02"}));
}

// Unlike the levels, a preamp mode is not clamped, since it names a choice and not an amount. The
// record is checked after all three attempts, so a command sent by one of them would show.
TEST_F(LevelCommandsTest, PreampOutsideItsThreeModesIsRefusedBeforeSending) {
    for (int mode : {3, -1, 10}) {
        EXPECT_EQ(error_of<InvalidValueError>([&] { cat.set_preamp(mode); }),
                  "Invalid preamp mode " + std::to_string(mode) + "; must be 0, 1, or 2");
    }
    EXPECT_TRUE(wire().empty());
}

// Pairs a getter with the command it sends. The same text is the key of its reply in the answers
// table, so it must be spelled exactly alike in both.
struct IntRead {
    const char* command;
    std::function<std::int64_t(YaesuCAT&)> read;
};

// The list is built on the first call and shared by the tests for good and for bad replies, so a
// getter added here can be used by cases in both.
const std::vector<IntRead>& int_reads() {
    static const std::vector<IntRead> reads = {
        {"AG0", [](YaesuCAT& c) { return c.get_volume(); }},
        {"SQ0", [](YaesuCAT& c) { return c.get_sql(); }},
        {"RG0", [](YaesuCAT& c) { return c.get_rf_gain(); }},
        {"PC", [](YaesuCAT& c) { return c.get_power(); }},
        {"MG", [](YaesuCAT& c) { return c.get_mic_gain(); }},
        {"SM0", [](YaesuCAT& c) { return c.get_s_meter(); }},
        {"KS", [](YaesuCAT& c) { return c.get_keyer_speed(); }},
    };
    return reads;
}

TEST_F(LevelCommandsTest, IntegerReadsSendTheirCommandAndReadTheNumber) {
    struct Case {
        const char* command;
        std::string reply;
        std::int64_t value;
    };
    const std::vector<Case> cases = {
        {"AG0", "AG0128;", 128},
        {"SQ0", "SQ0010;", 10},
        {"RG0", "RG0200;", 200},
        {"RG0", "RG200;", 200},  // side digit optional
        {"PC", "PC050;", 50},
        {"MG", "MG040;", 40},
        {"SM0", "SM0042;", 42},
        {"SM0", "SM0300;", 255},  // S-meter clamped
        {"SM0", "SM0-5;", 0},
        {"SM0", "SM0 7 ;", 7},
        {"SM0", "SM0123456789012345678901;", 255},  // too long for an integer, still clamped
        {"SM0", "SM0-123456789012345678901;", 0},
        {"KS", "KS025;", 25},
        {"KS", "KS004;", 4},  // the keyer's range, 4 to 60 words a minute
        {"KS", "KS060;", 60},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.reply);
        script->clear();
        answers[tc.command] = tc.reply;
        // Finds the getter by its command. A case whose command is not in int_reads() would read
        // nothing and then fail the check below, which expects one command on the wire.
        for (const IntRead& r : int_reads()) {
            if (std::string(r.command) == tc.command) {
                EXPECT_EQ(r.read(cat), tc.value);
            }
        }
        // A good reply is accepted at the first try, so the command appears once.
        EXPECT_EQ(commands(), Strings{tc.command});
    }
}

// Two kinds of failure are told apart. A reply with the wrong start or ending gives
// UnexpectedReplyError, while one such as "PC;", with the right start and ending but no number
// between, gives NumberFormatError. KS is stricter: it wants exactly three digits from 004 to 060
// and reports a bad number as an unexpected reply too.
TEST_F(LevelCommandsTest, IntegerReadsRejectWrongReplies) {
    struct Case {
        const char* command;
        std::string reply;
        std::string message;  // empty: a number-format error
    };
    // A line of another command is never taken for the reply: the message shows none.
    const std::vector<Case> cases = {
        {"AG0", "", "Unexpected reply for AG0: ''"},
        {"AG0", "AG128;", "Unexpected reply for AG0: ''"},
        {"SQ0", "SQ0010", "Unexpected reply for SQ0: 'SQ0010'"},
        {"PC", "PC;", ""},
        {"MG", "MG04x0;", ""},
        {"RG0", "", "Unexpected RG reply: ''"},
        {"RG0", "RF0100;", "Unexpected RG reply: ''"},
        {"RG0", "RG0;", ""},
        {"RG0", "RGx;", ""},
        {"SM0", "", "Unexpected SM reply: ''"},
        {"SM0", "SM1042;", "Unexpected SM reply: ''"},
        {"SM0", "SM0\t42", "Unexpected SM reply: 'SM0\\t42'"},
        {"SM0", "SM0;", ""},
        {"SM0", "SM0abc;", ""},
        {"KS", "", "Unexpected KS reply: ''"},
        {"KS", "KS25;", "Unexpected KS reply: 'KS25;'"},
        {"KS", "KS0025;", "Unexpected KS reply: 'KS0025;'"},
        {"KS", "KS0x5;", "Unexpected KS reply: 'KS0x5;'"},
        {"KS", "KS003;", "Unexpected KS reply: 'KS003;'"},  // no keyer goes that slow…
        {"KS", "KS061;", "Unexpected KS reply: 'KS061;'"},  // …or that fast
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.reply);
        answers[tc.command] = tc.reply;
        for (const IntRead& r : int_reads()) {
            if (std::string(r.command) != tc.command) continue;
            if (tc.message.empty()) {
                EXPECT_THROW(r.read(cat), NumberFormatError);
            } else {
                // error_of catches just the type named here. Another exception type would escape
                // it and fail the test.
                EXPECT_EQ(error_of<UnexpectedReplyError>([&] { r.read(cat); }), tc.message);
            }
        }
    }
}

// Sharing clients ask for the keyer speed several times a second; the radio is asked at
// most once an interval, counted from the last try, and a try that fails keeps the last
// reading. A new link starts afresh.
TEST_F(LevelCommandsTest, TheKeyerSpeedIsReadAtMostOnceAnIntervalAndKeptThroughFailures) {
    answers["KS"] = "KS025;";
    EXPECT_EQ(cat.paced_keyer_speed(), 25);
    EXPECT_EQ(commands(), Strings{"KS"});

    script->clear();
    answers["KS"] = "KS030;";  // the operator turns the knob
    // This stops 0.2 s short of the interval, so the old reading is returned. The 0.5 s added
    // below goes 0.3 s past it, and the next call asks the radio.
    clock->advance(YaesuCAT::KEYER_READ_INTERVAL_S - 0.2);
    EXPECT_EQ(cat.paced_keyer_speed(), 25) << "the last reading, no new read";
    EXPECT_TRUE(commands().empty());
    clock->advance(0.5);
    EXPECT_EQ(cat.paced_keyer_speed(), 30);
    EXPECT_EQ(commands(), Strings{"KS"});

    script->clear();
    answers["KS"] = "?;";
    clock->advance(YaesuCAT::KEYER_READ_INTERVAL_S);
    EXPECT_EQ(cat.paced_keyer_speed(), 30) << "a refused read keeps the last reading";
    // Checks that the radio was asked but not how many times, since a failed read may be tried
    // more than once.
    EXPECT_FALSE(commands().empty());
    script->clear();
    clock->advance(1.0);
    EXPECT_EQ(cat.paced_keyer_speed(), 30);
    EXPECT_TRUE(commands().empty()) << "the failed try counts for the interval";

    answers["KS"] = "";
    cat.connect("COM3", 38400);
    // Drops whatever connecting wrote, so that the check below sees the commands of the keyer read
    // alone.
    script->clear();
    EXPECT_EQ(cat.paced_keyer_speed(), std::nullopt) << "a new link has read nothing yet";
    EXPECT_FALSE(commands().empty()) << "and asks at once";
}

// FN, BY and MX count only "1" as on; TX counts anything but "0" and needs a fourth
// character; the snapshot's state reader counts anything but "0" and needs only three.
TEST_F(LevelCommandsTest, OneDigitStatesFollowTheirOwnRules) {
    // The columns hold what each group of readers makes of the same digit. With "2", FN2, BY2 and
    // MX2 read as off, TX2 reads as on, and _parse_state_reply gives true for MX2.
    struct Case {
        std::string digit;
        bool strict;  // FN, BY, MX
        bool tx;      // TX
        bool parse;   // _parse_state_reply
    };
    const std::vector<Case> cases = {
        {"0", false, false, false},
        {"1", true, true, true},
        {"2", false, true, true},
        {"3", false, true, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.digit);
        answers["FN"] = "FN" + tc.digit + ";";
        answers["BY"] = "BY" + tc.digit + ";";
        answers["MX"] = "MX" + tc.digit + ";";
        answers["TX"] = "TX" + tc.digit + ";";
        EXPECT_EQ(cat.get_fine_tune(), tc.strict);
        EXPECT_EQ(cat.get_busy(), tc.strict);
        EXPECT_EQ(cat.get_mox(), tc.strict);
        EXPECT_EQ(cat.get_tx(), tc.tx);
        EXPECT_EQ(YaesuCAT::_parse_state_reply("MX" + tc.digit + ";", "MX"), tc.parse);
    }

    // Nothing between name and terminator: the terminator itself is the third character.
    answers["FN"] = "FN;";
    // The third character is ";", which is not "1", so the state is off and no error is raised.
    EXPECT_FALSE(cat.get_fine_tune());
    answers["TX"] = "TX;";
    EXPECT_EQ(error_of<UnexpectedReplyError>([&] { cat.get_tx(); }), "Unexpected TX reply: 'TX;'");
    // The same reply that get_tx refuses is accepted here: its third character is ";", which is
    // not "0", so it counts as on.
    EXPECT_EQ(YaesuCAT::_parse_state_reply("TX;", "TX"), true);
}

TEST_F(LevelCommandsTest, StateReadsRejectWrongForms) {
    struct Case {
        const char* command;
        std::function<bool(YaesuCAT&)> read;
    };
    const std::vector<Case> reads = {
        {"FN", [](YaesuCAT& c) { return c.get_fine_tune(); }},
        {"BY", [](YaesuCAT& c) { return c.get_busy(); }},
        {"MX", [](YaesuCAT& c) { return c.get_mox(); }},
        {"TX", [](YaesuCAT& c) { return c.get_tx(); }},
    };
    for (const Case& r : reads) {
        const std::string name = r.command;
        // Lines that are not the command's own never reach its reader.
        const std::pair<std::string, std::string> bad_replies[] = {
            {"", ""}, {name + "1", name + "1"}, {"XX1;", ""}, {"'" + name + "1;", ""}};
        // The first string is what the radio sends and the second is what the message quotes.
        // "FN1" without its terminator is quoted as it came, while "XX1;" leaves an empty quote.
        for (const auto& [bad, shown] : bad_replies) {
            answers[name] = bad;
            EXPECT_EQ(error_of<UnexpectedReplyError>([&] { r.read(cat); }),
                      "Unexpected " + name + " reply: " + quoted_reply(shown));
        }
    }
    // The quoted form switches to double quotes for a reply holding a single quote.
    answers["BY"] = "BY'1";
    // The reply starts with BY, so it reaches the reader and is quoted, but it has no ";" and is
    // refused.
    EXPECT_EQ(error_of([&] { cat.get_busy(); }), "Unexpected BY reply: \"BY'1\"");
}

// Works on the strings alone, without a radio. A wrong prefix or a missing terminator gives no
// value instead of an error. In "MX0;MX1;" the third character decides, so the result is false and
// the second reply is ignored.
TEST_F(LevelCommandsTest, ParseStateReplyNeverFails) {
    struct Case {
        std::string reply;
        std::string prefix;
        std::optional<bool> state;
    };
    const std::vector<Case> cases = {
        {"TX0;", "TX", false},        {"TX1;", "TX", true},     {"MX2;", "MX", true},
        {"TX;", "TX", true},          {"", "TX", std::nullopt}, {"TX1", "TX", std::nullopt},
        {"TX1;", "MX", std::nullopt}, {"MX;;", "MX", true},     {"MX0;MX1;", "MX", false},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(YaesuCAT::_parse_state_reply(tc.reply, tc.prefix), tc.state)
            << tc.reply << " / " << tc.prefix;
    }
}

TEST_F(LevelCommandsTest, TxActiveFallsBackToMoxWhenTxFails) {
    answers["TX"] = "TX2;";
    answers["MX"] = "MX0;";
    EXPECT_TRUE(cat.get_tx_active());
    // A usable TX reply settles the question, so MX is not asked even though it would say off.
    EXPECT_EQ(commands(), Strings{"TX"});

    // A malformed TX is tried again before the keying is read instead.
    script->clear();
    answers["TX"] = "TX;";
    answers["MX"] = "MX1;";
    EXPECT_TRUE(cat.get_tx_active());
    EXPECT_EQ(commands(), (Strings{"TX", "TX", "TX", "MX"}));

    // TX still answers "TX;", so the result again comes from MX, which counts "1" alone as on. MX2
    // therefore gives false, where TX2 gave true.
    answers["MX"] = "MX2;";
    EXPECT_FALSE(cat.get_tx_active());

    answers["MX"] = "";
    // With both sources failing, the caller sees the error of the last one asked, MX.
    EXPECT_EQ(error_of([&] { cat.get_tx_active(); }), "Unexpected MX reply: ''");

    // A link failure on TX also falls back to MX.
    script->clear();
    answers["MX"] = "MX1;";
    // Just one write fails, so a second try of TX would have been recorded. The record holds MX
    // alone: a failed link is not retried on TX, unlike a malformed reply.
    fail_next_writes(1);
    EXPECT_TRUE(cat.get_tx_active());
    EXPECT_EQ(commands(), Strings{"MX"});
}

// The getters look at one fixed position and ignore what follows it. In "CO0000010;" the eighth
// character is "1", so the contour reads as on; in "NR0 1;" a space stands in the digit's place,
// so noise reduction reads as off. The preamp digit is returned as it is, even a 5 that set_preamp
// would refuse.
TEST_F(LevelCommandsTest, ReceiverFunctionsReadTheDigitAfterTheSide) {
    struct Case {
        std::string nb, nr, co, pa;
        bool nb_on, nr_on, co_on;
        int preamp;
    };
    const std::vector<Case> cases = {
        {"NB01;", "NR01;", "CO000001;", "PA00;", true, true, true, 0},
        {"NB00;", "NR00;", "CO000000;", "PA02;", false, false, false, 2},
        {"NB02;", "NR02;", "CO000002;", "PA05;", false, false, false, 5},
        {"NB01x;", "NR0 1;", "CO0000010;", "PA01x;", true, false, true, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.nb);
        answers["NB0"] = tc.nb;
        answers["NR0"] = tc.nr;
        answers["CO00"] = tc.co;
        answers["PA0"] = tc.pa;
        script->clear();
        EXPECT_EQ(cat.get_nb(), tc.nb_on);
        EXPECT_EQ(cat.get_dnr(), tc.nr_on);
        EXPECT_EQ(cat.get_contour_apf(), tc.co_on);
        EXPECT_EQ(cat.get_preamp(), tc.preamp);
        EXPECT_EQ(commands(), (Strings{"NB0", "NR0", "CO00", "PA0"}));
    }
}

TEST_F(LevelCommandsTest, ReceiverFunctionsRejectShortOrForeignReplies) {
    // command is the key in the answers table, while name is the two-letter form used in the error
    // message, such as CO for CO00.
    struct Case {
        const char* command;
        std::string reply;
        std::function<void(YaesuCAT&)> read;
        std::string name;
    };
    // The results are dropped because these cases care about the error alone. Both tables below
    // share the four readers.
    const auto nb = [](YaesuCAT& c) { c.get_nb(); };
    const auto nr = [](YaesuCAT& c) { c.get_dnr(); };
    const auto co = [](YaesuCAT& c) { c.get_contour_apf(); };
    const auto pa = [](YaesuCAT& c) { c.get_preamp(); };
    // Short replies of the command's own show in the message; foreign lines (another
    // side, another command) never reach the reader, so the message shows none.
    const std::vector<Case> cases = {
        {"NB0", "NB0;", nb, "NB"},  {"NB0", "", nb, "NB"},          {"NR0", "NR01", nr, "NR"},
        {"CO00", "CO0001;", co, "CO"}, {"CO00", "CO00001;", co, "CO"}, {"PA0", "PA0A;", pa, "PA"},
        {"PA0", "PA0;", pa, "PA"},  {"PA0", "PA02", pa, "PA"},
    };
    // "CO00001;" is one digit short, so its terminator stands where the state digit belongs.
    // "PA0A;" has the right length but no digit there.
    for (const Case& tc : cases) {
        answers[tc.command] = tc.reply;
        EXPECT_EQ(error_of<UnexpectedReplyError>([&] { tc.read(cat); }),
                  "Unexpected " + tc.name + " reply: " + quoted_reply(tc.reply));
    }
    // These replies are complete but start differently from the command sent: "NB11;" does not
    // begin with NB0, nor "CO010001;" with CO00.
    const std::vector<Case> foreign = {
        {"NB0", "NB11;", nb, "NB"},
        {"NR0", "NB01;", nr, "NR"},
        {"CO00", "CO010001;", co, "CO"},
        {"PA0", "PA1;", pa, "PA"},
    };
    for (const Case& tc : foreign) {
        answers[tc.command] = tc.reply;
        EXPECT_EQ(error_of<UnexpectedReplyError>([&] { tc.read(cat); }),
                  "Unexpected " + tc.name + " reply: ''");
    }
}

}  // namespace
}  // namespace tidewell::testing
