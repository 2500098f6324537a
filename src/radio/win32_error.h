// Windows error numbers (GetLastError) as std::error_code values worded by the system, and
// the text conversions the Windows code needs. Windows builds only.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace tidewell {

// message() is the system's wording in UTF-8, without the final full stop, so it reads the
// same inside a sentence as the POSIX texts do.
const std::error_category& win32_category() noexcept;

// The calling thread's last error as a code of win32_category().
std::error_code last_win32_error() noexcept;

// UTF-8 to UTF-16 and back for the system's wide-character calls; invalid input becomes
// replacement characters rather than an error.
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

}  // namespace tidewell
