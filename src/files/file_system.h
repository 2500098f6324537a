// The operating system's file calls, as the settings, memory and log code needs them. One
// source file per platform (file_system_posix.cpp, file_system_win32.cpp), chosen by the
// build, so the file code itself stays the same everywhere. Failures come back as
// std::error_code values whose message() is the system's own wording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tidewell {

class FileHandle {
  public:
    enum class Mode {
        Read,       // an existing file, for reading
        Append,     // writes go to the end; the file is created when missing
        CreateNew,  // a new file for writing; fails when the name is taken
    };

    struct Info {
        std::uint64_t size = 0;
        bool regular = false;  // not a folder, device or pipe
    };

    FileHandle() = default;
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept
        : _native(std::exchange(other._native, kClosed)), _append(other._append) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            close();
            _native = std::exchange(other._native, kClosed);
            _append = other._append;
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // An unopened handle and `error` set when the file cannot be opened.
    static FileHandle open(const std::filesystem::path& path, Mode mode,
                           std::error_code& error) noexcept;

    bool is_open() const noexcept { return _native != kClosed; }

    // Bytes read, 0 at the end of the file, or -1 with `error` set.
    std::ptrdiff_t read(char* buffer, std::size_t capacity, std::error_code& error) noexcept;
    // Writes every byte or fails; `written` counts what did reach the file.
    bool write_all(std::string_view data, std::uint64_t& written, std::error_code& error) noexcept;
    std::optional<Info> info(std::error_code& error) const noexcept;
    bool truncate(std::uint64_t size, std::error_code& error) noexcept;
    // Waits until what was written is on the disk.
    bool sync(std::error_code& error) noexcept;
    // Asks the system to start writing a range back now, so a later sync finds little left
    // to do. Only a hint: systems without such a call ignore it.
    void start_writeback(std::uint64_t offset, std::uint64_t length) noexcept;
    // Gives this (new) file the permission bits of `model`, where the system has such bits
    // and `model` is a regular file. Best effort.
    void copy_permissions_from(const std::filesystem::path& model) noexcept;
    // Idempotent. Reports a failure of the final write-out some systems only tell here.
    bool close(std::error_code& error) noexcept;
    void close() noexcept;

  private:
    static constexpr std::intptr_t kClosed = -1;  // also Windows' INVALID_HANDLE_VALUE
    FileHandle(std::intptr_t native, bool append) : _native(native), _append(append) {}

    std::intptr_t _native = kClosed;  // a descriptor or a HANDLE
    bool _append = false;             // every write goes to the end (Mode::Append)
};

// Puts `from` in the place of `to` in one step, replacing `to` when it exists (rename on
// POSIX; MoveFileEx with replace-existing and write-through on Windows).
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& error) noexcept;

// Makes a finished replace_file durable where the system needs a step of its own for it
// (the folder's entry on POSIX). Failures are ignored: the replacement has happened.
void sync_folder(const std::filesystem::path& folder) noexcept;

// Removes a file; false when it could not be removed (or did not exist).
bool remove_file(const std::filesystem::path& path) noexcept;

// A number that tells this process apart from others running now (temporary file names).
unsigned long current_process_id() noexcept;

// The path as UTF-8 text for messages, whatever the system's own path encoding.
std::string path_text(const std::filesystem::path& path);

}  // namespace tidewell
