// POSIX file calls for the file code (see file_system.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_system.h"

namespace tidewell {

namespace {

// Call it straight after the failing call, because any later library call may overwrite errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

int open_flags(FileHandle::Mode mode) {
    switch (mode) {
        case FileHandle::Mode::Read:
            return O_RDONLY | O_CLOEXEC;
        case FileHandle::Mode::Append:
            return O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
        // O_EXCL together with O_CREAT makes the test for an existing name and the creation one
        // step, so two processes that pick the same name cannot both get the file.
        case FileHandle::Mode::CreateNew:
            return O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    }
    // Reached only with a value outside the enumeration; read-only access can neither create nor
    // change a file.
    return O_RDONLY | O_CLOEXEC;
}

}  // namespace

FileHandle FileHandle::open(const std::filesystem::path& path, Mode mode,
                            std::error_code& error) noexcept {
    // 0666 lets the umask decide, as for any new file.
    int fd;
    // A signal may interrupt open before it has done anything, which is no reason to fail, so
    // EINTR tries again.
    do {
        fd = ::open(path.c_str(), open_flags(mode), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = last_error();
        return FileHandle();
    }
    return FileHandle(fd, mode == Mode::Append);
}

// May return fewer bytes than asked for before the end is reached, so callers loop until they get
// 0.
std::ptrdiff_t FileHandle::read(char* buffer, std::size_t capacity,
                                std::error_code& error) noexcept {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(_native), buffer, capacity);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = last_error();
        return -1;
    }
}

// Adds to `written` without resetting it, so the caller sets the starting value; after a failure
// it still includes the bytes that got through.
bool FileHandle::write_all(std::string_view data, std::uint64_t& written,
                           std::error_code& error) noexcept {
    while (!data.empty()) {
        const ssize_t n = ::write(static_cast<int>(_native), data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = last_error();
            return false;
        }
        // A short write is not an error: if 6 of 10 bytes were taken, the last 4 go out in the
        // next pass.
        data.remove_prefix(static_cast<std::size_t>(n));
        written += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Asks the open descriptor and not the path, so the answer stays about this file even when its
// name has since gone to another.
std::optional<FileHandle::Info> FileHandle::info(std::error_code& error) const noexcept {
    struct stat state {};
    if (::fstat(static_cast<int>(_native), &state) != 0) {
        error = last_error();
        return std::nullopt;
    }
    return Info{static_cast<std::uint64_t>(state.st_size), S_ISREG(state.st_mode)};
}

// A size beyond the present end lengthens the file with zero bytes.
bool FileHandle::truncate(std::uint64_t size, std::error_code& error) noexcept {
    if (::ftruncate(static_cast<int>(_native), static_cast<off_t>(size)) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

// Covers the file itself but not its name in the folder, which is why sync_folder exists.
bool FileHandle::sync(std::error_code& error) noexcept {
    if (::fsync(static_cast<int>(_native)) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

void FileHandle::start_writeback([[maybe_unused]] std::uint64_t offset,
                                 [[maybe_unused]] std::uint64_t length) noexcept {
#ifdef __linux__
    ::sync_file_range(static_cast<int>(_native), static_cast<off64_t>(offset),
                      static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#endif
}

void FileHandle::copy_permissions_from(const std::filesystem::path& model) noexcept {
    // A log the operator made read-only for others stays so once it is replaced.
    struct stat state {};
    // The mask drops the file-type bits from st_mode, and fchmod, unlike open, is not subject to
    // the umask.
    if (::stat(model.c_str(), &state) == 0 && S_ISREG(state.st_mode)) {
        ::fchmod(static_cast<int>(_native), state.st_mode & 07777);
    }
}

bool FileHandle::close(std::error_code& error) noexcept {
    if (!is_open()) return true;
    // The handle counts as closed before the call is made, so a failed close is not repeated: the
    // number may by then belong to a file another thread has opened.
    const int fd = static_cast<int>(std::exchange(_native, kClosed));
    if (::close(fd) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

void FileHandle::close() noexcept {
    std::error_code ignored;
    close(ignored);
}

// Both paths must be on the same file system, or rename fails.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& error) noexcept {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

void sync_folder(const std::filesystem::path& folder) noexcept {
    // Some file systems refuse fsync on a folder; the rename has happened by then.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool remove_file(const std::filesystem::path& path) noexcept {
    return ::unlink(path.c_str()) == 0;
}

unsigned long current_process_id() noexcept {
    return static_cast<unsigned long>(::getpid());
}

std::string path_text(const std::filesystem::path& path) {
    return path.string();  // the bytes as they are; file names here are UTF-8 by convention
}

}  // namespace tidewell
