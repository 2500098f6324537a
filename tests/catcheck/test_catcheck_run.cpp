// Whole checks against the in-process simulated radio: what the report says, that the
// radio ends as it was found, and what happens when things go wrong half-way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "catcheck/catcheck_fixture.h"
#include "radio/quoted_reply.h"

namespace tidewell::testing {
namespace {

using catcheck::Ending;
using catcheck::RestoreLine;

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The seconds in "... after 0.52 s".
double seconds_after(const std::string& verdict) {
    const auto at = verdict.rfind("after ");
    return at == std::string::npos ? -1.0 : std::strtod(verdict.c_str() + at + 6, nullptr);
}

const RestoreLine* restore_line(const catcheck::CheckResult& result, const std::string& setting) {
    for (const auto& line : result.restore) {
        if (line.setting == setting) return &line;
    }
    return nullptr;
}

void expect_never_keyed(const std::vector<std::string>& received) {
    for (const std::string& command : received) {
        EXPECT_FALSE(command.starts_with("MX1") || command.starts_with("TX1") ||
                     command.starts_with("TX2"))
            << command;
    }
}

// The same check against the plain simulated radio, which answers as Tidewell assumes,
// and against one with the real radio's habits: the answers differ exactly where the two
// radios do, and both radios end as they were found.
TEST_F(CatcheckBench, ReportsDifferWhereTheRadiosDiffer) {
    const SimState plain_before = radio->state();
    const auto plain = run(20.0);
    const SimState plain_after = radio->state();

    radio = std::make_shared<SimRadio>();
    radio->set_jitter(false);
    radio->set_habits(Habits::realistic());
    radio->set_auto_information(true);
    // The operator nudges the dial during the poll and back: two auto-information lines.
    before_write["SM0;"] = [this] {
        radio->turn_dial(100);
        radio->turn_dial(-100);
    };
    const SimState real_before = radio->state();
    const auto real = run(20.0);

    for (const auto* result : {&plain, &real}) {
        EXPECT_EQ(result->ending, Ending::Completed) << result->reason;
        EXPECT_EQ(result->exit_status(), 0);
        for (const auto& line : result->restore) {
            EXPECT_NE(line.state, RestoreLine::State::NotPutBack) << line.setting << ": " << line.detail;
        }
    }
    expect_same_settings(plain_before, plain_after);
    expect_same_settings(real_before, radio->state());
    EXPECT_TRUE(radio->state().auto_information);

    struct Differs {
        int question;
        std::string plain;
        std::string real;
    };
    const Differs differs[] = {
        {1,
         "MS30 selects SWR (bare RM answers RM6…, MS; reads MS03;); "
         "MS03 selects SWR (bare RM answers RM6…, MS; reads MS03;)",
         "MS30 selects SWR (bare RM answers RM6…, MS; reads MS30;); MS03 is refused"},
        {5,
         "in CW-U MG; answered 'MG050;' and MG050 was taken; "
         "in RTTY-L MG; answered 'MG050;' and MG050 was taken",
         "in CW-U MG; answered '?;' 3 times and MG050 was refused (\"?;\"); "
         "in RTTY-L MG; answered '?;' 3 times and MG050 was refused (\"?;\")"},
        {0, "off (AI0;)",
         "on (AI1;): left on while polling, switched off for the rest of the check and "
         "switched on again at the end"},
    };
    for (const Differs& d : differs) {
        EXPECT_EQ(verdict(plain, d.question), d.plain);
        EXPECT_EQ(verdict(real, d.question), d.real);
    }
    // Where the radios agree, so do the answers.
    EXPECT_TRUE(verdict(plain, 2).starts_with("MD0 follows the active VFO")) << verdict(plain, 2);
    for (int question : {2, 4, 6}) EXPECT_EQ(verdict(real, question), verdict(plain, question));
    EXPECT_EQ(verdict(plain, 4), "EX010307; answered 'EX010307050;': a 3-digit level (50)");
    EXPECT_EQ(verdict(plain, 6),
              "FN; answered 'FN0;' (one digit after FN); BY; answered 'BY0;' (one digit after BY)");

    // The band recall: at once, or half a second later.
    for (int question : {3, 8}) {
        EXPECT_LT(seconds_after(verdict(plain, question)), 0.05) << verdict(plain, question);
        EXPECT_NEAR(seconds_after(verdict(real, question)), 0.5, 0.1) << verdict(real, question);
    }
    EXPECT_TRUE(contains(verdict(plain, 3), "BS02 is taken: VFO A went to 5.357000 MHz USB"))
        << verdict(plain, 3);
    EXPECT_TRUE(verdict(plain, 8).starts_with("after BS05; VFO A read its new frequency "
                                              "(14.230000 MHz)"))
        << verdict(plain, 8);

    // The poll: a clean count on the plain radio; refusals, late replies and the dial's
    // auto-information lines on the other.
    EXPECT_EQ(verdict(plain, 7),
              "210 reads in 10 cycles: 0 answered \"?;\" (0.0 %), 0 late (0.0 %), 0 missing, "
              "0 foreign lines; 210 on time");
    const catcheck::PollCounts& poll = real.poll;
    EXPECT_EQ(poll.reads, 210);
    EXPECT_GT(poll.refused, 0);
    EXPECT_GT(poll.late, 0);
    EXPECT_NEAR(poll.latest, 0.3, 0.02);
    EXPECT_EQ(poll.foreign, 2);
    EXPECT_EQ(poll.missing, 0);
    EXPECT_EQ(poll.on_time + poll.refused + poll.late + poll.missing, poll.reads);

    expect_never_keyed(radio->received());
    EXPECT_TRUE(contains(plain.report, "Exit status: 0\n"));
    EXPECT_TRUE(contains(plain.report, "  3. 60 m band select (BS02): BS02 is taken"));
}

// A radio left in an unusual state, with the real radio's habits: VFO B active, split on,
// both VFOs on other bands and modes, the SWR meter selected, a mic gain of its own. It all
// comes back, and the questions adapt: another meter is selected before each form is tried,
// so a form that selects SWR still shows, and the band recall goes to 40 m from 20 m.
TEST_F(CatcheckBench, PutsBackAnUnusualStartingState) {
    radio->reply_to("FA014074000;MD02;MD1C;FB003573000;ST1;MS30;MG037;VS1;");
    radio->set_habits(Habits::realistic());
    const SimState before = radio->state();
    ASSERT_EQ(before.active, VFO_B);
    ASSERT_EQ(before.meter_select, 3);

    const auto result = run(0.0);

    EXPECT_EQ(result.exit_status(), 0) << result.reason;
    EXPECT_EQ(verdict(result, 1),
              "MS30 selects SWR (bare RM answers RM6…, MS; reads MS30;); MS03 is refused");
    EXPECT_TRUE(verdict(result, 2).starts_with("MD0 follows the active VFO")) << verdict(result, 2);
    EXPECT_TRUE(verdict(result, 8).starts_with("after BS03; VFO A read its new frequency"))
        << verdict(result, 8);
    EXPECT_EQ(verdict(result, 7), "not run (--poll-seconds 0)");
    const RestoreLine* active = restore_line(result, "Active VFO");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->state, RestoreLine::State::PutBack) << active->detail;
    EXPECT_EQ(restore_line(result, "Meter selection")->original, "SWR (MS30;)");
    expect_same_settings(before, radio->state());
}

TEST_F(CatcheckBench, SameModeOnBothVfosIsInconclusive) {
    radio->reply_to("MD11;");
    const auto result = run(0.0);
    EXPECT_TRUE(verdict(result, 2).starts_with(
        "inconclusive: put VFO A and VFO B in different modes and run again"))
        << verdict(result, 2);
}

// The noise a USB bridge adds around every reply stays in the report, escaped, and does
// not change what the replies are taken to say.
TEST_F(CatcheckBench, ReportKeepsTheRawBytes) {
    radio->set_stray("\xFF\xFE", "\r\n");
    const auto result = run(0.0);
    EXPECT_EQ(result.exit_status(), 0) << result.reason;
    EXPECT_TRUE(contains(result.report, "ID;         → '\\xff\\xfeID0761;\\r\\n' in "))
        << result.report.substr(0, 2000);
    EXPECT_TRUE(contains(verdict(result, 4), "a 3-digit level (50) (raw bytes "
                                             "'\\xff\\xfeEX010307050;\\r\\n')"))
        << verdict(result, 4);
}

TEST_F(CatcheckBench, RefusesToStartWhileTheRadioTransmits) {
    for (const bool by_cat : {false, true}) {
        SCOPED_TRACE(by_cat ? "keyed by CAT" : "keyed by the microphone");
        radio = std::make_shared<SimRadio>();
        if (by_cat) radio->set_mox(true);
        else radio->set_ptt(true);

        const auto result = run();

        EXPECT_EQ(result.ending, Ending::Refused);
        EXPECT_EQ(result.exit_status(), 3);
        EXPECT_TRUE(contains(result.reason, by_cat ? "TX; answered 'TX1;'" : "TX; answered 'TX2;'"))
            << result.reason;
        EXPECT_TRUE(result.restore.empty());
        EXPECT_EQ(radio->received(), (std::vector<std::string>{"ID;", "TX;"}));
    }
}

TEST_F(CatcheckBench, RefusesARadioThatIsNotAnFtdx10) {
    struct Case {
        const char* name;
        std::function<void(SimRadio&)> setup;
        std::string reason;
    };
    const Case cases[] = {
        {"silent", [](SimRadio& r) { r.set_silent(true); }, "no reply to ID;"},
        {"another radio", [](SimRadio& r) { r.set_stray("ID0670;", ""); },
         "the radio is not an FTDX-10: ID; answered 'ID0670;'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radio = std::make_shared<SimRadio>();
        c.setup(*radio);
        const auto result = run();
        EXPECT_EQ(result.exit_status(), 3);
        EXPECT_TRUE(result.reason.starts_with(c.reason)) << result.reason;
        for (const std::string& command : radio->received()) EXPECT_EQ(command, "ID;");
    }
}

// The cable is pulled while the mic gain question has VFO A in another mode: nothing can
// be put back, and the report says, for each setting the check had touched, how to set it
// by hand; what it never touched is left out of that list.
TEST_F(CatcheckBench, PulledCableLeavesInstructions) {
    before_write["MD03;"] = [this] { radio->hang_up(); };
    const auto result = run(0.0);

    EXPECT_EQ(result.ending, Ending::Stopped);
    EXPECT_TRUE(contains(result.reason, "writing MD03; failed")) << result.reason;
    EXPECT_EQ(result.exit_status(), 4);
    struct Expected {
        std::string setting;
        RestoreLine::State state;
        std::string by_hand;
    };
    const Expected expected[] = {
        {"VFO A", RestoreLine::State::NotPutBack,
         "VFO A: 7.200000 MHz LSB — tune it back at the radio"},
        {"VFO B", RestoreLine::State::AsFound, ""},
        {"Split", RestoreLine::State::AsFound, ""},
        {"Meter selection", RestoreLine::State::NotPutBack,
         "Meter selection: ALC (MS01;) — select the ALC meter again at the radio"},
        {"Mic gain", RestoreLine::State::NotPutBack,
         "Mic gain: 50 — set MIC GAIN back to 50 at the radio"},
        {"Active VFO", RestoreLine::State::NotPutBack,
         "Active VFO: VFO A — make VFO A active at the radio"},
        {"Auto information", RestoreLine::State::AsFound, ""},
    };
    ASSERT_EQ(result.restore.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const RestoreLine& line = result.restore[i];
        EXPECT_EQ(line.setting, expected[i].setting);
        EXPECT_EQ(line.state, expected[i].state) << line.setting << ": " << line.detail;
        if (line.state == RestoreLine::State::NotPutBack) {
            EXPECT_EQ(line.by_hand, expected[i].by_hand);
            EXPECT_TRUE(contains(result.report, "\n  " + expected[i].by_hand + "\n"))
                << expected[i].by_hand;
        }
    }
    EXPECT_TRUE(contains(result.report, "Set these back by hand\n"));
}

// A stop request (Ctrl+C) is taken between exchanges. During the poll nothing has been
// changed and nothing is sent after it; later, what was changed is put back first.
TEST_F(CatcheckBench, StopRequestPutsBackWhatWasChanged) {
    struct Case {
        std::string at;
        bool changed;
        bool realistic;
    };
    // The last case stops just after a band select on a radio whose recall lands half a
    // second later: a frequency put back sooner would be overwritten by the recall.
    for (const Case& c : {Case{"MG;", false, false}, Case{"MD03;", true, false},
                          Case{"BS05;", true, true}}) {
        SCOPED_TRACE(c.at);
        radio = std::make_shared<SimRadio>();
        if (c.realistic) radio->set_habits(Habits::realistic());
        stop = false;
        before_write.clear();
        before_write[c.at] = [this] { stop = true; };
        const SimState before = radio->state();

        const auto result = run();

        EXPECT_EQ(result.ending, Ending::Stopped);
        EXPECT_TRUE(result.stop_requested);
        EXPECT_EQ(result.exit_status(), 1);
        EXPECT_EQ(result.restore.empty(), !c.changed);
        EXPECT_TRUE(result.everything_restored());
        expect_same_settings(before, radio->state());
        if (c.changed) {
            EXPECT_EQ(restore_line(result, "VFO A")->state, RestoreLine::State::PutBack);
            EXPECT_TRUE(contains(result.report, "  8. Band recall time: not reached"));
        } else {
            EXPECT_EQ(received_from(c.at), std::vector<std::string>{c.at});
        }
    }
}

// The operator keys the microphone half-way: the check stops at its next setting and
// changes nothing more while the radio transmits; it waits a while for the radio to
// receive again, then leaves instructions.
TEST_F(CatcheckBench, KeyedHalfWayChangesNothingMore) {
    before_write["MD06;"] = [this] { radio->set_ptt(true); };
    const auto result = run(0.0);

    EXPECT_EQ(result.ending, Ending::Stopped);
    EXPECT_TRUE(contains(result.reason, "the radio transmits (TX; answered 'TX2;')"))
        << result.reason;
    EXPECT_EQ(result.exit_status(), 4);
    const std::set<std::string> reads = {"TX;", "MD0;", "MD1;", "MG;", "FA;", "FB;",
                                         "ST;", "MS;", "VS;", "RM;", "AI;"};
    const auto after = received_from("MD06;");
    for (std::size_t i = 1; i < after.size(); ++i) {
        EXPECT_TRUE(reads.contains(after[i])) << "sent while transmitting: " << after[i];
    }
    const RestoreLine* vfo_a = restore_line(result, "VFO A");
    ASSERT_NE(vfo_a, nullptr);
    EXPECT_EQ(vfo_a->state, RestoreLine::State::NotPutBack);
    EXPECT_EQ(vfo_a->detail, "the radio kept transmitting");
    expect_never_keyed(radio->received());
}

}  // namespace
}  // namespace tidewell::testing
