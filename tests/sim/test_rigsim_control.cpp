// The tool's control lines and what each does to the radio.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/rigsim_control.h"

namespace tidewell::testing {
namespace {

// One row of the table: the lines go in order to a new radio, then one predicate judges the state
// they leave behind. Nothing is checked between the lines, so a row such as "silent on", "SILENT
// Off" proves only that the second line undid the first.
struct ControlCase {
    std::vector<const char*> lines;
    // Takes the radio as non-const because most predicates probe it with commands, and some of
    // those change it: "MD03;MG;" first selects a mode and then reads MG in that mode.
    std::function<bool(SimRadio&)> holds;
    // Used only in failure messages. It need not be unique: "late" and "mode" each label two rows.
    const char* what;
};

// Control lines and CAT commands are two separate ways into the same radio: each row goes in
// through apply_control_line and is judged through reply_to, handle or the state accessors. A new
// row must hold from the default radio, as no row sees what another did.
TEST(RigsimControl, EachLineDoesWhatItSays) {
    // Times are given to the tool in milliseconds, while handle() reports delays in seconds: "late
    // 300" gives 0.3, and "split 40" gives 0.04 on the second piece, index 1. Dial steps add up
    // from the starting 7,200,000 Hz, so -2500 and then 400 end at 7,197,900. Stray bytes are hex
    // pairs in either letter case: 3F3B is "?;" and 0d0A is "\r\n".
    const std::vector<ControlCase> cases = {
        {{"silent on"}, [](SimRadio& r) { return r.faults().silent; }, "silent"},
        {{"silent on", "SILENT Off"}, [](SimRadio& r) { return !r.faults().silent; }, "case"},
        {{"error all"}, [](SimRadio& r) { return r.reply_to("ID;") == "?;"; }, "error all"},
        {{"error sm0"},
         [](SimRadio& r) { return r.reply_to("SM0;ID;") == "?;ID0761;"; },
         "error for one command"},
        {{"error all", "error SM0", "error off"},
         [](SimRadio& r) { return r.reply_to("SM0;").size() == 7 && !r.faults().error_all; },
         "error off"},
        {{"stray on"},
         [](SimRadio& r) { return r.reply_to("ID;") == "\xFF\xFE\x80ID0761;\r\n\xF8"; },
         "stray on"},
        {{"stray on", "stray off"},
         [](SimRadio& r) { return r.reply_to("ID;") == "ID0761;"; },
         "stray off"},
        {{"stray before 3F3B", "stray after 0d0A"},
         [](SimRadio& r) { return r.reply_to("ID;") == "?;ID0761;\r\n"; },
         "stray bytes by hex"},
        {{"split on"}, [](SimRadio& r) { return r.faults().split_ms == 150; }, "split on"},
        {{"split 40"}, [](SimRadio& r) { return r.handle("ID;").at(1).delay == 0.04; }, "split ms"},
        {{"split on", "split off"},
         [](SimRadio& r) { return r.faults().split_ms == 0; },
         "split off"},
        {{"double on"}, [](SimRadio& r) { return r.reply_to("VS;") == "VS0;VS0;"; }, "double"},
        {{"late 300"}, [](SimRadio& r) { return r.handle("ID;").at(0).delay == 0.3; }, "late"},
        {{"late 300", "late 0"}, [](SimRadio& r) { return r.faults().late_ms == 0; }, "late 0"},
        {{"rm6zero on", "mox on"},
         [](SimRadio& r) { return r.reply_to("RM6;") == "RM6000000;"; },
         "rm6zero"},
        {{"silent on", "double on", "late 5", "faults off"},
         [](SimRadio& r) { return r.reply_to("ID;") == "ID0761;"; },
         "faults off"},
        {{"hangup"}, [](SimRadio& r) { return !r.plugged(); }, "hangup"},
        {{"hangup", "return"}, [](SimRadio& r) { return r.plugged(); }, "return"},
        {{"power off"}, [](SimRadio& r) { return r.reply_to("ID;").empty(); }, "power off"},
        {{"power off", "power on"},
         [](SimRadio& r) { return r.reply_to("PS;") == "PS1;"; },
         "power on"},
        {{"mox on"}, [](SimRadio& r) { return r.reply_to("MX;TX;") == "MX1;TX1;"; }, "mox"},
        {{"ptt on"}, [](SimRadio& r) { return r.reply_to("MX;TX;") == "MX0;TX2;"; }, "ptt"},
        {{"ptt on", "ptt off"}, [](SimRadio& r) { return r.reply_to("TX;") == "TX0;"; }, "ptt off"},
        {{"jitter off"},
         [](SimRadio& r) { return r.reply_to("SM0;SM0;") == "SM0018;SM0018;"; },
         "jitter off"},
        {{"", "   ", "# a comment"},
         [](SimRadio& r) { return r.reply_to("ID;") == "ID0761;"; },
         "blank and comment lines"},
        {{"habit mic on"}, [](SimRadio& r) { return r.reply_to("MD03;MG;") == "?;"; }, "mic"},
        {{"habit mic on", "habit mic off"},
         [](SimRadio& r) { return r.reply_to("MD03;MG;") == "MG050;"; },
         "mic off"},
        {{"habit amlimit on"},
         [](SimRadio& r) { return r.reply_to("MD05;PC100;") == "?;"; },
         "amlimit"},
        {{"HABIT Meter ON"}, [](SimRadio& r) { return r.reply_to("MS03;") == "?;"; }, "meter"},
        {{"habit bandrecall on"},
         [](SimRadio& r) { return r.reply_to("BS05;FA;") == "FA007200000;"; },
         "bandrecall"},
        {{"habit seed 18446744073709551615"},
         [](SimRadio& r) { return r.habits().seed == 18446744073709551615ULL; },
         "habit seed"},
        {{"refuse 100"}, [](SimRadio& r) { return r.reply_to("FA;ID;") == "?;?;"; }, "refuse"},
        {{"refuse 2.5"},
         [](SimRadio& r) { return r.habits().refuse_read_percent == 2.5; },
         "refuse decimal"},
        {{"laterate 100"}, [](SimRadio& r) { return r.handle("ID;").at(0).delay == 0.3; }, "late"},
        {{"laterate 100", "laterate 0"},
         [](SimRadio& r) { return r.habits().late_reply_percent == 0; },
         "laterate 0"},
        {{"realistic on"},
         [](SimRadio& r) {
             // The comparison covers the whole Habits value, seed included, so this holds only
             // while the seed is the default one; the next row therefore tests a single habit
             // beside its seed of 9. Auto information belongs to the radio's state, not to its
             // habits, and needs its own check.
             return r.habits() == Habits::realistic() && r.state().auto_information;
         },
         "realistic"},
        {{"habit seed 9", "realistic on"},
         [](SimRadio& r) { return r.habits().seed == 9 && r.habits().slow_band_recall; },
         "realistic keeps the seed"},
        {{"realistic on", "habit seed 9", "realistic off"},
         [](SimRadio& r) { return r.habits() == Habits{.seed = 9} && !r.state().auto_information; },
         "realistic off"},
        {{"ai on"}, [](SimRadio& r) { return r.reply_to("AI;") == "AI1;"; }, "ai on"},
        {{"ai on", "ai off"}, [](SimRadio& r) { return r.reply_to("AI;") == "AI0;"; }, "ai off"},
        {{"dial +100"}, [](SimRadio& r) { return r.state().hz[VFO_A] == 7'200'100; }, "dial up"},
        {{"dial -2500", "dial 400"},
         [](SimRadio& r) { return r.state().hz[VFO_A] == 7'197'900; },
         "dial down and up"},
        {{"dial -75000000"},
         [](SimRadio& r) { return r.state().hz[VFO_A] == SimRadio::MIN_HZ; },
         "dial kept in coverage"},
        {{"ai on", "dial +100"}, [](SimRadio& r) { return r.next_due().has_value(); }, "dial AI"},
        {{"mode cw-u"}, [](SimRadio& r) { return r.reply_to("MD0;") == "MD03;"; }, "mode"},
        {{"mode DATA-FM-N"}, [](SimRadio& r) { return r.reply_to("MD0;") == "MD0F;"; }, "mode"},
    };
    for (const auto& c : cases) {
        SimRadio radio;
        // Every line must be accepted, the preparatory ones too. Blank and comment lines count as
        // accepted, not as errors.
        for (const char* line : c.lines) {
            EXPECT_TRUE(apply_control_line(radio, line).ok) << c.what << ": " << line;
        }
        EXPECT_TRUE(c.holds(radio)) << c.what;
    }
}

// apply_control_line gets only the radio and no terminal, so it hands the cable work back to its
// caller as an action. One radio serves all three lines, with "return" following the "hangup" it
// reverses.
TEST(RigsimControl, CableLinesAskTheToolToActOnItsPty) {
    SimRadio radio;
    EXPECT_EQ(apply_control_line(radio, "hangup").action, ControlResult::Action::HangUp);
    EXPECT_EQ(apply_control_line(radio, "return").action, ControlResult::Action::Return);
    EXPECT_EQ(apply_control_line(radio, "silent on").action, ControlResult::Action::None);
}

TEST(RigsimControl, SeedRestartsTheJitter) {
    SimRadio radio;
    apply_control_line(radio, "seed 42");
    const std::string first = radio.reply_to("SM0;SM0;SM0;SM0;");
    // The same radio is used on purpose: four readings have already been drawn, so the replies
    // match only if the seed line starts the sequence over. Comparing two runs with each other
    // keeps the test free of fixed meter values.
    apply_control_line(radio, "seed 42");
    EXPECT_EQ(radio.reply_to("SM0;SM0;SM0;SM0;"), first);
}

// Many of these lines sit just past what the table above accepts: "refuse 101" against 100, "dial
// 75000001" against a step of 75000000, "mode cw u" against "mode cw-u". A refusal must also leave
// no partial effect, which the checks after each line look for.
TEST(RigsimControl, BadLinesAreRefusedAndChangeNothing) {
    // One more than the largest unsigned 64-bit value, which the table accepts as a seed; a parser
    // that wrapped round would take this one as 0.
    const std::string too_big_seed = "habit seed 18446744073709551616";
    for (const char* line : {
             "silent",
             "silent maybe",
             "late soon",
             "late -5",
             "late 99999999",
             "split 1.5",
             "stray before XYZ",
             "stray before 123",
             "stray middle 00",
             "seed x",
             "power",
             "frobnicate",
             "deny",
             "faults on",
             "error",
             "habit",
             "habit mic",
             "habit mic maybe",
             "habit radio on",
             "habit seed -1",
             "habit seed 1.5",
             "habit seed x",
             "refuse",
             "refuse 101",
             "refuse -1",
             "refuse nan",
             "refuse inf",
             "refuse 5%",
             "laterate abc",
             "laterate 100.5",
             "realistic",
             "realistic maybe",
             "ai",
             "ai 1",
             "dial",
             "dial ++5",
             "dial +",
             "dial 1e3",
             "dial 75000001",
             "dial -x",
             "mode",
             "mode XYZ",
             "mode cw u",
             too_big_seed.c_str(),
         }) {
        // A new radio for each line, so that the checks below can compare with the defaults and a
        // failure points at the line that caused it.
        SimRadio radio;
        const ControlResult result = apply_control_line(radio, line);
        EXPECT_FALSE(result.ok) << line;
        EXPECT_FALSE(result.message.empty()) << line;
        EXPECT_EQ(radio.faults().late_ms, 0) << line;
        // One comparison covers the habit, refuse and laterate lines, including a seed changed by
        // a rejected number.
        EXPECT_EQ(radio.habits(), Habits{}) << line;
        // One exchange covers several settings: silence would empty the reply, "error all" would
        // turn it into "?;" and stray bytes would surround it, while FA, MD0 and AI show an
        // untouched dial, mode and auto information.
        EXPECT_EQ(radio.reply_to("ID;FA;MD0;AI;"), "ID0761;FA007200000;MD01;AI0;") << line;
    }
}

// Both status checks use the same radio, so the second builds on the first. They search for
// fragments, which leaves the rest of the wording free to change.
TEST(RigsimControl, StatusAndHelpAreReports) {
    SimRadio radio;
    apply_control_line(radio, "late 20");
    apply_control_line(radio, "mox on");
    const ControlResult status = apply_control_line(radio, "status");
    EXPECT_TRUE(status.report);
    EXPECT_NE(status.message.find("A 7.200000 LSB"), std::string::npos) << status.message;
    EXPECT_NE(status.message.find("TX"), std::string::npos) << status.message;
    EXPECT_NE(status.message.find("late-20ms"), std::string::npos) << status.message;
    // Faults and habits are reported apart: the delay set by "late 20" is in force here, and the
    // habits still read as none.
    EXPECT_NE(status.message.find("habits: none; AI off"), std::string::npos) << status.message;

    // Realistic mode comes first because it sets the habits as a group; the next three lines then
    // adjust single ones. In the opposite order it could overwrite them.
    apply_control_line(radio, "realistic on");
    apply_control_line(radio, "habit amlimit off");
    apply_control_line(radio, "refuse 0");
    apply_control_line(radio, "laterate 7.5");
    // The fragment is contiguous, so it also proves what is absent: amlimit would show among the
    // names, and a refusal rate between bandrecall and late-7.5% would break the match. The seed
    // is shown although no line here set it.
    EXPECT_NE(apply_control_line(radio, "status")
                  .message.find("habits: mic meter bandrecall late-7.5% seed-1; AI on"),
              std::string::npos)
        << apply_control_line(radio, "status").message;

    const ControlResult help = apply_control_line(radio, "help");
    EXPECT_TRUE(help.report);
    for (const char* verb : {"silent",
                             "error",
                             "stray",
                             "split",
                             "double",
                             "late",
                             "rm6zero",
                             "hangup",
                             "return",
                             "power",
                             "mox",
                             "ptt",
                             "jitter",
                             "seed",
                             "realistic on|off",
                             "habit mic",
                             "habit amlimit",
                             "habit meter",
                             "habit bandrecall",
                             "habit seed",
                             "refuse PCT",
                             "laterate PCT",
                             "ai on|off",
                             "dial HZ",
                             "mode NAME"}) {
        // Checked word by word without stopping, so a single run names every command the help text
        // lacks.
        EXPECT_NE(help.message.find(verb), std::string::npos) << verb;
    }
}

}  // namespace
}  // namespace tidewell::testing
