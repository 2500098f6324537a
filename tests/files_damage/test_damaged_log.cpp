// The window started over a damaged event log: a log it cannot read faithfully is left
// byte for byte and appended to, one it can read is pruned without losing a retained row,
// and the log area works whatever the file's state.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <ctime>
#include <ostream>

#include "files/log_time.h"
#include "files_damage/damage_fixture.h"

namespace tidewell::testing {
namespace {

std::string days_ago(int days) {
    return format_local_timestamp(std::time(nullptr) - static_cast<std::time_t>(days) * 86400);
}

const std::string kHeader = "timestamp_local,event,details\r\n";

struct LogDamage {
    const char* name;
    std::string initial;
    // What the file starts with once the window has started; the window's own rows follow.
    std::string kept;
};
void PrintTo(const LogDamage& value, std::ostream* out) {
    *out << value.name;
}

std::vector<LogDamage> log_damage() {
    const std::string old_row = "2000-01-01 00:00:00,INFO,ancient\r\n";
    const std::string recent = days_ago(1) + ",INFO,recent\r\n";
    const std::string two_lines = days_ago(2) + ",ERROR,\"two\r\nlines, \"\"quoted\"\"\"\r\n";
    const std::string stray = kHeader + old_row + recent + days_ago(1) + ",INFO,caf\xE9\r\n";
    const std::string cut = kHeader + old_row + days_ago(1) + ",INFO,\"cut off in the mid";
    return {
        // Not UTF-8: the old row stays too, since the file is not touched.
        {"InvalidUtf8", stray, stray},
        // A crash of some other writer left a quote open.
        {"QuoteOpenAtTheEnd", cut, cut},
        // The first row is taken for the header whatever it holds, even when it is old.
        {"MissingHeader", old_row + old_row + recent, old_row + recent},
        {"LineBreakInsideQuotes", kHeader + two_lines + old_row + recent,
         kHeader + two_lines + recent},
        {"Empty", "", kHeader},
        {"BlankFirstRow", "\r\n" + old_row + recent, kHeader + recent},
    };
}

class DamagedLog : public ::testing::TestWithParam<LogDamage> {};

TEST_P(DamagedLog, KeepsWhatCannotBeReadAndPrunesWhatCan) {
    const LogDamage& damage = GetParam();
    AppHarness h(AppOptions().with_ports({}));
    ASSERT_TRUE(write_bytes(h.log_path(), damage.initial));
    h.start_and_settle();

    const std::string now = read_bytes(h.log_path());
    ASSERT_GE(now.size(), damage.kept.size());
    EXPECT_EQ(now.substr(0, damage.kept.size()), damage.kept);
    // The window's own rows follow, whole.
    const std::string added = now.substr(damage.kept.size());
    EXPECT_NE(added.find(",INFO,Log file: " + h.log_path().toStdString() + "\r\n"),
              std::string::npos)
        << added;
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
    EXPECT_TRUE(on_screen(h, "Log file: "));
    EXPECT_TRUE(h.dialogs().shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedLog, ::testing::ValuesIn(log_damage()),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder where the log file should be: no file rows at all, the log area as usual, and
// the folder with what it holds left alone.
TEST(LogInPlaceOfAFolder, TheLogAreaStillShowsEveryLine) {
    AppHarness h(AppOptions().with_ports({}));
    ASSERT_TRUE(QDir().mkpath(h.log_path()));
    ASSERT_TRUE(write_bytes(h.log_path() + "/inside", "keep me"));
    h.start_and_settle();
    EXPECT_TRUE(on_screen(h, "No saved COM port — select a port and click Connect."));
    h.click("setDefaultsButton");
    EXPECT_TRUE(on_screen(h, "Defaults saved ("));
    h.close();
    EXPECT_TRUE(QFileInfo(h.log_path()).isDir());
    EXPECT_EQ(read_bytes(h.log_path() + "/inside"), "keep me");
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
}

}  // namespace
}  // namespace tidewell::testing
