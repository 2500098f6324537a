/*
 * Turns time_t values into local calendar fields and fixed-width text, reads that text back, and
 * moves dates back by whole days. The system's time zone enters only through local_tm; the day
 * arithmetic converts a date to a plain day count and back, so clock changes cannot affect it.
 */
#include "files/log_time.h"

#include <cstdio>

namespace tidewell {

namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long days_from_civil(int y, int m, int d) {
    // The year is taken to start on 1 March, which puts the leap day last; January and February
    // therefore belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March: 1 May gives (153 * 2 + 2) / 5 + 1 - 1 = 61, the 31 days of March plus
    // the 30 of April.
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last term shifts the count so that 1970-01-01 becomes day 0: 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

std::tm local_tm(std::time_t when) {
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

// Two ASCII digits at `text[at]`, or -1.
int two_digits(std::string_view text, std::size_t at) {
    // There is no bounds check, so `at + 1` must lie inside the text.
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

LocalDateTime local_date_time(std::time_t when) {
    const std::tm parts = local_tm(when);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

LocalDateTime days_before(const LocalDateTime& time, int days) {
    LocalDateTime earlier = time;
    // Only the date fields are overwritten; the time of day stays as copied.
    civil_from_days(days_from_civil(time.year, time.month, time.day) - days, earlier.year,
                    earlier.month, earlier.day);
    return earlier;
}

std::string format_log_timestamp(const LocalDateTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

std::string format_local_timestamp(std::time_t when) {
    return format_log_timestamp(local_date_time(when));
}

std::string format_local_clock(std::time_t when) {
    const std::tm parts = local_tm(when);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<LocalDateTime> parse_log_timestamp(std::string_view text) {
    // 0123456789012345678
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int century = two_digits(text, 0);
    const int year_in_century = two_digits(text, 2);
    LocalDateTime time;
    time.month = two_digits(text, 5);
    time.day = two_digits(text, 8);
    time.hour = two_digits(text, 11);
    time.minute = two_digits(text, 14);
    time.second = two_digits(text, 17);
    // The two year halves are tested before they are joined, since "20x5" would otherwise become
    // 20 * 100 - 1 = 1999.
    if (century < 0 || year_in_century < 0 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59) {
        return std::nullopt;
    }
    time.year = century * 100 + year_in_century;
    // Needs the month check above, because days_in_month uses the month as an array index.
    // 2023-02-29 ends here.
    if (time.year < 1 || time.day > days_in_month(time.year, time.month)) return std::nullopt;
    return time;
}

}  // namespace tidewell
