// Local wall-clock times as the log file writes and reads them ("2024-05-01 13:04:59").
// Times are compared as written, field by field, so a daylight-saving change never moves
// a row across the pruning cutoff by an hour.
#pragma once

#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalDateTime&) const = default;
};

// The local time of `when`, as the system's time zone gives it.
LocalDateTime local_date_time(std::time_t when);

// The same wall-clock time `days` calendar days earlier (28 Mar 12:00 − 30 days = 26 Feb 12:00).
LocalDateTime days_before(const LocalDateTime& time, int days);

// "%Y-%m-%d %H:%M:%S" in local time.
std::string format_local_timestamp(std::time_t when);
std::string format_log_timestamp(const LocalDateTime& time);

// "HH:MM:SS" in local time (the prefix of screen lines).
std::string format_local_clock(std::time_t when);

// Reads exactly "YYYY-MM-DD HH:MM:SS" with two-digit fields, a real calendar date and
// seconds 00..59. Anything else, surrounding blanks included, is not a time stamp.
std::optional<LocalDateTime> parse_log_timestamp(std::string_view text);

}  // namespace tidewell
