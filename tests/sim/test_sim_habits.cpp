// The real radio's habits on the simulated radio, each against the plain radio, and its
// auto-information lines: what changes them, when they go out and where they land in a
// reply. Times are given explicitly; the in-process port's tests deliver them on a clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/sim_radio.h"

namespace tidewell::testing {
namespace {

// The habits that depend on nothing random.
Habits steady_habits() {
    Habits habits;
    habits.mic_refused_in_cw_rtty = true;
    habits.am_power_limit = true;
    habits.ftdx10_meter_select = true;
    habits.slow_band_recall = true;
    return habits;
}

std::string joined(const std::vector<Emission>& emissions) {
    std::string all;
    for (const auto& emission : emissions) all += emission.bytes;
    return all;
}

struct HabitCase {
    const char* sent;
    const char* with_habit;
    const char* plain;
};

TEST(SimHabits, StateDependentRefusals) {
    const std::vector<HabitCase> cases = {
        // Microphone gain: refused, read or set, while the active VFO keys without a mic.
        {"MD03;MG;", "?;", "MG050;"},
        {"MD07;MG;", "?;", "MG050;"},
        {"MD06;MG;", "?;", "MG050;"},
        {"MD09;MG020;MG;", "?;?;", "MG020;"},
        {"MD03;MG020;MD02;MG;", "?;MG050;", "MG020;"},  // the refused set changed nothing
        {"MD02;MG;", "MG050;", "MG050;"},
        {"MD13;MG;", "MG050;", "MG050;"},  // only the other VFO is in CW
        {"MD13;VS1;MG;", "?;", "MG050;"},  // ... until it becomes the active one
        // Power above the AM carrier limit.
        {"MD05;PC026;PC;", "?;PC050;", "PC026;"},
        {"MD0D;PC100;PC;", "?;PC050;", "PC100;"},
        {"MD05;PC025;PC;", "PC025;", "PC025;"},
        {"MD05;PC;", "PC050;", "PC050;"},  // reads answer as usual
        {"MD02;PC100;PC;", "PC100;", "PC100;"},
        {"MD15;PC100;PC;", "PC100;", "PC100;"},
    };
    for (const auto& c : cases) {
        SimRadio habitual;
        habitual.set_habits(steady_habits());
        EXPECT_EQ(habitual.reply_to(c.sent), c.with_habit) << c.sent;
        SimRadio plain;
        EXPECT_EQ(plain.reply_to(c.sent), c.plain) << c.sent;
    }
}

TEST(SimHabits, MeterSelectionInBothForms) {
    // Each row on a fresh radio keyed at 100 W, so every meter reads; jitter off.
    const std::vector<HabitCase> cases = {
        {"MS;", "MS10;", "MS01;"},
        {"MS30;MS;", "MS30;", "MS03;"},    // the FTDX-10 form: SWR
        {"MS03;MS;", "?;MS10;", "MS03;"},  // the FTDX-101 form: refused, nothing changes
        {"MS01;", "?;", ""},
        {"MS00;MS;", "MS00;", "MS00;"},
        {"MS20;MS;", "MS20;", "MS02;"},
        {"MS40;MS;", "MS40;", "?;MS01;"},
        {"MS50;MS;", "MS50;", "?;MS01;"},
        {"MS60;", "?;", "?;"},
        {"MS04;", "?;", "?;"},
        {"MS11;", "?;", "?;"},
        {"MS3;", "?;", "?;"},
        {"MS00;RM;", "RM3032000;", "RM3032000;"},
        {"MS10;RM;", "RM4009000;", "RM4009000;"},
        {"MS20;RM;", "RM5165000;", "RM5165000;"},
        {"MS30;RM;", "RM6015000;", "RM6015000;"},
        {"MS03;RM;", "?;RM4009000;", "RM6015000;"},
        {"MS40;RM;", "?;", "?;RM4009000;"},  // ID and VDD have no bare reading
        {"MS50;RM;", "?;", "?;RM4009000;"},
        {"MS40;RM6;", "RM6015000;", "?;RM6015000;"},  // the numbered reads stay
    };
    for (const auto& c : cases) {
        for (const bool ftdx10 : {true, false}) {
            SimRadio radio;
            radio.set_jitter(false);
            Habits habits;
            habits.ftdx10_meter_select = ftdx10;
            radio.set_habits(habits);
            radio.reply_to("PC100;MX1;");
            EXPECT_EQ(radio.reply_to(c.sent), ftdx10 ? c.with_habit : c.plain)
                << c.sent << (ftdx10 ? " (FTDX-10 selection)" : " (plain)");
        }
    }
}

TEST(SimHabits, SlowBandRecallLandsLateOverWhatWasSentMeanwhile) {
    SimRadio radio;
    Habits habits;
    habits.slow_band_recall = true;
    radio.set_habits(habits);

    radio.handle("", nullptr, 10.0);
    EXPECT_EQ(radio.reply_to("BS05;"), "");  // taken at once, silently
    EXPECT_EQ(radio.reply_to("FA;MD0;"), "FA007200000;MD01;");
    radio.handle("FA014074000;MD0C;", nullptr, 10.1);  // the program's own tune, too soon
    EXPECT_EQ(radio.reply_to("FA;MD0;"), "FA014074000;MD0C;");
    ASSERT_TRUE(radio.next_due().has_value());
    EXPECT_DOUBLE_EQ(*radio.next_due(), 10.0 + Habits::BAND_RECALL_S);

    radio.take_due(10.499);
    EXPECT_EQ(radio.reply_to("FA;"), "FA014074000;");
    EXPECT_TRUE(radio.take_due(10.5).empty());  // lands; nothing to say with AI off
    EXPECT_EQ(radio.reply_to("FA;MD0;"), "FA014230000;MD02;");
    EXPECT_FALSE(radio.next_due().has_value());

    // A second band change before the first lands replaces it, and its own half second
    // counts from when it came.
    radio.handle("BS03;", nullptr, 11.0);
    radio.handle("BS07;", nullptr, 11.3);
    radio.take_due(11.6);
    EXPECT_EQ(radio.reply_to("FA;"), "FA014230000;");
    radio.take_due(11.8);
    EXPECT_EQ(radio.reply_to("FA;MD0;"), "FA021300000;MD02;");

    // Band memory still works: 20 m is remembered where the recall put it.
    radio.handle("BS05;", nullptr, 12.0);
    radio.take_due(12.5);
    EXPECT_EQ(radio.reply_to("FA;"), "FA014230000;");
}

TEST(SimHabits, SwitchedOffRadioForgetsARecallOnItsWay) {
    SimRadio radio;
    Habits habits;
    habits.slow_band_recall = true;
    radio.set_habits(habits);
    radio.handle("BS05;", nullptr, 1.0);
    radio.handle("PS0;", nullptr, 1.1);
    radio.handle("PS1;", nullptr, 1.2);
    radio.take_due(5.0);
    EXPECT_EQ(radio.reply_to("FA;"), "FA007200000;");
}

// How often the random habits strike over many exchanges with one seed: near the share
// asked for, never on sets, and the same again with the same seed.
TEST(SimHabits, RandomSharesComeOutRoughlyRight) {
    struct ShareCase {
        double refuse;
        double late;
        std::uint64_t seed;
    };
    constexpr int READS = 4000;
    for (const auto& c :
         std::vector<ShareCase>{{2, 2, 1}, {25, 0, 7}, {0, 40, 99}, {100, 100, 3}}) {
        SimRadio radio;
        Habits habits;
        habits.refuse_read_percent = c.refuse;
        habits.late_reply_percent = c.late;
        habits.seed = c.seed;
        radio.set_habits(habits);
        int refused = 0;
        int late = 0;
        std::string first_run;
        for (int i = 0; i < READS; ++i) {
            const auto emissions = radio.handle("FA;");
            ASSERT_EQ(emissions.size(), 1u);
            first_run += emissions[0].bytes;
            if (emissions[0].bytes == "?;") ++refused;
            if (emissions[0].delay == Habits::LATE_REPLY_MS / 1000.0) ++late;
            // A set in between is never refused and always takes effect.
            ASSERT_TRUE(radio.handle(i % 2 ? "FA007100000;" : "FA007200000;").empty());
        }
        const auto near = [&](int count, double percent) {
            const double expected = READS * percent / 100.0;
            return std::abs(count - expected) <= 3.0 * std::sqrt(expected + 1.0) + 1.0;
        };
        EXPECT_TRUE(near(refused, c.refuse)) << refused << " refused at " << c.refuse << " %";
        EXPECT_TRUE(near(late, c.late)) << late << " late at " << c.late << " %";

        radio.set_habits(habits);  // the same seed again: the same choices
        radio.reply_to("FA007200000;");
        std::string second_run;
        for (int i = 0; i < READS; ++i) {
            second_run += radio.reply_to("FA;");
            radio.handle(i % 2 ? "FA007100000;" : "FA007200000;");
        }
        EXPECT_EQ(second_run, first_run) << "seed " << c.seed;
    }
}

TEST(SimHabits, HabitsLeaveTheMeterReadingsAlone) {
    SimRadio plain(5);
    SimRadio habitual(5);
    Habits habits = Habits::realistic();
    habits.refuse_read_percent = 0;  // a refused read would hide its reading
    habits.late_reply_percent = 50;
    habitual.set_habits(habits);
    EXPECT_EQ(joined(habitual.handle("SM0;SM0;SM0;SM0;SM0;SM0;SM0;SM0;")),
              plain.reply_to("SM0;SM0;SM0;SM0;SM0;SM0;SM0;SM0;"));
}

TEST(SimHabits, AutoInformationCommand) {
    SimRadio radio;
    EXPECT_EQ(radio.reply_to("AI;"), "AI0;");
    EXPECT_EQ(radio.reply_to("AI1;AI;"), "AI1;");
    EXPECT_TRUE(radio.state().auto_information);
    EXPECT_EQ(radio.reply_to("AI2;AI0;AI;"), "?;AI0;");
    radio.set_auto_information(true);
    EXPECT_EQ(radio.reply_to("AI;"), "AI1;");
}

struct LineCase {
    const char* what;
    const char* cat;  // sent first ("" for none)
    std::int64_t dial_hz;
    char mode_key;  // 0 for none
    std::vector<std::string> lines;
};

TEST(SimHabits, AutoInformationReportsEveryChange) {
    const std::vector<LineCase> cases = {
        {"FA set", "FA014074000;", 0, 0, {"FA014074000;"}},
        {"FB set", "FB003573000;", 0, 0, {"FB003573000;"}},
        {"main side mode", "MD0C;", 0, 0, {"MD0C;"}},
        {"sub side mode", "MD13;", 0, 0, {"MD13;"}},
        {"swap", "SV;", 0, 0, {"FA014230000;", "FB007200000;", "MD02;", "MD11;"}},
        {"A to B", "AB;", 0, 0, {"FB007200000;", "MD11;"}},
        {"B to A", "BA;", 0, 0, {"FA014230000;", "MD02;"}},
        {"band change", "BS05;", 0, 0, {"FA014230000;", "MD02;"}},
        {"B active: its own lines",
         "VS1;FB014074000;MD0C;MD18;",
         0,
         0,
         {"FB014074000;", "MD0C;", "MD18;"}},
        {"dial", "", 100, 0, {"FA007200100;"}},
        {"dial down on B", "VS1;", -2500, 0, {"FB014227500;"}},
        {"dial past the bottom", "", -100'000'000, 0, {"FA000030000;"}},
        {"mode key", "", 0, '3', {"MD03;"}},
        {"mode key on B", "VS1;", 0, '9', {"MD09;"}},
        {"nothing changes", "FA007200000;MD01;VS1;VS0;FA;MD0;", 0, 0, {}},
        {"unknown mode key", "", 0, 'Z', {}},
    };
    for (const auto& c : cases) {
        for (const bool on : {true, false}) {
            SimRadio radio;
            radio.set_jitter(false);
            radio.set_auto_information(on);
            const double changed_at = 20.0;
            std::string replies = joined(radio.handle(c.cat, nullptr, changed_at));
            if (c.dial_hz != 0) radio.turn_dial(c.dial_hz, changed_at);
            if (c.mode_key != 0) radio.set_mode_at_radio(c.mode_key, changed_at);

            EXPECT_TRUE(radio.take_due(changed_at - 0.001).empty()) << c.what;
            std::vector<std::string> lines;
            for (const auto& emission : radio.take_due(changed_at + SimRadio::AI_DELAY_MAX_S)) {
                // Sent 0 to 80 ms after the change.
                EXPECT_LE(emission.delay, 0.0) << c.what;
                EXPECT_GE(emission.delay, -SimRadio::AI_DELAY_MAX_S) << c.what;
                lines.push_back(emission.bytes);
            }
            EXPECT_FALSE(radio.next_due().has_value()) << c.what;
            std::sort(lines.begin(), lines.end());
            std::vector<std::string> expected = on ? c.lines : std::vector<std::string>{};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(lines, expected) << c.what << (on ? " (AI on)" : " (AI off)");
            if (std::string(c.what) == "nothing changes") {
                EXPECT_EQ(replies, "FA007200000;MD01;") << c.what;  // no line among replies
            }
        }
    }
}

TEST(SimHabits, AutoInformationReportsARecallWhenItLands) {
    SimRadio radio;
    Habits habits;
    habits.slow_band_recall = true;
    radio.set_habits(habits);
    radio.set_auto_information(true);
    radio.handle("BS05;", nullptr, 30.0);
    EXPECT_TRUE(radio.take_due(30.49).empty());
    // Asked late, the lines are still timed from the landing.
    std::vector<std::string> lines;
    for (const auto& emission : radio.take_due(31.0)) {
        EXPECT_GE(emission.delay, -0.5) << emission.bytes;
        EXPECT_LE(emission.delay, -0.5 + SimRadio::AI_DELAY_MAX_S) << emission.bytes;
        lines.push_back(emission.bytes);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"FA014230000;", "MD02;"}));
}

