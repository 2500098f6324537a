/*
 * Pins down which commands the fast and the paced snapshot send, in what order, with what waits,
 * and what they make of good, odd and missing replies. The snapshot tests put canned replies in
 * `answers`, run a snapshot, and compare the command log and the clock's recorded waits with lists
 * joined from the constants below. Log and waits pile up from call to call, so a test that
 * compares whole lists over several snapshots clears them in between. The last tests call the
 * meter reads, the meter parser and the failure-swallowing readers directly.
 */
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "radio_command_fixture.h"

namespace tidewell::testing {
namespace {

using Strings = std::vector<std::string>;
using Sleeps = std::vector<double>;

// The parentheses choose the constructor that takes a count and a value; braces would be taken as
// a list of two elements.
Sleeps repeat(double delay, int count) {
    return Sleeps(count, delay);
}

Sleeps join(std::initializer_list<Sleeps> parts) {
    Sleeps out;
    for (const Sleeps& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The transmit state comes first in the fast snapshot because it decides whether the meters are
// read next.
const Strings FAST_HEAD = {"TX", "MX"};
const Strings FAST_BODY = {"VS",  "FA",  "FB", "MD0", "MD1", "ID", "ST", "AG0",
                           "SQ0", "RG0", "PC", "MG",  "FN",  "BY", "SM0"};
// These four reads come last in both snapshots, and a failure in one of them leaves its default
// value instead of ending the snapshot.
const Strings FUNCTIONS = {"NB0", "NR0", "CO00", "PA0"};
// Here MX and TX close the main reads, so in transmit the meters still follow directly on the
// state. ID is not in the list because it comes after the meters.
const Strings PACED_MAIN = {"VS",  "FA", "FB", "MD0", "MD1", "ST",  "AG0", "SQ0",
                            "RG0", "PC", "MG", "FN",  "BY",  "SM0", "MX",  "TX"};
// Four reads and one switch: MS30 selects the SWR meter and has to go out before RM6, which reads
// it.
const Strings METERS = {"RM3", "RM4", "RM5", "MS30", "RM6"};

Strings concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class SnapshotTest : public RadioCommandTest {
  protected:
    // Keys both TX and MX. The replies stay in `answers` for the rest of the test, so a loop that
    // calls this once transmits from then on.
    void transmit() {
        answers["TX"] = "TX1;";
        answers["MX"] = "MX1;";
    }
};

TEST_F(SnapshotTest, FastSnapshotInReceiveReadsTwentyOneRepliesAndNoMeters) {
    const Snapshot snap = cat.status_snapshot();

    EXPECT_EQ(commands(), concat({FAST_HEAD, FAST_BODY, FUNCTIONS}));
    // One wait per command: 2 for the head, 15 for the body and 4 for the functions make 21.
    EXPECT_EQ(sleeps(), repeat(0.06, 21));

    EXPECT_EQ(snap.radio_id, "0761");
    EXPECT_EQ(snap.active_vfo, "A");
    EXPECT_EQ(snap.vfo_a, 7'074'000);
    EXPECT_EQ(snap.vfo_b, 14'074'000);
    EXPECT_EQ(snap.mode_a, "USB");
    EXPECT_EQ(snap.mode_b, "LSB");
    EXPECT_FALSE(snap.split);
    EXPECT_EQ(snap.volume_raw, 128);
    EXPECT_EQ(snap.sql, 10);
    EXPECT_EQ(snap.rf_gain, 255);
    EXPECT_EQ(snap.power, 50);
    EXPECT_EQ(snap.mic_gain, 40);
    EXPECT_FALSE(snap.fine_tune);
    EXPECT_TRUE(snap.busy);
    EXPECT_EQ(snap.s_meter, 42);
    EXPECT_FALSE(snap.mox);
    EXPECT_FALSE(snap.tx_active);
    EXPECT_EQ(snap.tx_comp + snap.tx_alc + snap.tx_power + snap.tx_swr, 0);
    // In receive the fast snapshot has a list of raw meter lines that is empty; the paced one has
    // no list at all. The two states must stay distinct.
    ASSERT_TRUE(snap.tx_debug_raw.has_value());
    EXPECT_TRUE(snap.tx_debug_raw->empty());
    EXPECT_EQ(snap.tx_state_raw.TX, "TX0;");
    EXPECT_EQ(snap.tx_state_raw.MX, "MX0;");
    EXPECT_TRUE(snap.nb);
    EXPECT_FALSE(snap.dnr);
    EXPECT_TRUE(snap.contour_apf);
    EXPECT_EQ(snap.preamp, 2);
}

TEST_F(SnapshotTest, FastSnapshotInTransmitReadsMetersRightAfterTheState) {
    transmit();
    const Snapshot snap = cat.status_snapshot();

    EXPECT_EQ(commands(), concat({FAST_HEAD, METERS, FAST_BODY, FUNCTIONS}));
    // Meters at 0.08 s, the wait after switching to SWR, the SWR read at 0.1 s.
    EXPECT_EQ(sleeps(), join({repeat(0.06, 2), repeat(0.08, 4), {0.1}, repeat(0.06, 19)}));
    EXPECT_TRUE(snap.tx_active);
    EXPECT_TRUE(snap.mox);
    EXPECT_EQ(snap.tx_comp, 45);
    EXPECT_EQ(snap.tx_alc, 12);
    EXPECT_EQ(snap.tx_power, 100);
    EXPECT_EQ(snap.tx_swr, 20);
    EXPECT_EQ(snap.tx_debug_raw,
              (Strings{"RM3=RM3045000;", "RM4=RM4012000;", "RM5=RM5100000;", "RM6=RM6020000;"}));
}

// The station sends its own urgent commands and S-meter reads at the snapshot's read
// boundaries: they must land between two reads, never inside the transmit meters' group,
// and never before the first read or after the last.
TEST_F(SnapshotTest, ReadBoundaryRunsBetweenEveryTwoReadsAndItsCommandsLandThere) {
    // Each inner list of `reads` is a stretch of commands that the boundary callback must not
    // split.
    struct Case {
        const char* name;
        bool transmitting;
        std::vector<Strings> reads;  // what each read sends, in order
    };
    std::vector<Strings> receive_reads{{"TX"}, {"MX"}};
    // MX and the five meter commands form one stretch, so in transmit the order is TX, ZZ, MX with
    // all meters, ZZ, VS and so on. A foreign command between MS30 and RM6 would break up the
    // switch and its read.
    std::vector<Strings> transmit_reads{{"TX"}, concat({{"MX"}, METERS})};
    for (const auto& command : concat({FAST_BODY, FUNCTIONS})) {
        receive_reads.push_back({command});
        transmit_reads.push_back({command});
    }
    const Case cases[] = {{"receive", false, receive_reads}, {"transmit", true, transmit_reads}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.transmitting) transmit();
        script->clear();
        const Snapshot snap = cat.status_snapshot([&](const Snapshot&) { cat.write_only("ZZ"); });

        Strings expected;
        for (const Strings& read : c.reads) {
            // The marker goes in front of every stretch but the first, so 21 stretches hold 20
            // markers and none stands at either end.
            if (!expected.empty()) expected.push_back("ZZ");
            expected.insert(expected.end(), read.begin(), read.end());
        }
        EXPECT_EQ(commands(), expected);
        EXPECT_EQ(snap.vfo_a, 7'074'000);
        EXPECT_EQ(snap.tx_active, c.transmitting);
    }
}

TEST_F(SnapshotTest, ReadBoundaryThatThrowsAbandonsTheSnapshotThere) {
    // A type of the test's own, unrelated to the link's errors, shows that the snapshot passes on
    // whatever the callback throws.
    struct Abandoned {};
    int boundaries = 0;
    EXPECT_THROW(cat.status_snapshot([&](const Snapshot&) {
        // The boundaries fall after TX, MX, VS and FA, so throwing at the fourth means FB is never
        // sent.
        if (++boundaries == 4) throw Abandoned{};
    }),
                 Abandoned);
    EXPECT_EQ(commands(), (Strings{"TX", "MX", "VS", "FA"}));
}

TEST_F(SnapshotTest, PacedSnapshotReadsMainStateAtItsDelayAndFunctionsAtTheDefault) {
    // Two different delays show that the pacing follows the argument and is not fixed at the
    // default.
    for (double delay : {0.12, 0.18}) {
        SCOPED_TRACE(delay);
        script->clear();
        clock->clear_sleeps();
        const Snapshot snap = cat.status_snapshot_slow(delay);
        EXPECT_EQ(commands(), concat({PACED_MAIN, {"ID"}, FUNCTIONS}));
        // The 17 paced waits are the 16 main reads and ID; the four function reads keep 0.06 s
        // whatever the argument is.
        EXPECT_EQ(sleeps(), join({repeat(delay, 17), repeat(0.06, 4)}));
        EXPECT_FALSE(snap.tx_debug_raw.has_value());
        EXPECT_EQ(snap.radio_id, "0761");
        EXPECT_EQ(snap.mode_a, "USB");
        EXPECT_EQ(snap.s_meter, 42);
        EXPECT_EQ(snap.preamp, 2);
        EXPECT_EQ(snap.tx_state_raw.MX, "MX0;");
    }
    clock->clear_sleeps();
    EXPECT_EQ(cat.status_snapshot_slow().vfo_b, 14'074'000);  // default delay 0.12 s
    EXPECT_EQ(sleeps().front(), 0.12);
}

TEST_F(SnapshotTest, PacedSnapshotInTransmitReadsMetersAtItsDelayWithoutRawLines) {
    transmit();
    const Snapshot snap = cat.status_snapshot_slow(0.18);
    EXPECT_EQ(commands(), concat({PACED_MAIN, METERS, {"ID"}, FUNCTIONS}));
    // After the 16 main reads come five meter waits, the one after MS30 included, and then the one
    // for ID. At 0.18 s the delay is already above the minimum waits of the SWR read, so they do
    // not show here.
    EXPECT_EQ(sleeps(), join({repeat(0.18, 16), repeat(0.18, 5), {0.18}, repeat(0.06, 4)}));
    EXPECT_EQ(snap.tx_power, 100);
    EXPECT_EQ(snap.tx_swr, 20);
    EXPECT_FALSE(snap.tx_debug_raw.has_value());
}

TEST_F(SnapshotTest, ModesFollowTheActiveVfo) {
    // MD0 and MD1 report the main and sub side, not VFO A and B. With B active, the code 3 from
    // MD0 becomes mode_b (CW-U) and the code C from MD1 becomes mode_a (DATA-U); a fixed mapping
    // would swap them.
    answers["VS"] = "VS1;";
    answers["MD0"] = "MD03;";  // main side: the active VFO, B
    answers["MD1"] = "MD1C;";  // sub side: VFO A
    for (const Snapshot& snap : {cat.status_snapshot(), cat.status_snapshot_slow()}) {
        EXPECT_EQ(snap.active_vfo, "B");
        EXPECT_EQ(snap.mode_a, "DATA-U");
        EXPECT_EQ(snap.mode_b, "CW-U");
    }
}

// The fast snapshot counts any third character but "0" as keyed; the paced one holds MX
// to get_mox's rule and needs a fourth character in TX.
TEST_F(SnapshotTest, TransmitStateRulesDifferBetweenTheSnapshots) {
    struct Case {
        const char* what;
        std::string tx, mx;
        bool fast_mox, fast_active, paced_mox, paced_active;
    };
    // "TX;" shows the difference: its third character is ";", which is not "0", so the fast
    // snapshot takes it as keyed, while the paced one misses a fourth character and does not.
    // "TX1" lacks the ";" and counts as unkeyed in both. MX being on is enough for tx_active
    // whatever TX says.
    const std::vector<Case> cases = {
        {"MX third character 2", "TX0;", "MX2;", true, true, false, false},
        {"PTT keying", "TX2;", "MX0;", false, true, false, true},
        {"TX without a digit", "TX;", "MX0;", false, true, false, false},
        {"TX empty, MX on", "", "MX1;", true, true, true, true},
        {"TX malformed, MX off", "TX1", "MX0;", false, false, false, false},
        {"TX foreign, MX on", "FA1;", "MX1;", true, true, true, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        answers["TX"] = tc.tx;
        answers["MX"] = tc.mx;
        // Another command's line is not the TX reply: nothing is kept of it.
        const std::string kept_tx = tc.tx.starts_with("TX") ? tc.tx : "";
        const Snapshot fast = cat.status_snapshot();
        EXPECT_EQ(fast.mox, tc.fast_mox);
        EXPECT_EQ(fast.tx_active, tc.fast_active);
        // One raw line for each of the four meters read; MS30 is a switch and leaves none.
        EXPECT_EQ(fast.tx_debug_raw->size(), tc.fast_active ? 4u : 0u);
        EXPECT_EQ(fast.tx_state_raw.TX, kept_tx);
        const Snapshot paced = cat.status_snapshot_slow();
        EXPECT_EQ(paced.mox, tc.paced_mox);
        EXPECT_EQ(paced.tx_active, tc.paced_active);
        EXPECT_EQ(paced.tx_state_raw.TX, kept_tx);
        EXPECT_EQ(paced.tx_state_raw.MX, tc.mx);
    }
}

TEST_F(SnapshotTest, MalformedMxFailsOnlyThePacedSnapshot) {
    // The digit says keyed, but without the closing ";" the reply is incomplete. The fast snapshot
    // takes it as off and keeps the raw text; the paced one refuses it.
    answers["MX"] = "MX1";
    const Snapshot fast = cat.status_snapshot();
    EXPECT_FALSE(fast.mox);
    EXPECT_EQ(fast.tx_state_raw.MX, "MX1");
    EXPECT_EQ(error_of([&] { cat.status_snapshot_slow(); }), "Unexpected MX reply: 'MX1'");
}

TEST_F(SnapshotTest, RejectedMainReadEndsEitherSnapshotWithItsOwnError) {
    struct Case {
        const char* command;
        std::string reply;
        std::string message;  // empty: a number-format error
    };
    // Replies with an empty message have a complete line but no usable number, such as "FB;" or
    // "SQ0x;", and fail in the number parsing. The others are missing or malformed and fail with a
    // message that quotes what was kept of the reply. ID is absent because it cannot fail a
    // snapshot.
    const std::vector<Case> cases = {
        {"VS", "", "Unexpected VS reply: ''"},
        {"FA", "FB007074000;", "Unexpected reply for FA: ''"},  // not this read's line
        {"FB", "FB;", ""},
        {"MD0", "MD0", "Unexpected MD reply: 'MD0'"},
        {"MD1", "", "Unexpected MD reply: ''"},
        {"ST", "ST1", "Unexpected ST reply: 'ST1'"},
        {"AG0", "AG0", "Unexpected reply for AG0: 'AG0'"},
        {"SQ0", "SQ0x;", ""},
        {"RG0", "RGX", "Unexpected RG reply: 'RGX'"},
        {"PC", "", "Unexpected reply for PC: ''"},
        {"MG", "MG;", ""},
        {"FN", "FN", "Unexpected FN reply: 'FN'"},
        {"BY", "", "Unexpected BY reply: ''"},
        {"SM0", "SM042", "Unexpected SM reply: 'SM042'"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.command);
        // Starting from a full set of good replies leaves exactly one broken reply per case, so
        // the error can be traced to that command.
        answers = receiving_radio();
        answers[tc.command] = tc.reply;
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { cat.status_snapshot(); }, [&] { cat.status_snapshot_slow(); }}) {
            script->clear();
            if (tc.message.empty()) {
                EXPECT_THROW(read(), NumberFormatError);
            } else {
                EXPECT_EQ(error_of<UnexpectedReplyError>(read), tc.message);
            }
            // Nothing is read after the failing command.
            EXPECT_EQ(commands().back(), tc.command);
        }
    }
}

TEST_F(SnapshotTest, RadioIdNeverFailsEitherSnapshot) {
    struct Case {
        std::string reply;
        std::string id;
    };
    // A complete "ID0761;" gives "0761", but without the ";" the text is kept whole as "ID0761".
    // An empty reply, a line with no digits and another command's line all give an empty id.
    for (const Case& tc :
         std::vector<Case>{{"", ""}, {"ID0761", "ID0761"}, {"ID;", ""}, {"XX;", ""}}) {
        answers["ID"] = tc.reply;
        EXPECT_EQ(cat.status_snapshot().radio_id, tc.id) << tc.reply;
        EXPECT_EQ(cat.status_snapshot_slow().radio_id, tc.id) << tc.reply;
    }
}

TEST_F(SnapshotTest, ReceiverFunctionFailuresAreSwallowed) {
    // "?;" is stripped by the link, leaving an empty reply that the NB read rejects.
    answers["NB0"] = "?;";
    // The letter where the digit belongs makes the preamp read fail, so its value falls back to 0
    // instead of the usual 2.
    answers["PA0"] = "PA0X;";
    for (const Snapshot& snap : {cat.status_snapshot(), cat.status_snapshot_slow()}) {
        EXPECT_FALSE(snap.nb);
        EXPECT_FALSE(snap.dnr);
        EXPECT_TRUE(snap.contour_apf);  // the reads after a failed one still happen
        EXPECT_EQ(snap.preamp, 0);
    }

    // Even a link failure on all four reads leaves a complete record.
    answers = receiving_radio();
    // SM0 is the last main read of the fast snapshot. Four failing writes from there hit NB0, NR0,
    // CO00 and PA0 once each, since a link error is not tried again, and s_meter still holds its
    // 42.
    on_command = [this](const std::string& command) {
        if (command == "SM0") fail_next_writes(4);
    };
    Snapshot snap;
    EXPECT_NO_THROW(snap = cat.status_snapshot());
    EXPECT_FALSE(snap.nb || snap.dnr || snap.contour_apf);
    EXPECT_EQ(snap.preamp, 0);
    EXPECT_EQ(snap.s_meter, 42);
}

TEST_F(SnapshotTest, LinkFailureInTheMainReadsEndsTheSnapshot) {
    // Failing the write that follows FA hits FB, which is a main read in both snapshots, so the
    // link error must come through and not be swallowed.
    on_command = [this](const std::string& command) {
        if (command == "FA") fail_next_writes(1);
    };
    EXPECT_THROW(cat.status_snapshot(), SerialError);
    EXPECT_THROW(cat.status_snapshot_slow(), SerialError);

    cat.disconnect();
    EXPECT_EQ(error_of<NotConnectedError>([&] { cat.status_snapshot(); }),
              "Radio is not connected.");
    EXPECT_EQ(error_of<NotConnectedError>([&] { cat.status_snapshot_slow(); }),
              "Radio is not connected.");
}

TEST_F(SnapshotTest, SwrFallsBackToTheSelectedMeterOnlyWhenRm6GivesNothing) {
    struct Case {
        const char* what;
        std::string rm6, rm;
        int swr;
        std::string raw;
        bool reads_rm;
    };
    // The raw text is RM6's own reply, with the fallback added when that gave a value: RM6000000;
    // reads as 0, RM then answers RM6015000;, and 15 is taken. When RM gives 0 or cannot be
    // parsed, the value stays 0 and the raw text stays as RM6 left it. The 99 in the first row
    // would show up if RM were used without need.
    const std::vector<Case> cases = {
        {"RM6 answers", "RM6020000;", "RM6099000;", 20, "RM6020000;", false},
        {"RM6 zero, RM answers", "RM6000000;", "RM6015000;", 15, "RM6000000; | fallback=RM6015000;",
         true},
        {"RM6 empty, RM answers", "", "RM6007000;", 7, " | fallback=RM6007000;", true},
        {"both zero", "RM6000000;", "RM6000000;", 0, "RM6000000;", true},
        {"RM6 zero, RM unreadable", "RM6000000;", "RM6;", 0, "RM6000000;", true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        transmit();
        answers["RM6"] = tc.rm6;
        answers["RM"] = tc.rm;
        script->clear();
        const Snapshot snap = cat.status_snapshot();
        EXPECT_EQ(snap.tx_swr, tc.swr);
        EXPECT_EQ(snap.tx_debug_raw->at(3), "RM6=" + tc.raw);
        const Strings sent = commands();
        // Index 7 is the command right after TX, MX and the five meter commands. It is RM when the
        // fallback ran and otherwise VS, the first body read. In the row with an empty RM6 this
        // also shows that RM6 is not asked a second time.
        EXPECT_EQ(sent.at(7), tc.reads_rm ? "RM" : "VS");
    }
}

TEST_F(SnapshotTest, SwrReadWaitsAtLeastItsFloors) {
    struct Case {
        double delay;
        Sleeps sleeps;  // switch wait, RM6, RM
    };
    // The wait after the switch is at least 0.08 s and each read waits at least 0.1 s. A delay of
    // 0.05 is raised in all three places, 0.09 passes the first minimum but not the second, and
    // 0.18 is used throughout.
    for (const Case& tc : std::vector<Case>{
             {0.05, {0.08, 0.1, 0.1}}, {0.09, {0.09, 0.1, 0.1}}, {0.18, {0.18, 0.18, 0.18}}}) {
        // Both replies are zero so that the fallback read runs too and its wait can be checked.
        answers["RM6"] = "RM6000000;";
        answers["RM"] = "RM6000000;";
        clock->clear_sleeps();
        script->clear();
        const auto [value, raw] = cat._read_rm_meter("6", tc.delay);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(raw, "RM6000000;");
        EXPECT_EQ(sleeps(), tc.sleeps) << tc.delay;
        EXPECT_EQ(commands(), (Strings{"MS30", "RM6", "RM"}));
    }

    clock->clear_sleeps();
    answers["RM4"] = "RM4123000;";
    // Meter 4 needs no switch: one wait of 0.1 s and one reply, where "123" follows the code.
    EXPECT_EQ(cat._read_rm_meter("4").first, 123);
    EXPECT_EQ(sleeps(), Sleeps{0.1});
}

TEST_F(SnapshotTest, MeterReadsThatCannotBeParsedCountAsZero) {
    transmit();
    // The three replies fail in different ways: too few digits, a letter among the digits, and
    // nothing at all. None of them stops the meters after it.
    answers["RM3"] = "RM304;";
    answers["RM4"] = "RM4a12000;";
    answers["RM5"] = "";
    const TxMeters meters = cat.get_tx_meters();
    EXPECT_EQ(meters.tx_comp, 0);
    EXPECT_EQ(meters.tx_alc, 0);
    EXPECT_EQ(meters.tx_power, 0);
    EXPECT_EQ(meters.tx_swr, 20);
    // The raw lines keep the replies as they came, so a 0 from an unreadable reply can be told
    // from a real zero.
    EXPECT_EQ(meters.raw_lines,
              (Strings{"RM3=RM304;", "RM4=RM4a12000;", "RM5=", "RM6=RM6020000;"}));
}

TEST_F(SnapshotTest, ParseRmValueReadsTheThreeDigitsAfterTheCode) {
    struct Case {
        std::string reply;
        std::optional<int> value;
    };
    // In "RM3045000;" the code takes three characters and the next three, "045", give 45. Further
    // digits are ignored, so "RM3999999999;" gives 999 and not an overflow. Signs and blanks are
    // refused although common number parsers accept them, and a reply without the closing ";" is
    // refused even when its digits are good.
    const std::vector<Case> cases = {
        {"RM3045000;", 45},           {"RM6255000;", 255},          {"RM3045;", 45},
        {"RM3999999999;", 999},       {"RM304;", std::nullopt},     {"RM30a5000;", std::nullopt},
        {"RM3-45000;", std::nullopt}, {"RM3 45000;", std::nullopt}, {"RM3045000", std::nullopt},
        {"", std::nullopt},           {"XM3045000;", std::nullopt}, {"RM30;;000;", std::nullopt},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(YaesuCAT::_parse_rm_value(tc.reply), tc.value) << tc.reply;
    }
}

TEST(SafeReaders, SwallowEveryFailure) {
    // The last entry is a standard exception from outside the link's own types, so catching just
    // those would not be enough.
    const std::vector<std::function<void()>> failures = {
        [] { throw UnexpectedReplyError("Unexpected NB reply: ''"); },
        [] { throw NotConnectedError(); },
        [] { throw std::out_of_range("not one of ours"); },
    };
    for (const auto& fail : failures) {
        // The reader would return true if it got past fail(), so a false can come only from the
        // swallowed exception.
        EXPECT_FALSE(YaesuCAT::_safe_get_bool([&] {
            fail();
            return true;
        }));
        // The fallback 3 differs from both the reader's 7 and the default 0, which shows that the
        // caller's value is the one returned.
        EXPECT_EQ(YaesuCAT::_safe_get_int(
                      [&] {
                          fail();
                          return 7;
                      },
                      3),
                  3);
    }
    EXPECT_TRUE(YaesuCAT::_safe_get_bool([] { return true; }));
    EXPECT_EQ(YaesuCAT::_safe_get_int([] { return 2; }), 2);
    // Without a fallback argument a failure gives 0. The return type is written out because a
    // lambda that only throws would be deduced as returning void.
    EXPECT_EQ(YaesuCAT::_safe_get_int([]() -> int { throw NotConnectedError(); }), 0);
}

}  // namespace
}  // namespace tidewell::testing
