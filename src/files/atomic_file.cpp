#include "files/atomic_file.h"

#include <atomic>
#include <utility>

namespace tidewell {

namespace {

// Large enough that a streamed rewrite costs few system calls, small enough to stay flat.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

std::atomic<unsigned> temp_counter{0};

std::filesystem::path folder_of(const std::filesystem::path& target) {
    auto folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::error_code not_open() {
    return std::make_error_code(std::errc::bad_file_descriptor);
}

}  // namespace

std::string file_error_text(std::string_view what, const std::filesystem::path& path,
                            const std::error_code& error) {
    std::string text = "Cannot ";
    text += what;
    text += ' ';
    text += path_text(path);
    text += ": ";
    text += error.message();
    return text;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : _target(std::move(target)) {
    const auto folder = folder_of(_target);
    // ".{name}.tmp-{process}-{count}", put together as a path so that any name works.
    std::filesystem::path stem(".");
    stem += _target.filename();
    stem += ".tmp-" + std::to_string(current_process_id()) + "-";
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = folder / stem;
        candidate += std::to_string(temp_counter.fetch_add(1));
        // A new file only: a stale temporary file is never reused.
        error.clear();
        _file = FileHandle::open(candidate, FileHandle::Mode::CreateNew, error);
        if (_file.is_open()) {
            _temp = std::move(candidate);
            break;
        }
        if (error != std::errc::file_exists) fail("create", error);
    }
    if (!_file.is_open()) fail("create", error);
    _file.copy_permissions_from(_target);
}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

void AtomicFileWriter::write(std::string_view data) {
    if (!_file.is_open()) fail("write", not_open());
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
    std::error_code error;
    if (!_file.write_all(data, _written, error)) fail("write", error);
    // Start writing back what is already done while the caller prepares more, so the
    // sync at commit finds little left to do.
    if (_written - _writeback_started >= kWritebackStep) {
        _file.start_writeback(_writeback_started, _written - _writeback_started);
        _writeback_started = _written;
    }
}

void AtomicFileWriter::commit() {
    if (!_file.is_open()) fail("write", not_open());
    flush_buffer();
    // A full disk or an I/O error can first show up here, so the data is on disk before
    // the old file is given up.
    std::error_code error;
    if (!_file.sync(error)) fail("write", error);
    if (!_file.close(error)) fail("write", error);
    if (!replace_file(_temp, _target, error)) fail("replace", error);
    _temp.clear();
    sync_folder(folder_of(_target));
}

void AtomicFileWriter::abandon() noexcept {
    _file.close();
    if (!_temp.empty()) {
        remove_file(_temp);
        _temp.clear();
    }
    _buffer.clear();
    _buffer.shrink_to_fit();
}

void AtomicFileWriter::fail(const char* what, std::error_code error) {
    abandon();
    throw FileError(file_error_text(what, _target, error));
}

void replace_file_atomically(const std::filesystem::path& target, std::string_view content) {
    AtomicFileWriter writer(target);
    writer.write(content);
    writer.commit();
}

}  // namespace tidewell
