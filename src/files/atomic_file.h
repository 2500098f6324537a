// Replacing a file so that a crash, a full disk or a read-only folder never leaves it
// half-written: the new content goes to a temporary file beside the target, is flushed to
// disk and then renamed over the target in one step. Until commit() succeeds the old file
// is untouched; a writer that is dropped or fails removes its temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_system.h"

namespace tidewell {

// A file could not be read, written or replaced. what() names the file and carries the
// system's own wording ("Cannot write /x/y.json: No space left on device").
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Streams the new content of `target` into a temporary file in the same folder. Writes are
// buffered; every failure throws FileError and leaves the target as it was.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);

    // Flushes, syncs and renames the temporary file over the target. After a failure the
    // target is unchanged and the temporary file is gone.
    void commit();

    // Drops the new content; the target stays as it was. Safe to call more than once.
    void abandon() noexcept;

    const std::filesystem::path& target() const { return _target; }

  private:
    void flush_buffer();
    void write_fully(std::string_view data);
    [[noreturn]] void fail(const char* what, std::error_code error);

    std::filesystem::path _target;
    std::filesystem::path _temp;
    FileHandle _file;
    std::string _buffer;
    std::uint64_t _written = 0;
    std::uint64_t _writeback_started = 0;
};

// Replaces `target` with `content` in one step (see AtomicFileWriter).
void replace_file_atomically(const std::filesystem::path& target, std::string_view content);

// "Cannot {what} {path}: {system message}".
std::string file_error_text(std::string_view what, const std::filesystem::path& path,
                            const std::error_code& error);

}  // namespace tidewell