// Where an auto-information line lands when it falls due while a reply is going out.
enum class Landing { Before, Inside, After };

Landing landing(const std::string& bytes, const std::string& line, const std::string& reply) {
    const auto at = bytes.find(line);
    EXPECT_NE(at, std::string::npos) << bytes;
    std::string rest = bytes;
    rest.erase(at, line.size());
    EXPECT_EQ(rest, reply) << bytes;
    return at == 0 ? Landing::Before : at == reply.size() ? Landing::After : Landing::Inside;
}

TEST(SimHabits, AutoInformationLineMeetsAReplyOnItsWayOut) {
    const std::string line = "FA007200100;";
    std::vector<Landing> seen;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SimRadio radio;
        Habits habits;
        habits.seed = seed;
        radio.set_habits(habits);
        radio.set_auto_information(true);
        radio.turn_dial(100, 40.0);
        const double due = *radio.next_due();
        // The ID reply goes out just before the line is due and is still on the wire then.
        const auto emissions = radio.handle("ID;", nullptr, due - 0.001);
        ASSERT_EQ(emissions.size(), 1u) << seed;
        EXPECT_EQ(emissions[0].delay, 0.0);
        seen.push_back(landing(emissions[0].bytes, line, "ID0761;"));
        EXPECT_FALSE(radio.next_due().has_value());

        // The same seed and inputs give the same bytes.
        SimRadio again;
        again.set_habits(habits);
        again.set_auto_information(true);
        again.turn_dial(100, 40.0);
        EXPECT_EQ(joined(again.handle("ID;", nullptr, due - 0.001)), emissions[0].bytes);
    }
    for (const Landing kind : {Landing::Before, Landing::Inside, Landing::After}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), kind), seen.end())
            << "landing " << static_cast<int>(kind) << " never seen";
    }
}

