// Arbitrary bytes as the event log. The CSV reader must read them the same way whatever
// pieces the input arrives in, fail exactly on what is not UTF-8 or leaves a quote open,
// and read its own written form back unchanged. Pruning the bytes as rig_log.csv must
// leave an unreadable file byte for byte as it was, and otherwise write the header and
// exactly the input rows that are neither blank nor dated before the cutoff, in their
// canonical form; a row appended after that survives the next prune, which changes
// nothing else.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "files/csv.h"
#include "files/csv_log.h"
#include "files/log_time.h"
#include "fuzz_support.h"

namespace tidewell {
namespace {

using fuzzing::check;
using Rows = std::vector<std::vector<std::string>>;

struct Reading {
    Rows rows;
    CsvReader::Failure failure = CsvReader::Failure::None;
};

// Reads `bytes` handed over in pieces of the given sizes, used in turn.
Reading read_all(std::string_view bytes, std::initializer_list<std::size_t> pieces,
                 std::size_t max_row_bytes = CsvReader::kDefaultMaxRowBytes) {
    std::size_t at = 0;
    auto next_piece = pieces.begin();
    CsvReader reader(
        [&](char* buffer, std::size_t capacity, std::error_code&) -> std::ptrdiff_t {
            const std::size_t n = std::min({*next_piece, capacity, bytes.size() - at});
            if (++next_piece == pieces.end()) next_piece = pieces.begin();
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return static_cast<std::ptrdiff_t>(n);
        },
        max_row_bytes);
    Reading reading;
    for (;;) {
        const auto status = reader.next();
        if (status == CsvReader::Status::End) break;
        if (status == CsvReader::Status::Error) {
            reading.failure = reader.failure();
            check(reading.failure != CsvReader::Failure::None, "error without a failure");
            break;
        }
        const auto fields = reader.fields();
        reading.rows.emplace_back(fields.begin(), fields.end());
    }
    return reading;
}

std::string written(const Rows& rows) {
    std::string text;
    for (const auto& row : rows) append_csv_row(text, std::span<const std::string>(row));
    return text;
}

std::size_t row_bytes(const std::vector<std::string>& row) {
    std::size_t total = 0;
    for (const auto& field : row) total += field.size();
    return total;
}

void check_reader(std::string_view input, const Reading& whole) {
    if (!fuzzing::well_formed_utf8(input)) {
        check(whole.failure == CsvReader::Failure::InvalidUtf8, "bad UTF-8 not reported");
    } else {
        check(whole.failure == CsvReader::Failure::None ||
                  whole.failure == CsvReader::Failure::UnterminatedQuote,
              "valid UTF-8 reported as something else");
    }

    // Characters and line ends straddling pieces read the same, and a short row limit
    // fails at the first longer row, not before. (Each reader costs a megabyte buffer,
    // which under ASan is slow, so one reader checks both.)
    constexpr std::size_t kLimit = 64;
    const Reading limited = read_all(input, {1, 2, 3, 5, 8, 13}, kLimit);
    if (whole.failure != CsvReader::Failure::None) {
        check(limited.failure == whole.failure || limited.failure == CsvReader::Failure::RowTooLong,
              "failure depends on the pieces");
        return;
    }
    const auto first_long = std::find_if(whole.rows.begin(), whole.rows.end(),
                                         [](const auto& row) { return row_bytes(row) > kLimit; });
    if (first_long == whole.rows.end()) {
        check(limited.failure == CsvReader::Failure::None, "row limit hit by short rows");
        check(limited.rows == whole.rows, "rows depend on the pieces");
    } else {
        check(limited.failure == CsvReader::Failure::RowTooLong, "long row not refused");
        check(Rows(whole.rows.begin(), first_long) == limited.rows, "rows before the long one");
    }

    // The written form reads back as the same rows and is its own canonical form.
    const std::string text = written(whole.rows);
    const Reading again = read_all(text, {text.size() + 1});
    check(again.failure == CsvReader::Failure::None && again.rows == whole.rows,
          "written rows do not read back");
    check(written(again.rows) == text, "written form is not canonical");
}

// "YYYY-MM-DD HH:MM:SS" naming a real local time; such texts order as the times do.
bool is_log_stamp(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    const auto number = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    return number(11, 2) <= 23 && number(14, 2) <= 59 && number(17, 2) <= 59;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

constexpr LocalDateTime kCutoff{2024, 5, 1, 12, 0, 0};
constexpr std::string_view kCutoffText = "2024-05-01 12:00:00";

std::vector<std::string> names_in_scratch() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzing::scratch_folder())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

void check_prune(std::string_view input, const Reading& whole) {
    fuzzing::clear_scratch_folder();
    const auto path = fuzzing::scratch_folder() / std::string(LOG_FILE_NAME);
    fuzzing::write_bytes(path, input);

    const PruneResult result = prune_log_file(path, kCutoff);
    check(names_in_scratch() == std::vector<std::string>{std::string(LOG_FILE_NAME)},
          "prune left other files behind");
    if (whole.failure != CsvReader::Failure::None) {
        check(result.outcome == PruneOutcome::Unreadable, "unreadable file not reported");
        check(fuzzing::read_bytes(path) == input, "unreadable file was changed");
        return;
    }
    if (whole.rows.empty()) {
        check(result.outcome == PruneOutcome::NoRows, "empty file not reported");
        check(fuzzing::read_bytes(path).empty(), "empty file was changed");
        return;
    }
    check(result.outcome == PruneOutcome::Rewritten, "readable file not rewritten");

    Rows expected;
    expected.push_back(whole.rows[0].empty()
                           ? std::vector<std::string>(LOG_HEADER.begin(), LOG_HEADER.end())
                           : whole.rows[0]);
    std::size_t dropped = 0;
    for (std::size_t i = 1; i < whole.rows.size(); ++i) {
        const auto& row = whole.rows[i];
        const bool old =
            !row.empty() && is_log_stamp(trimmed(row[0])) && trimmed(row[0]) < kCutoffText;
        if (row.empty() || old) {
            ++dropped;
        } else {
            expected.push_back(row);
        }
    }
    const std::string pruned = fuzzing::read_bytes(path);
    check(pruned == written(expected), "pruned file is not the expected rows");
    check(result.kept == expected.size() - 1 && result.dropped == dropped, "prune counts");

    // A row appended with any message survives the next prune, which finds nothing else
    // to drop and leaves the rows before it as they were.
    const std::string_view details = input.substr(0, 200);
    constexpr std::string_view kStamp = "2099-12-31 23:59:59";
    check(append_log_row(path, kStamp, "INFO", details), "append failed");
    const PruneResult second = prune_log_file(path, kCutoff);
    check(second.outcome == PruneOutcome::Rewritten && second.dropped == 0 &&
              second.kept == result.kept + 1,
          "appended row not kept");
    const std::string after = fuzzing::read_bytes(path);
    check(after.starts_with(pruned), "second prune changed the older rows");
    const Reading appended =
        read_all(std::string_view(after).substr(pruned.size()), {after.size()});
    check(appended.failure == CsvReader::Failure::None && appended.rows.size() == 1,
          "appended row unreadable");
    const auto& row = appended.rows[0];
    check(row.size() == 3 && row[0] == kStamp && row[1] == "INFO", "appended row fields");
    check(fuzzing::well_formed_utf8(row[2]), "appended message is not UTF-8");
    if (fuzzing::well_formed_utf8(details)) check(row[2] == details, "appended message changed");
}

}  // namespace
}  // namespace tidewell

// Every reader and every rewrite takes a megabyte buffer. ASan clears the shadow of such a
// block by remapping it, and in a virtual machine each remap is a TLB shootdown on every
// core; clearing it in place is the same check at a few times the speed.
extern "C" const char* __asan_default_options() {
    return "clear_shadow_mmap_threshold=1073741824";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const tidewell::Reading whole =
        tidewell::read_all(input, {std::numeric_limits<std::size_t>::max()});
    tidewell::check_reader(input, whole);
    tidewell::check_prune(input, whole);
    return 0;
}
