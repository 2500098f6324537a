// Write failures provoked with POSIX means: a file size limit stands in for a full disk
// (it works for root too), permission bits for a folder the program may not write, and
// the permission bits of a replaced file are kept.
#include <unistd.h>

#include <string>
#include <vector>

#include "file_fixture.h"
#include "file_size_limit.h"
#include "files/atomic_file.h"
#include "files/csv_log.h"
#include "files/settings_file.h"

namespace tidewell::testing {
namespace {

const std::string kHeader = "timestamp_local,event,details\r\n";
constexpr LocalDateTime kCutoff{2024, 5, 1, 0, 0, 0};

// Permission bits do not stop root, who runs these tests in CI.
bool permissions_apply() {
    return ::geteuid() != 0;
}

class PosixFileFailures : public TempFolder {
  protected:
    fs::path log_path() const { return dir / "rig_log.csv"; }
    fs::path settings_path() const { return dir / "Tidewell_Settings.json"; }
};

TEST_F(PosixFileFailures, ReplaceKeepsThePermissionBitsOfTheReplacedFile) {
    const auto target = dir / "log.csv";
    write_bytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    replace_file_atomically(target, "new");

    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A disk that fills up halfway: the old file survives whole and the error says why.
TEST_F(PosixFileFailures, ReplaceFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    const auto target = dir / "rig_log.csv";
    const std::string old_content(10000, 'o');
    write_bytes(target, old_content);

    try {
        FileSizeLimit limit(4096);
        replace_file_atomically(target, std::string(2 << 20, 'n'));
        FAIL() << "the write should have failed";
    } catch (const FileError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("Cannot write " + target.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    }
    EXPECT_EQ(read_bytes(target), old_content);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"rig_log.csv"});
}

TEST_F(PosixFileFailures, ReplaceFolderThatCannotTakeFilesIsReportedWithTheSystemReason) {
    // A path through a regular file fails for every user, root included.
    write_bytes(dir / "plain", "x");
    try {
        replace_file_atomically(dir / "plain" / "data.json", "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), ("Cannot create " + (dir / "plain" / "data.json").string() +
                                    ": Not a directory")
                                       .c_str());
    }

    if (!permissions_apply()) GTEST_SKIP() << "running as root: permission bits are not enforced";
    const auto locked = dir / "locked";
    fs::create_directory(locked);
    write_bytes(locked / "data.json", "old");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(replace_file_atomically(locked / "data.json", "new"), FileError);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(read_bytes(locked / "data.json"), "old");
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"data.json"});
}

TEST_F(PosixFileFailures, LogAppendFailuresDropTheRowQuietly) {
    write_bytes(dir / "plain", "x");
    EXPECT_FALSE(append_log_row(dir / "plain" / "rig_log.csv", "t", "INFO", "m"));

    // A disk that fills up in the middle of a row: the half row is taken back, so the file
    // stays readable.
    const auto path = dir / "rig_log.csv";
    write_bytes(path, kHeader);
    {
        FileSizeLimit limit(kHeader.size() + 10);
        EXPECT_FALSE(append_log_row(path, "2024-05-01 10:00:00", "INFO", "a, \"quoted\" message"));
    }
    EXPECT_EQ(read_bytes(path), kHeader);

    if (!permissions_apply()) GTEST_SKIP() << "running as root: permission bits are not enforced";
    const auto locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(append_log_row(locked / "rig_log.csv", "t", "INFO", "m"));
}

TEST_F(PosixFileFailures, PruneAFailedRewriteLosesNothing) {
    std::string content = kHeader;
    for (int i = 0; i < 2000; ++i)
        content += "2024-05-02 00:00:00,INFO,row " + std::to_string(i) + "\r\n";
    write_bytes(log_path(), content);
    PruneResult result;
    {
        FileSizeLimit limit(1000);  // the new file cannot grow past 1000 bytes
        result = prune_log_file(log_path(), kCutoff);
    }
    EXPECT_EQ(result.outcome, PruneOutcome::WriteFailed);
    EXPECT_NE(result.error.find("File too large"), std::string::npos) << result.error;
    EXPECT_EQ(read_bytes(log_path()), content);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"rig_log.csv"});
}

TEST_F(PosixFileFailures, SettingsAFailedSaveKeepsTheOldFileAndSaysWhy) {
    write_bytes(dir / "plain", "x");
    try {
        save_settings(dir / "plain", default_settings());
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos)
            << error.what();
    }

    write_bytes(settings_path(), R"({"port": "COM3"})");
    {
        FileSizeLimit limit(100);
        EXPECT_THROW(save_settings(dir, default_settings()), FileError);
    }
    EXPECT_EQ(read_bytes(settings_path()), R"({"port": "COM3"})");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Tidewell_Settings.json", "plain"}));
}

}  // namespace
}  // namespace tidewell::testing
