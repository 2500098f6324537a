// Write failures as Windows produces them: another program holding a file open without
// sharing it (a spreadsheet with the log open, an editor, a virus scanner), and a path
// through a regular file. Nothing may be lost and no temporary file may stay behind.
#include <windows.h>

#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/atomic_file.h"
#include "files/csv_log.h"
#include "files/settings_file.h"

namespace tidewell::testing {
namespace {

const std::string kHeader = "timestamp_local,event,details\r\n";
// The rows in the prune test lie on both sides of this moment: 2020-01-01 is older and 2024-05-02
// newer, so pruning has a row to drop and must rewrite the file.
constexpr LocalDateTime kCutoff{2024, 5, 1, 0, 0, 0};

// A file open in "another program": sharing only what `share` allows.
class HeldOpen {
  public:
    // Windows checks sharing for each handle, not each process, so a handle held by the test
    // itself blocks the code under test. A share of 0 refuses any other open for reading, writing
    // or deleting; FILE_SHARE_READ still lets others read. OPEN_EXISTING means the file must be
    // written first.
    HeldOpen(const fs::path& path, DWORD share)
        : _handle(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { release(); }
    // A copy would close the same handle a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null. Tests assert this first,
    // since without the hold nothing would provoke the failure they expect.
    bool held() const { return _handle != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) ::CloseHandle(_handle);
        // Makes a second call harmless, such as the destructor running after an explicit release.
        _handle = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE _handle;
};

// Text equal to the prefix is not enough: something must follow it, namely the system's reason.
// Its wording is not compared because Windows words its messages in the system language.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0 && text.size() > prefix.size();
}

class Win32FileFailures : public TempFolder {
  protected:
    fs::path log_path() const { return dir / "rig_log.csv"; }
    fs::path settings_path() const { return dir / "Tidewell_Settings.json"; }
};

TEST_F(Win32FileFailures, ReplacingAFileHeldOpenFailsAndKeepsIt) {
    write_bytes(log_path(), "old");
    HeldOpen other(log_path(), FILE_SHARE_READ);
    ASSERT_TRUE(other.held());
    try {
        replace_file_atomically(log_path(), "new");
        FAIL() << "the replacement should have failed";
    } catch (const FileError& error) {
        EXPECT_TRUE(starts_with(error.what(), "Cannot replace " + path_text(log_path()) + ": "))
            << error.what();
    }
    other.release();
    EXPECT_EQ(read_bytes(log_path()), "old");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"rig_log.csv"});
}

TEST_F(Win32FileFailures, PathThroughAFileIsReportedWithTheSystemReason) {
    write_bytes(dir / "plain", "x");
    const auto target = dir / "plain" / "data.json";
    try {
        replace_file_atomically(target, "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_TRUE(starts_with(error.what(), "Cannot create " + path_text(target) + ": "))
            << error.what();
    }
    // The same blocked path makes the log return false where the replace throws.
    EXPECT_FALSE(append_log_row(dir / "plain" / "rig_log.csv", "t", "INFO", "m"));
}

TEST_F(Win32FileFailures, LogRowsForALockedFileAreDroppedQuietly) {
    write_bytes(log_path(), kHeader);
    {
        HeldOpen other(log_path(), 0);
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(append_log_row(log_path(), "2024-05-02 00:00:00", "INFO", "dropped"));
        EXPECT_TRUE(ensure_log_file(log_path())) << "the file is there, only busy";
    }
    EXPECT_EQ(read_bytes(log_path()), kHeader);
    // The hold ended with the block above. The exact content checked next shows that the dropped
    // row was not kept back and written later.
    EXPECT_TRUE(append_log_row(log_path(), "2024-05-02 00:00:00", "INFO", "kept"));
    EXPECT_EQ(read_bytes(log_path()), kHeader + "2024-05-02 00:00:00,INFO,kept\r\n");
}

TEST_F(Win32FileFailures, PruningALogHeldOpenLosesNothing) {
    const std::string content =
        kHeader + "2020-01-01 00:00:00,INFO,old\r\n" + "2024-05-02 00:00:00,INFO,new\r\n";
    struct Case {
        const char* name;
        DWORD share;
        PruneOutcome outcome;
    };
    // With a share of 0 pruning already fails at reading the log. With FILE_SHARE_READ it gets the
    // rows and fails only when the file has to be replaced.
    const Case cases[] = {
        {"locked for everything", 0, PruneOutcome::Unreadable},
        {"readable, not replaceable", FILE_SHARE_READ, PruneOutcome::WriteFailed},
    };
    for (const auto& c : cases) {
        write_bytes(log_path(), content);
        HeldOpen other(log_path(), c.share);
        ASSERT_TRUE(other.held()) << c.name;
        const auto result = prune_log_file(log_path(), kCutoff);
        // Must come before the content check, because a handle with a share of 0 would block
        // read_bytes too.
        other.release();
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
        EXPECT_EQ(read_bytes(log_path()), content) << c.name;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"rig_log.csv"}) << c.name;
    }
}

TEST_F(Win32FileFailures, SettingsSavedOverALockedFileKeepItAndSayWhy) {
    write_bytes(settings_path(), R"({"port": "COM3"})");
    {
        HeldOpen other(settings_path(), FILE_SHARE_READ);
        ASSERT_TRUE(other.held());
        EXPECT_THROW(save_settings(dir, default_settings()), FileError);
    }
    EXPECT_EQ(read_bytes(settings_path()), R"({"port": "COM3"})");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"Tidewell_Settings.json"});
    // The same call now succeeds, which ties the earlier failure to the held handle.
    save_settings(dir, default_settings());
    EXPECT_NE(read_bytes(settings_path()), R"({"port": "COM3"})") << "saves work once released";
}

}  // namespace
}  // namespace tidewell::testing
