// Windows file calls for the file code (see file_system.h). Paths go to the wide-character
// calls as they are, so folders with any name work.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "files/file_system.h"
#include "radio/win32_error.h"

namespace tidewell {

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// Other programs (an editor, a spreadsheet, a backup tool) may read the files while they
// are open here, and a file open for reading can still be replaced.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileHandle FileHandle::open(const std::filesystem::path& path, Mode mode,
                            std::error_code& error) noexcept {
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    DWORD share = kShareAll;
    switch (mode) {
        case Mode::Read:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case Mode::Append:
            break;
        case Mode::CreateNew:
            // The temporary file of a replacement: others may look, nobody else writes.
            disposition = CREATE_NEW;
            share = FILE_SHARE_READ | FILE_SHARE_DELETE;
            break;
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_win32_error();
        return FileHandle();
    }
    return FileHandle(reinterpret_cast<std::intptr_t>(handle), mode == Mode::Append);
}

std::ptrdiff_t FileHandle::read(char* buffer, std::size_t capacity,
                                std::error_code& error) noexcept {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle_of(_native), buffer, wanted, &got, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        error = last_win32_error();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool FileHandle::write_all(std::string_view data, std::uint64_t& written,
                           std::error_code& error) noexcept {
    while (!data.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        // An offset of all ones writes at the current end of the file.
        OVERLAPPED at_end{};
        at_end.Offset = 0xFFFFFFFF;
        at_end.OffsetHigh = 0xFFFFFFFF;
        DWORD done = 0;
        if (!::WriteFile(handle_of(_native), data.data(), piece, &done,
                         _append ? &at_end : nullptr)) {
            error = last_win32_error();
            return false;
        }
        data.remove_prefix(done);
        written += done;
    }
    return true;
}

std::optional<FileHandle::Info> FileHandle::info(std::error_code& error) const noexcept {
    BY_HANDLE_FILE_INFORMATION details{};
    if (!::GetFileInformationByHandle(handle_of(_native), &details)) {
        error = last_win32_error();
        return std::nullopt;
    }
    Info result;
    result.size = (std::uint64_t{details.nFileSizeHigh} << 32) | details.nFileSizeLow;
    result.regular = (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                     ::GetFileType(handle_of(_native)) == FILE_TYPE_DISK;
    return result;
}

bool FileHandle::truncate(std::uint64_t size, std::error_code& error) noexcept {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_of(_native), FileEndOfFileInfo, &end, sizeof end)) {
        error = last_win32_error();
        return false;
    }
    return true;
}

bool FileHandle::sync(std::error_code& error) noexcept {
    if (!::FlushFileBuffers(handle_of(_native))) {
        error = last_win32_error();
        return false;
    }
    return true;
}

void FileHandle::start_writeback(std::uint64_t, std::uint64_t) noexcept {
    // Windows has no such hint; FlushFileBuffers at the end does all of it.
}

void FileHandle::copy_permissions_from(const std::filesystem::path&) noexcept {
    // Access rights on Windows come from the folder's inherited ACL, which the new file
    // gets as the old one did; there are no permission bits to carry over.
}

bool FileHandle::close(std::error_code& error) noexcept {
    if (!is_open()) return true;
    if (!::CloseHandle(handle_of(std::exchange(_native, kClosed)))) {
        error = last_win32_error();
        return false;
    }
    return true;
}

void FileHandle::close() noexcept {
    std::error_code ignored;
    close(ignored);
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& error) noexcept {
    // Write-through: the call returns once the move is on the disk, which is what the
    // folder sync does on POSIX.
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = last_win32_error();
        return false;
    }
    return true;
}

void sync_folder(const std::filesystem::path&) noexcept {
    // Nothing left to do: replace_file wrote the move through.
}

bool remove_file(const std::filesystem::path& path) noexcept {
    return ::DeleteFileW(path.c_str()) != 0;
}

unsigned long current_process_id() noexcept {
    return ::GetCurrentProcessId();
}

std::string path_text(const std::filesystem::path& path) {
    return wide_to_utf8(path.native());
}

}  // namespace tidewell
