/*
 * Checks that replacing a file is all or nothing: the target keeps its old state until the new
 * content is committed, and no temporary file stays beside it. The tests go through
 * replace_file_atomically for one-step writes and AtomicFileWriter for streamed ones, where
 * write() calls must be followed by commit(). Each works in its own fresh folder, so listing that
 * folder shows leftovers.
 */
#include <string>

#include "file_fixture.h"
#include "files/atomic_file.h"
#include "files/csv_log.h"

namespace tidewell::testing {
namespace {

using AtomicFile = TempFolder;

TEST_F(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto target = dir / "data.json";
    // The old text is longer than the new, so overwriting in place without truncation would leave
    // a visible tail.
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

TEST_F(AtomicFile, WriterDroppedWithoutCommitLeavesTheOldFile) {
    const auto target = dir / "settings.json";
    write_bytes(target, "keep me");
    {
        // The inner block ends the writer's life before the checks, so its destructor has already
        // run without a commit.
        AtomicFileWriter writer(target);
        writer.write("half of something");
    }
    EXPECT_EQ(read_bytes(target), "keep me");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

// The program's folder is wherever the operator put it: a folder name in any script works,
// and messages name it in UTF-8 whatever the system's own path encoding.
TEST_F(AtomicFile, FoldersWithAnyNameWork) {
    const std::u8string name = u8"Funk — Dätä 無線";
    const auto folder = dir / fs::path(name);
    fs::create_directory(folder);

    replace_file_atomically(folder / "data.json", "new");
    EXPECT_EQ(read_bytes(folder / "data.json"), "new");
    EXPECT_TRUE(append_log_row(folder / "rig_log.csv", "2024-05-02 00:00:00", "INFO", "row"));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"data.json", "rig_log.csv"}));

    // A plain file used as a parent folder makes the replacement fail, which gives an error
    // message to look for the name in.
    write_bytes(folder / "plain", "x");
    try {
        replace_file_atomically(folder / "plain" / "data.json", "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        // Copies the UTF-8 bytes one by one from char8_t to char, with no conversion.
        const std::string utf8_name(name.begin(), name.end());
        EXPECT_NE(std::string(error.what()).find(utf8_name), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tidewell::testing
