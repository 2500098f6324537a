/*
 * Drives the tuning commands of `cat` against scripted replies and checks the exact text sent, the
 * values or errors read back, and the sleeps in between. A test puts a reply in `answers` under
 * the command's name without its ";", calls a method, then compares the logs: `wire()` lists
 * commands with the terminator, `commands()` without it. The logs grow across calls, so a loop
 * that checks each case on its own clears `script` first, while others let the log build up and
 * check it once at the end.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "radio_command_fixture.h"

namespace tidewell::testing {
namespace {

using Strings = std::vector<std::string>;

class TuningCommandsTest : public RadioCommandTest {};

TEST_F(TuningCommandsTest, SettersWriteExactlyOneCommandAndReadNothing) {
    struct Case {
        const char* what;
        std::function<void(YaesuCAT&)> action;
        std::string wire;
    };
    // Nine digits is a minimum width, not a limit: 7'200'000 gains two leading zeros, while the
    // ten digits of 1'234'567'890 go out uncut. The "B" given to set_mode has no effect on the
    // wire, where the command still starts with MD0.
    const std::vector<Case> cases = {
        {"VFO A padded to nine digits", [](YaesuCAT& c) { c.set_vfo_a(7'200'000); },
         "FA007200000;"},
        {"VFO B padded", [](YaesuCAT& c) { c.set_vfo_b(14'074'000); }, "FB014074000;"},
        {"zero Hz", [](YaesuCAT& c) { c.set_vfo_a(0); }, "FA000000000;"},
        {"GHz keeps all digits", [](YaesuCAT& c) { c.set_vfo_b(1'234'567'890); }, "FB1234567890;"},
        {"select A, lower case", [](YaesuCAT& c) { c.set_active_vfo("a"); }, "VS0;"},
        {"select B", [](YaesuCAT& c) { c.set_active_vfo("B"); }, "VS1;"},
        {"mode always on the main side", [](YaesuCAT& c) { c.set_mode("USB", "B"); }, "MD02;"},
        {"mode code letter", [](YaesuCAT& c) { c.set_mode("DATA-U"); }, "MD0C;"},
        {"last mode of the table", [](YaesuCAT& c) { c.set_mode("DATA-FM-N"); }, "MD0F;"},
        {"split on", [](YaesuCAT& c) { c.set_split(true); }, "ST1;"},
        {"split off", [](YaesuCAT& c) { c.set_split(false); }, "ST0;"},
        {"swap", [](YaesuCAT& c) { c.swap_vfos(); }, "SV;"},
        {"copy A to B", [](YaesuCAT& c) { c.copy_a_to_b(); }, "AB;"},
        {"copy B to A", [](YaesuCAT& c) { c.copy_b_to_a(); }, "BA;"},
        {"band code", [](YaesuCAT& c) { c.set_band("40m"); }, "BS03;"},
        {"band GEN", [](YaesuCAT& c) { c.set_band("GEN"); }, "BS11;"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Without these two clears the second case would still see the first one's command, and
        // the comparison with a one-entry list would fail.
        script->clear();
        clock->clear_sleeps();
        tc.action(cat);
        EXPECT_EQ(wire(), Strings{tc.wire});
        EXPECT_TRUE(sleeps().empty()) << "a write waits for no reply";
    }
}

TEST_F(TuningCommandsTest, RefusedArgumentsSendNothing) {
    struct Case {
        std::function<void(YaesuCAT&)> action;
        std::string message;
    };
    // "AB" starts with a valid letter, so this case fails if only the first character is looked
    // at.
    const std::vector<Case> invalid = {
        {[](YaesuCAT& c) { c.set_active_vfo("c"); }, "VFO must be A or B"},
        {[](YaesuCAT& c) { c.set_active_vfo(""); }, "VFO must be A or B"},
        {[](YaesuCAT& c) { c.set_active_vfo("AB"); }, "VFO must be A or B"},
    };
    for (const Case& tc : invalid) {
        EXPECT_EQ(error_of<InvalidValueError>([&] { tc.action(cat); }), tc.message);
    }
    // Mode names are matched with their case, unlike the VFO letter, which is accepted as "a" too.
    // The message is just the key in single quotes, or in double quotes when the key itself holds
    // a single quote.
    const std::vector<Case> missing = {
        {[](YaesuCAT& c) { c.set_mode("usb"); }, "'usb'"},
        {[](YaesuCAT& c) { c.set_mode("SSB"); }, "'SSB'"},
        {[](YaesuCAT& c) { c.set_band("11m"); }, "'11m'"},
        {[](YaesuCAT& c) { c.set_band("it's"); }, "\"it's\""},
    };
    for (const Case& tc : missing) {
        EXPECT_EQ(error_of<MissingKeyError>([&] { tc.action(cat); }), tc.message);
    }
    // Nothing is cleared between the two loops, so this one check covers every refused call above.
    EXPECT_TRUE(wire().empty());
}

TEST_F(TuningCommandsTest, FrequencyReadsTakeEverythingBetweenNameAndTerminator) {
    struct Case {
        std::string reply;
        std::int64_t hz;
    };
    // Reads accept any number of digits, although the setters pad to nine: eight digits and a lone
    // 0 both parse.
    for (const Case& tc : std::vector<Case>{{"FA007074000;", 7'074'000},
                                            {"FA14074000;", 14'074'000},
                                            {"FA1234567890;", 1'234'567'890},
                                            {"FA0;", 0}}) {
        answers["FA"] = tc.reply;
        // Swaps the two-letter name and keeps the rest, so "FA0;" also serves as "FB0;".
        answers["FB"] = "FB" + tc.reply.substr(2);
        EXPECT_EQ(cat.get_vfo_a(), tc.hz) << tc.reply;
        EXPECT_EQ(cat.get_vfo_b(), tc.hz) << tc.reply;
    }
    // Four cases with two reads each make eight commands, so each read succeeded on its first try;
    // the eight sleeps below match them one to one.
    EXPECT_EQ(commands(), (Strings{"FA", "FB", "FA", "FB", "FA", "FB", "FA", "FB"}));
    EXPECT_EQ(sleeps(), std::vector<double>(8, 0.06));
}

TEST_F(TuningCommandsTest, FrequencyReadsRejectWrongForms) {
    struct Case {
        std::string reply;
        std::string message;  // empty: a number-format error
    };
    // The frame is checked before the number. "FA007074000" has good digits but no terminator and
    // is refused as a reply, while "FA;" passes as a reply and fails only when its empty text is
    // parsed.
    const std::vector<Case> cases = {
        {"", "Unexpected reply for FA: ''"},
        // Another command's line is never this read's answer.
        {"FB007074000;", "Unexpected reply for FA: ''"},
        {"FA007074000", "Unexpected reply for FA: 'FA007074000'"},
        {"FA;", ""},
        {"FA0070740x0;", ""},
        {"FA7.074;", ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.reply);
        answers["FA"] = tc.reply;
        if (tc.message.empty()) {
            EXPECT_THROW(cat.get_vfo_a(), NumberFormatError);
        } else {
            EXPECT_EQ(error_of<UnexpectedReplyError>([&] { cat.get_vfo_a(); }), tc.message);
        }
    }
}

TEST_F(TuningCommandsTest, ActiveVfoAndSplitReadOnlyTheThirdCharacter) {
    struct Case {
        std::string vs;
        std::string vfo;
        std::string st;
        bool split;
    };
    // Only the character "0" means A or split off; anything else there reads as B or split on. So
    // "VS00;" gives A, and "ST2;" gives true.
    const std::vector<Case> cases = {
        {"VS0;", "A", "ST0;", false},
        {"VS1;", "B", "ST1;", true},
        {"VS;", "B", "ST;", true},  // nothing between: the terminator is the third character
        {"VS00;", "A", "ST2;", true},
    };
    for (const Case& tc : cases) {
        answers["VS"] = tc.vs;
        answers["ST"] = tc.st;
        EXPECT_EQ(cat.get_active_vfo(), tc.vfo) << tc.vs;
        EXPECT_EQ(cat.get_split(), tc.split) << tc.st;
    }

    // A start of the command's own reply shows in the message; other lines never reach
    // the reader.
    const std::pair<std::string, std::string> bad_replies[] = {
        {"", ""}, {"VS0", "VS0"}, {"FA0;", ""}, {"vs0;", ""}};
    for (const auto& [bad, shown] : bad_replies) {
        answers["VS"] = bad;
        // The added "X" keeps the text from starting with ST, so the split read has nothing to
        // show and its message stays '' even where the VS one quotes "VS0".
        answers["ST"] = bad.empty() ? "" : "X" + bad;
        EXPECT_EQ(error_of<UnexpectedReplyError>([&] { cat.get_active_vfo(); }),
                  "Unexpected VS reply: " + quoted_reply(shown));
        EXPECT_EQ(error_of<UnexpectedReplyError>([&] { cat.get_split(); }),
                  "Unexpected ST reply: ''");
    }
}

TEST_F(TuningCommandsTest, ModeReadMapsTheFourthCharacter) {
    struct Case {
        std::string reply;
        std::string mode;
    };
    // An unlisted code is returned as text rather than thrown. In "MD0;" the fourth character is
    // the terminator itself, which gives "Unknown(;)".
    const std::vector<Case> cases = {
        {"MD02;", "USB"},
        {"MD0C;", "DATA-U"},
        {"MD0Z;", "Unknown(Z)"},
        {"MD0;", "Unknown(;)"},
    };
    for (const Case& tc : cases) {
        // The key includes the side digit, because the read sends MD0 or MD1 rather than a bare
        // MD.
        answers["MD0"] = tc.reply;
        EXPECT_EQ(cat.get_mode(), tc.mode) << tc.reply;
    }
    // Lines of other commands ("MD12;" is the other side's mode) are never this read's.
    const std::pair<std::string, std::string> bad_replies[] = {
        {"", ""}, {"MD02", "MD02"}, {"MD;", ""}, {"XD02;", ""}, {"MD12;", ""}};
    for (const auto& [bad, shown] : bad_replies) {
        answers["MD0"] = bad;
        EXPECT_EQ(error_of<UnexpectedReplyError>([&] { cat.get_mode("A"); }),
                  "Unexpected MD reply: " + quoted_reply(shown));
    }
}

TEST_F(TuningCommandsTest, ModeReadAddressesMainForAAndSubOtherwise) {
    // "x" is not refused here, unlike in set_active_vfo: whatever is not A or a reads the sub
    // side.
    for (const char* letter : {"A", "a", "B", "b", "x"}) cat.get_mode(letter);
    EXPECT_EQ(commands(), (Strings{"MD0", "MD0", "MD1", "MD1", "MD1"}));
}

TEST_F(TuningCommandsTest, SplitWithOffsetTunesTheOtherVfoThenSwitchesSplitOn) {
    struct Case {
        const char* what;
        std::string vs;
        std::int64_t offset;
        Strings wire;
        // The active VFO's frequency first, then the one written to the other VFO.
        std::pair<std::int64_t, std::int64_t> result;
    };
    // With A active, 7'074'000 + 1'000 goes to B; with B active, 14'074'000 - 2'000 goes to A. ST1
    // comes last, so split is not switched on before the other VFO has its new frequency.
    const std::vector<Case> cases = {
        {"A active, up 1 kHz",
         "VS0;",
         1'000,
         {"VS;", "FA;", "FB007075000;", "ST1;"},
         {7'074'000, 7'075'000}},
        {"B active reads B and writes A",
         "VS1;",
         -2'000,
         {"VS;", "FB;", "FA014072000;", "ST1;"},
         {14'074'000, 14'072'000}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        script->clear();
        clock->clear_sleeps();
        answers["VS"] = tc.vs;
        EXPECT_EQ(cat.set_split_with_offset(tc.offset), tc.result);
        EXPECT_EQ(wire(), tc.wire);
        // Two reads at the reply delay, then the pause before split goes on.
        EXPECT_EQ(sleeps(), (std::vector<double>{0.06, 0.06, 0.05}));
    }
}

TEST_F(TuningCommandsTest, SplitWithOffsetNeverGoesBelowTheFloor) {
    struct Case {
        std::string fa;
        std::int64_t offset;
        std::string written;
        std::int64_t tx;
    };
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // The floor is 1'800'000: an offset of -100'000 would give 1'710'000 and is raised, -10'000
    // lands exactly on it, and -9'999 stays one above. The 5 GHz offset needs 64-bit arithmetic.
    // In the last case only 807 is left below the maximum, so adding 10'000 stops at the maximum.
    const std::vector<Case> cases = {
        {"FA001810000;", -100'000, "FB001800000;", 1'800'000},
        {"FA001810000;", -10'000, "FB001800000;", 1'800'000},
        {"FA001810000;", -9'999, "FB001800001;", 1'800'001},
        {"FA050000000;", 5'000'000'000, "FB5050000000;", 5'050'000'000},
        // A nonsense reading near the integer limit must not wrap to a negative frequency.
        {"FA9223372036854775000;", 10'000, "FB9223372036854775807;", max},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.fa + " " + std::to_string(tc.offset));
        script->clear();
        answers["FA"] = tc.fa;
        EXPECT_EQ(cat.set_split_with_offset(tc.offset).second, tc.tx);
        // Entry 2 is the tuning write, after the VS and FA reads. at() throws if the sequence
        // ended early.
        EXPECT_EQ(wire().at(2), tc.written);
    }
}

TEST_F(TuningCommandsTest, SplitWithOffsetStopsAtTheFirstFailingStep) {
    answers["VS"] = "";
    EXPECT_EQ(error_of([&] { cat.set_split_with_offset(100); }), "Unexpected VS reply: ''");
    EXPECT_EQ(commands(), (Strings{"VS", "VS", "VS"}));  // every try of the read

    script->clear();
    answers["VS"] = "VS0;";
    answers["FA"] = "?;";  // the radio refused: query leaves an empty reply
    EXPECT_EQ(error_of([&] { cat.set_split_with_offset(100); }), "Unexpected reply for FA: ''");
    // VS is answered at once and FA uses up its three tries; no FB or ST1 follows, so the radio's
    // settings are untouched.
    EXPECT_EQ(commands(), (Strings{"VS", "FA", "FA", "FA"}));

    // A failed split write leaves the other VFO retuned: steps already done stay done.
    script->clear();
    answers["FA"] = "FA007074000;";
    // Arming the failure when FB is seen makes the next write, ST1, the one that fails. The log
    // therefore ends with FB007074100, which is 7'074'000 + 100.
    on_command = [this](const std::string& command) {
        if (command.starts_with("FB")) fail_next_writes(1);
    };
    EXPECT_THROW(cat.set_split_with_offset(100), SerialError);
    EXPECT_EQ(commands(), (Strings{"VS", "FA", "FB007074100"}));
}

TEST_F(TuningCommandsTest, CommandsFailWhenDisconnected) {
    cat.disconnect();
    // Starts the log afresh after disconnecting, so the final check concerns only the calls below.
    script->clear();
    // A plain write, a read, the combined sequence and a table lookup, each with valid arguments,
    // so the missing connection is the only reason to fail.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { cat.set_vfo_a(7'000'000); }, [&] { cat.get_mode(); },
             [&] { cat.set_split_with_offset(0); }, [&] { cat.set_band("20m"); }}) {
        EXPECT_EQ(error_of<NotConnectedError>(action), "Radio is not connected.");
    }
    EXPECT_TRUE(wire().empty());
}

}  // namespace
}  // namespace tidewell::testing
