#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tidewell {

namespace {

// Large enough that a streamed rewrite costs few system calls, small enough to stay flat.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

std::atomic<unsigned> temp_counter{0};

std::string system_message(int error_number) {
    char text[256] = {};
    // The GNU variant may return a static string instead of filling the buffer.
    const char* message = strerror_r(error_number, text, sizeof text);
    return message != nullptr ? std::string(message)
                              : std::string("error ") + std::to_string(error_number);
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    auto folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

void sync_folder(const std::filesystem::path& folder) noexcept {
    // Makes the rename itself durable. Some file systems refuse fsync on a folder; the
    // rename has happened by then, so that is not worth failing the replacement for.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string file_error_text(std::string_view what, const std::filesystem::path& path,
                            int error_number) {
    std::string text = "Cannot ";
    text += what;
    text += ' ';
    text += path.string();
    text += ": ";
    text += system_message(error_number);
    return text;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : _target(std::move(target)) {
    const auto folder = folder_of(_target);
    const std::string stem =
        "." + _target.filename().string() + ".tmp-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = folder / (stem + "-" + std::to_string(temp_counter.fetch_add(1)));
        // 0666 lets the umask decide, as for any new file; O_EXCL never reuses a stale one.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            _fd = fd;
            _temp = std::move(candidate);
            break;
        }
        if (errno != EEXIST) fail("create", errno);
    }
    if (_fd < 0) fail("create", EEXIST);

    // A replaced file keeps its permission bits (a log the operator made read-only for
    // others stays so).
    struct stat old_state {};
    if (::stat(_target.c_str(), &old_state) == 0 && S_ISREG(old_state.st_mode)) {
        ::fchmod(_fd, old_state.st_mode & 07777);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

void AtomicFileWriter::write(std::string_view data) {
    if (_fd < 0) fail("write", EBADF);
    if (_buffer.size() + data.size() < kFlushSize) {
        _buffer.append(data);
        return;
    }
    flush_buffer();
    if (data.size() >= kFlushSize) {
        write_fully(data);  // large pieces skip the copy
    } else {
        _buffer.append(data);
    }
}

void AtomicFileWriter::flush_buffer() {
    write_fully(_buffer);
    _buffer.clear();
}

void AtomicFileWriter::write_fully(std::string_view data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(_fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("write", errno);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
        _written += static_cast<std::uint64_t>(written);
    }
#ifdef __linux__
    // Start writing back what is already done while the caller prepares more, so the
    // fsync at commit finds little left to do. Only a hint: errors show up at fsync.
    if (_written - _writeback_started >= kWritebackStep) {
        ::sync_file_range(_fd, static_cast<off64_t>(_writeback_started),
                          static_cast<off64_t>(_written - _writeback_started),
                          SYNC_FILE_RANGE_WRITE);
        _writeback_started = _written;
    }
#endif
}

void AtomicFileWriter::commit() {
    if (_fd < 0) fail("write", EBADF);
    flush_buffer();
    // A full disk or an I/O error can first show up here, so the data is on disk before
    // the old file is given up.
    if (::fsync(_fd) != 0) fail("write", errno);
    const int fd = std::exchange(_fd, -1);
    if (::close(fd) != 0) fail("write", errno);
    if (::rename(_temp.c_str(), _target.c_str()) != 0) fail("replace", errno);
    _temp.clear();
    sync_folder(folder_of(_target));
}

void AtomicFileWriter::abandon() noexcept {
    if (_fd >= 0) ::close(std::exchange(_fd, -1));
    if (!_temp.empty()) {
        ::unlink(_temp.c_str());
        _temp.clear();
    }
    _buffer.clear();
    _buffer.shrink_to_fit();
}

void AtomicFileWriter::fail(const char* what, int error_number) {
    abandon();
    throw FileError(file_error_text(what, _target, error_number));
}

void replace_file_atomically(const std::filesystem::path& target, std::string_view content) {
    AtomicFileWriter writer(target);
    writer.write(content);
    writer.commit();
}

}  // namespace tidewell