TEST(SimHabits, LineDueAfterTheReplyWaitsForItsMoment) {
    SimRadio radio;
    radio.set_auto_information(true);
    radio.turn_dial(100, 50.0);
    const double due = *radio.next_due();
    // Well before the line: the reply goes alone.
    EXPECT_EQ(joined(radio.handle("ID;", nullptr, due - 0.01)), "ID0761;");
    // After its moment, the next input finds it sent before its own reply.
    const auto emissions = radio.handle("ID;", nullptr, due + 0.01);
    ASSERT_EQ(emissions.size(), 2u);
    EXPECT_EQ(emissions[0].bytes, "FA007200100;");
    EXPECT_NEAR(emissions[0].delay, -0.01, 1e-9);
    EXPECT_EQ(emissions[1], (Emission{0.0, "ID0761;"}));
}

TEST(SimHabits, LineCutIntoASplitReplyKeepsTheSplit) {
    const std::string line = "MD03;";
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SimRadio radio;
        Habits habits;
        habits.seed = seed;
        radio.set_habits(habits);
        radio.set_split_ms(150);
        radio.set_auto_information(true);
        radio.set_mode_at_radio('3', 60.0);
        // Due anywhere before the second half is out, the line goes with one half.
        const auto emissions = radio.handle("FA;", nullptr, *radio.next_due() - 0.1);
        ASSERT_EQ(emissions.size(), 2u) << seed;
        EXPECT_EQ(emissions[0].delay, 0.0);
        EXPECT_EQ(emissions[1].delay, 0.15);
        EXPECT_TRUE(emissions[1].after_a_read);
        landing(joined(emissions), line, "FA007200000;");
    }
}

