/*
 * Formats log rows, appends them to the log file and prunes rows older than a cutoff. Each append
 * opens the file, writes one row, with the header before it if the file is empty, and closes it
 * again; failures come back as false, not as exceptions. Pruning streams rows from a CsvReader
 * into an AtomicFileWriter, so the old log stays in place until the commit. Both directions share
 * the CSV rules, and log_cutoff() supplies the age limit in local time.
 */
#include "files/csv_log.h"

#include <system_error>

#include "files/atomic_file.h"
#include "files/csv.h"
#include "files/file_system.h"
#include "files/utf8.h"

namespace tidewell {

namespace {

// Only the text is folded to lower case, and only its ASCII letters, so the prefix must be passed
// in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string header_row() {
    std::string row;
    append_csv_row(row, {LOG_HEADER[0], LOG_HEADER[1], LOG_HEADER[2]});
    return row;
}

}  // namespace

std::string effective_event(std::string_view message, std::string_view event) {
    // Only INFO is reconsidered; other events pass unchanged. "Failed to open" logged as INFO
    // becomes ERROR. The prefix need not be a whole word, so "Errors: 0" does too.
    if (event == "INFO") {
        for (const std::string_view prefix : {"error", "warning", "failed", "polling stopped"}) {
            if (starts_with_ignoring_case(message, prefix)) return "ERROR";
        }
    }
    return std::string(event);
}

std::string screen_line(std::time_t when, std::string_view message) {
    std::string line = "[" + format_local_clock(when) + "] ";
    line += message;
    line += '\n';
    return line;
}

std::string log_row(std::string_view timestamp_text, std::string_view event,
                    std::string_view details) {
    std::string row;
    // The reader rejects a file at its first invalid UTF-8 byte, so one unrepaired field would
    // stop the whole log from being pruned.
    append_csv_row(row,
                   {to_valid_utf8(timestamp_text), to_valid_utf8(event), to_valid_utf8(details)});
    return row;
}

bool append_log_row(const std::filesystem::path& path, std::string_view timestamp_text,
                    std::string_view event, std::string_view details) noexcept {
    try {
        // The error can be ignored: if the folder is still missing, the open below fails and
        // reports it.
        std::error_code ignored;
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ignored);

        std::error_code error;
        FileHandle file = FileHandle::open(path, FileHandle::Mode::Append, error);
        if (!file.is_open()) return false;
        // The size is taken before writing because it decides whether a header is needed and is
        // also the length to cut back to after a partial write.
        const auto state = file.info(error);
        if (!state) return false;

        std::string text = state->size == 0 ? header_row() : std::string();
        text += log_row(timestamp_text, event, details);
        std::uint64_t written = 0;
        if (!file.write_all(text, written, error)) {
            // A half row (say, on a full disk) could leave a quote open and make the whole
            // file unreadable for pruning; take it back so the row is dropped whole.
            if (written > 0) file.truncate(state->size, error);
            return false;
        }
        return file.close(error);
    } catch (...) {
        return false;  // out of memory or the like: the row is dropped
    }
}

bool ensure_log_file(const std::filesystem::path& path) noexcept {
    try {
        std::error_code ignored;
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ignored);

        std::error_code error;
        FileHandle file = FileHandle::open(path, FileHandle::Mode::CreateNew, error);
        // A file that already exists counts as success, and its content is not examined.
        if (!file.is_open()) return error == std::errc::file_exists;
        std::uint64_t written = 0;
        if (!file.write_all(header_row(), written, error) || !file.close(error)) {
            file.close();
            remove_file(path);  // ours, and only part of a header
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

LocalDateTime log_cutoff(std::time_t now) {
    return days_before(local_date_time(now), LOG_RETENTION_DAYS);
}

PruneResult prune_log_file(const std::filesystem::path& path, const LocalDateTime& cutoff) {
    PruneResult result;
    std::error_code open_error;
    FileHandle file = FileHandle::open(path, FileHandle::Mode::Read, open_error);
    if (!file.is_open()) {
        result.outcome = open_error == std::errc::no_such_file_or_directory
                             ? PruneOutcome::Missing
                             : PruneOutcome::Unreadable;
        result.error = file_error_text("read", path, open_error);
        return result;
    }
    CsvReader reader(file_source(file));

    // Clears the counts as well, since rows counted before the failure were neither kept nor
    // dropped in the real file.
    const auto unreadable = [&](PruneResult& r) {
        r.outcome = PruneOutcome::Unreadable;
        r.error = "Cannot read " + path_text(path) + ": " + reader.failure_text();
        r.kept = 0;
        r.dropped = 0;
        return r;
    };

    // The first row is read before the writer exists, so an empty or unreadable log causes no
    // temporary file.
    auto status = reader.next();
    if (status == CsvReader::Status::End) {
        result.outcome = PruneOutcome::NoRows;
        return result;
    }
    if (status == CsvReader::Status::Error) return unreadable(result);

    try {
        AtomicFileWriter writer(path);
        // Rows go out in batches big enough for the writer to pass straight to the system.
        constexpr std::size_t kBatch = std::size_t{1} << 20;
        std::string batch;
        batch.reserve(kBatch + 4096);
        // The first row is taken as the header whatever it says, and is neither checked for age
        // nor counted. If it is a blank line, the standard header takes its place.
        if (reader.fields().empty()) {
            batch += header_row();
        } else {
            append_csv_row(batch, reader.fields());
        }

        while ((status = reader.next()) == CsvReader::Status::Row) {
            const auto fields = reader.fields();
            // Blank lines are removed and count as dropped.
            if (fields.empty()) {
                ++result.dropped;
                continue;
            }
            const auto stamp = parse_log_timestamp(trim_blanks(fields[0]));
            // A row whose timestamp cannot be parsed is kept, and so is one stamped exactly at the
            // cutoff.
            if (stamp && *stamp < cutoff) {
                ++result.dropped;
                continue;
            }
            append_csv_row(batch, fields);
            ++result.kept;
            if (batch.size() >= kBatch) {
                writer.write(batch);
                batch.clear();
            }
        }
        // The loop also ends on a read error. Committing then would replace the log with a copy
        // cut off at that point.
        if (status == CsvReader::Status::Error) {
            writer.abandon();
            return unreadable(result);
        }
        // The batch still holds the rows since the last write, and in a small log the header too.
        // The file is rewritten even if nothing was dropped.
        writer.write(batch);
        file.close();  // Windows cannot replace a file that is still open without sharing
        writer.commit();
        result.outcome = PruneOutcome::Rewritten;
    } catch (const FileError& error) {
        // The counts return to zero because the old log still stands; the writer's destructor has
        // already removed the temporary file.
        result = PruneResult{PruneOutcome::WriteFailed, 0, 0, error.what()};
    } catch (const std::bad_alloc&) {
        result = PruneResult{PruneOutcome::WriteFailed, 0, 0, "out of memory"};
    }
    return result;
}

}  // namespace tidewell
