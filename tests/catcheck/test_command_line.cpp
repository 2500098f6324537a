// The tool's command line, its exit status and where its report goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catcheck/command_line.h"
#include "catcheck/report.h"

namespace tidewell::testing {
namespace {

using catcheck::CommandLine;

TEST(CatcheckCommandLine, TakesPortAndOptions) {
    CommandLine line;
    // The parser returns an optional error and fills `line` through the reference, so a false
    // result means the arguments were accepted.
    ASSERT_FALSE(catcheck::parse_command_line(
        {"/dev/ttyUSB0", "--baud", "9600", "--report", "r.txt", "--poll-seconds", "2.5"}, line));
    EXPECT_EQ(line.check.port, "/dev/ttyUSB0");
    EXPECT_EQ(line.check.baud, 9600);
    EXPECT_EQ(line.report, "r.txt");
    EXPECT_DOUBLE_EQ(line.check.poll_seconds, 2.5);

    // The same `line` is parsed into again on purpose: 9600 baud, r.txt and 2.5 s from the first
    // call must give way to the defaults, not linger.
    ASSERT_FALSE(catcheck::parse_command_line({"COM3"}, line));
    EXPECT_EQ(line.check.baud, 38400);
    EXPECT_EQ(line.report, "tidewell-catcheck-report.txt");
    EXPECT_DOUBLE_EQ(line.check.poll_seconds, 20.0);

    // Help is accepted without a port, although an empty argument list is refused in the next
    // test.
    ASSERT_FALSE(catcheck::parse_command_line({"--help"}, line));
    EXPECT_TRUE(line.help);
}

TEST(CatcheckCommandLine, RefusesWhatItCannotUse) {
    // Each list breaks one rule. "38400x" begins with a rate that is accepted, so the whole text
    // has to be a number; "nan" compares false with everything, so a plain test for less than zero
    // would let it through.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"/dev/ttyUSB0", "/dev/ttyUSB1"},
        {"/dev/ttyUSB0", "--baud", "115200"},
        {"/dev/ttyUSB0", "--baud", "38400x"},
        {"/dev/ttyUSB0", "--baud"},
        {"/dev/ttyUSB0", "--poll-seconds", "-1"},
        {"/dev/ttyUSB0", "--poll-seconds", "nan"},
        {"/dev/ttyUSB0", "--report", ""},
        {"/dev/ttyUSB0", "--verbose"},
    };
    for (const auto& arguments : wrong) {
        CommandLine line;
        EXPECT_TRUE(catcheck::parse_command_line(arguments, line).has_value())
            << (arguments.empty() ? "(nothing)" : arguments.back());
    }
}

TEST(CatcheckExitStatus, TellsHowTheCheckEnded) {
    using catcheck::Ending;
    using State = catcheck::RestoreLine::State;
    struct Case {
        Ending ending;
        State worst;
        int status;
    };
    // A setting not put back outranks the ending: Completed goes from 0 to 4, and Stopped from 1
    // to 4.
    const Case cases[] = {
        {Ending::Completed, State::PutBack, 0}, {Ending::Stopped, State::AsFound, 1},
        {Ending::NotOpened, State::AsFound, 2}, {Ending::Refused, State::AsFound, 3},
        {Ending::Completed, State::NotPutBack, 4}, {Ending::Stopped, State::NotPutBack, 4},
    };
    for (const Case& c : cases) {
        catcheck::CheckResult result;
        result.ending = c.ending;
        // The state under test sits in the second line, behind one left as found, so looking at
        // the first line alone would give the wrong status for the NotPutBack cases.
        result.restore = {{"VFO A", "7.200000 MHz LSB", State::AsFound, {}, {}},
                          {"Mic gain", "50", c.worst, {}, {}}};
        EXPECT_EQ(result.exit_status(), c.status);
    }
}

TEST(CatcheckReportFile, NeverOverwritesAReport) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() /
                            ("catcheck-report-" + std::to_string(::testing::UnitTest::GetInstance()
                                                                     ->random_seed()));
    // The seed can repeat between runs, and a leftover report.txt would shift every expected name
    // by one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string requested = (folder / "report.txt").string();

    // Each pass leaves a file holding its own name, so the next pass has to move on to the next
    // number.
    for (const char* expected : {"report.txt", "report-2.txt", "report-3.txt"}) {
        const std::string path = catcheck::free_report_path(requested);
        EXPECT_EQ(fs::path(path).filename(), expected);
        EXPECT_FALSE(catcheck::write_report(path, expected));
    }
    {
        // Closed before the folder goes: Windows will not remove a file held open.
        std::ifstream first(requested);
        std::string text;
        std::getline(first, text);
        EXPECT_EQ(text, "report.txt");
    }
    // A folder that does not exist comes back as an error value, not an exception.
    EXPECT_TRUE(catcheck::write_report((folder / "no-such" / "r.txt").string(), "x").has_value());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tidewell::testing
