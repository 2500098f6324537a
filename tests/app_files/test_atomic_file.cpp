/*
 * Checks that replacing a file leaves either the whole new content or the whole old content under
 * its name. Content goes in one call to replace_file_atomically, or piece by piece through an
 * AtomicFileWriter, whose target appears at commit() and which discards its work when destroyed
 * without one. The tests run in the fixture's fresh folder, where listing the names afterwards
 * exposes a leftover temporary file as an extra entry.
 */
#include <sys/stat.h>

#include <string>

#include "app/atomic_file.h"
#include "file_fixture.h"

namespace tidewell::testing {
namespace {

using AtomicFile = TempFolder;

TEST_F(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto target = dir / "data.json";
    write_bytes(target, "old content that is longer than the new one");

    replace_file_atomically(target, "new");

    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"data.json"});
}

TEST_F(AtomicFile, StreamsLargeContentInPieces) {
    const auto target = dir / "big.csv";
    std::string expected;
    {
        AtomicFileWriter writer(target);
        // The rows come to about 1 MB in 50000 small writes, so pieces have to be joined in order
        // across many buffer flushes.
        for (int i = 0; i < 50000; ++i) {
            const std::string piece = "row " + std::to_string(i) + ",some text\r\n";
            expected += piece;
            writer.write(piece);
        }
        writer.write(std::string(3 << 20, 'x'));  // larger than the buffer in one go
        expected += std::string(3 << 20, 'x');
        EXPECT_FALSE(fs::exists(target)) << "nothing is visible before commit";
        writer.commit();
    }
    EXPECT_EQ(read_bytes(target), expected);
    EXPECT_EQ(names_in(dir).size(), 1u);
}

TEST_F(AtomicFile, KeepsThePermissionBitsOfTheReplacedFile) {
    const auto target = dir / "log.csv";
    write_bytes(target, "old");
    // This is mode 0640. A file newly created under the common umask 022 would get 0644, so a
    // match shows the bits were carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    replace_file_atomically(target, "new");

    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFile, WriterDroppedWithoutCommitLeavesTheOldFile) {
    const auto target = dir / "settings.json";
    write_bytes(target, "keep me");
    {
        // The inner scope ends the writer's life before the checks, because its destructor does
        // the cleaning up.
        AtomicFileWriter writer(target);
        writer.write("half of something");
    }
    EXPECT_EQ(read_bytes(target), "keep me");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

// A disk that fills up halfway: the old file survives whole and the error says why.
TEST_F(AtomicFile, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    const auto target = dir / "rig_log.csv";
    const std::string old_content(10000, 'o');
    write_bytes(target, old_content);

    try {
        // The limit starts after the 10000-byte old file is written, which would itself exceed
        // 4096 bytes. Unwinding lifts it before the catch block runs.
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

TEST_F(AtomicFile, FolderThatCannotTakeFilesIsReportedWithTheSystemReason) {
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
    // Without write permission the folder takes no new names, though data.json itself stays
    // writable. The expected error therefore also shows that the file is not overwritten in place.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(replace_file_atomically(locked / "data.json", "new"), FileError);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(read_bytes(locked / "data.json"), "old");
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"data.json"});
}

}  // namespace
}  // namespace tidewell::testing