TEST(SimHabits, SameSeedSameBytes) {
    // A busy exchange: the program tunes and reads while the operator turns the dial, with
    // every habit and auto information on.
    const auto run = [](std::uint64_t seed) {
        SimRadio radio(3);
        Habits habits = Habits::realistic();
        habits.seed = seed;
        habits.refuse_read_percent = 20;
        habits.late_reply_percent = 20;
        radio.set_habits(habits);
        radio.set_auto_information(true);
        std::string wire;
        double now = 100.0;
        for (int i = 0; i < 200; ++i) {
            const char* command = i % 3 == 0 ? "FA;" : i % 3 == 1 ? "MD0;" : "SM0;";
            for (const auto& e : radio.handle(command, nullptr, now)) {
                wire += std::to_string(static_cast<int>(std::lround((now + e.delay) * 1e4))) + ":" +
                        e.bytes + " ";
            }
            if (i % 7 == 0) radio.turn_dial(10, now + 0.005);
            if (i % 11 == 0) radio.handle(i % 2 ? "MD03;" : "MD01;", nullptr, now + 0.01);
            if (i % 29 == 0) radio.handle("BS05;", nullptr, now + 0.012);
            now += 0.02;
        }
        for (const auto& e : radio.take_due(now + 1.0)) wire += e.bytes;
        return wire;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));
}

}  // namespace
}  // namespace tidewell::testing
