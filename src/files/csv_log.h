// The event log file: one CSV row per logged message (local time, event tag, text), rows
// appended one at a time with the file opened and closed for each, and a pruning pass at
// start-up that drops rows older than the retention period.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/log_time.h"

namespace tidewell {

inline constexpr std::string_view LOG_FILE_NAME = "rig_log.csv";
inline constexpr std::array<std::string_view, 3> LOG_HEADER = {"timestamp_local", "event",
                                                               "details"};
inline constexpr std::string_view LOG_TIMESTAMP_FORMAT = "%Y-%m-%d %H:%M:%S";
inline constexpr int LOG_RETENTION_DAYS = 30;

// The tag a message is filed under: "INFO" becomes "ERROR" when the message starts with
// "error", "warning", "failed" or "polling stopped" in any letter case; other tags stay.
std::string effective_event(std::string_view message, std::string_view event);

// "[HH:MM:SS] message\n" in local time.
std::string screen_line(std::time_t when, std::string_view message);

// One file row in its CSV form, CR LF included. Bytes that are not UTF-8 become U+FFFD,
// so one odd message can never make the whole file unreadable.
std::string log_row(std::string_view timestamp_text, std::string_view event,
                    std::string_view details);

// Appends one row, preceded by the header row when the file is missing or empty. Creates
// missing folders. Returns false, writing nothing, on any failure; never throws.
bool append_log_row(const std::filesystem::path& path, std::string_view timestamp_text,
                    std::string_view event, std::string_view details) noexcept;

// Creates the file holding only the header row when it does not exist. Returns whether the
// file exists afterwards; never throws.
bool ensure_log_file(const std::filesystem::path& path) noexcept;

// The local time LOG_RETENTION_DAYS calendar days before `now`, to the second.
LocalDateTime log_cutoff(std::time_t now);

enum class PruneOutcome {
    Rewritten,    // the file now holds the header and the retained rows
    Missing,      // no file: nothing done
    NoRows,       // an empty file: nothing done
    Unreadable,   // not UTF-8 CSV (see below): the file was left untouched
    WriteFailed,  // the new file could not be written: the old one was left untouched
};

struct PruneResult {
    PruneOutcome outcome = PruneOutcome::Missing;
    std::size_t kept = 0;     // rows retained after the header
    std::size_t dropped = 0;  // old rows and blank rows
    std::string error;        // why the file was unreadable or not written
};

// Rewrites the file without the rows dated before `cutoff`, streaming: memory stays at
// about one buffer plus the longest row, whatever the file size. The first row stays as
// the header whatever it holds (a blank first row becomes the standard header); blank rows
// go; a row whose first field, trimmed, is not a "%Y-%m-%d %H:%M:%S" time stamp stays.
// The new file replaces the old one in one step, so a failure midway loses nothing.
//
// Unreadable, and left byte for byte as it is: any byte sequence that is not UTF-8, a
// quoted field still open at the end of the file, a row longer than
// CsvReader::kDefaultMaxRowBytes, or a read error. Everything else is CSV in the lenient
// reading and is written back in the canonical form.
PruneResult prune_log_file(const std::filesystem::path& path, const LocalDateTime& cutoff);

}  // namespace tidewell
