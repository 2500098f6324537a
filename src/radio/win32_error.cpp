/*
 * Makes Windows error numbers usable as std::error_code: one shared category words them through
 * the system and maps common ones to portable conditions. The two text conversions each call the
 * system twice, first to measure and then to fill; message() uses one to return UTF-8.
 */
#include "radio/win32_error.h"

#include <windows.h>

namespace tidewell {

namespace {

class Win32Category : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the system stores a new buffer's address in text, hence the cast,
        // and LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 alone, as
        // no arguments are passed.
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string message;
        if (length > 0 && text != nullptr) message = wide_to_utf8(std::wstring_view(text, length));
        if (text != nullptr) ::LocalFree(text);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == ' ' || message.back() == '.')) {
            message.pop_back();
        }
        // The unsigned cast shows code -1 as "error 4294967295".
        if (message.empty()) message = "error " + std::to_string(static_cast<unsigned>(code));
        return message;
    }

    // The portable conditions the callers test for (std::errc::file_exists and so on).
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (static_cast<DWORD>(code)) {
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS:
                return std::errc::file_exists;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_DRIVE:
                return std::errc::no_such_file_or_directory;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return std::errc::permission_denied;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return std::errc::no_space_on_device;
            default:
                // Other codes stay in this category and match no std::errc value.
                return {code, *this};
        }
    }
};

}  // namespace

const std::error_category& win32_category() noexcept {
    // Categories compare by address, so there must be a single instance.
    static const Win32Category category;
    return category;
}

std::error_code last_win32_error() noexcept {
    // Call this right after the failing call, before another one replaces the value. Braces
    // evaluate left to right, so the error is read before the category is first built.
    return {static_cast<int>(::GetLastError()), win32_category()};
}

std::wstring utf8_to_wide(std::string_view text) {
    // The system call treats a zero size as an error.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // An explicit size means no terminator is needed in the input or counted in the result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace tidewell
