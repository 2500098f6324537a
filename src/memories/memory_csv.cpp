/*
 * Turns the slots of a MemoryStore into CSV text, and CSV bytes back into rows that are either
 * accepted or refused. Reading goes in stages: checks on the raw bytes, then CsvReader row by row,
 * where the first row that is not blank becomes the Header and later ones go through check_row,
 * and at the end refuse_repeated_slots over all rows together. A fault of the whole file ends
 * reading with a result that holds just `fatal`, while a fault of one row is collected in
 * CheckedRow::faults. Reading leaves the store alone; a caller passes the accepted rows to
 * apply_memory_rows to change it.
 */
#include "memories/memory_csv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "files/csv.h"
#include "files/utf8.h"
#include "radio/errors.h"
#include "radio/quoted_reply.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The values index both kColumns and Header::index, so their order must match kColumns and the
// field list in memories_csv. kColumnCount has to stay last, because its value is the number of
// columns.
enum Column : std::size_t { kSlot, kName, kFrequency, kMode, kBand, kFilter, kColumnCount };

struct ColumnName {
    std::string_view name;
    bool required;
};

// In the order the file is written.
constexpr std::array<ColumnName, kColumnCount> kColumns = {{
    {"slot", true},
    {"name", false},
    {"frequency_hz", true},
    {"mode", true},
    {"band", false},
    {"filter", true},
}};

constexpr std::array<std::string_view, 3> kFilters = {"FIL1", "FIL2", "FIL3"};

// Changes ASCII letters alone, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters pass through as they are.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The table's own spelling of `text`, matched ignoring case.
template <typename Table, typename NameOf = std::identity>
std::optional<std::string> canonical(std::string_view text, const Table& table,
                                     NameOf name_of = {}) {
    for (const auto& row : table) {
        // std::invoke lets `name_of` be a member pointer such as &Band::name, or the identity for
        // kFilters, whose rows are the names themselves.
        const std::string_view name = std::invoke(name_of, row);
        if (same_ignoring_case(text, name)) return std::string(name);
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator,
                   std::string_view last_separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last separator goes before the final item: with ", " and " and ", three items give
        // "a, b and c", two give "a and b", and one stands alone.
        if (i > 0) out += i + 1 == items.size() ? last_separator : separator;
        out += items[i];
    }
    return out;
}

std::string expected_header() {
    std::string out;
    for (const auto& column : kColumns) {
        if (!out.empty()) out += ',';
        out += column.name;
    }
    return out;
}

// Line ends the way the reader takes them: CR LF, a lone CR or a lone LF, each one.
int line_ends(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF is passed over because the LF is counted, so "a\r\nb\rc"
        // holds two line ends.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    }
    return count;
}

// The line holding the first byte that is not UTF-8, or 0 when every byte is. Naming the
// line lets the operator find the name a spreadsheet saved in a local code page.
int first_line_not_utf8(std::string_view bytes) {
    Utf8Validator utf8;
    int line = 1;
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        // CR and LF bytes cannot be part of a multi-byte UTF-8 sequence, so feeding the text up to
        // and including each of them cuts no valid character in two, and a failure belongs to the
        // current line.
        if (!utf8.feed(bytes.data() + from, i + 1 - from)) return line;
        from = i + 1;
        // For CR LF the number goes up at the LF, not at the CR, so the pair counts once.
        if (c == '\n' || i + 1 == bytes.size() || bytes[i + 1] != '\n') ++line;
    }
    if (!utf8.feed(bytes.data() + from, bytes.size() - from) || !utf8.complete()) return line;
    return 0;
}

// Digits only; values past 10^15 stay there, far outside every range checked here.
std::optional<std::int64_t> whole_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap keeps value * 10 + 9 near 10^16 at most, so no length of input overflows. The
        // loop still runs to the end, so a letter after many digits gives nothing rather than the
        // cap.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), 1'000'000'000'000'000);
    }
    return value;
}

bool is_continuation_byte(char c) {
    // Continuation bytes have the form 10xxxxxx. Counting the other bytes counts code points: "é"
    // is C3 A9, and A9 & C0 is 80, so it counts as one.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// C0 controls, DEL and the C1 controls U+0080 to U+009F (written C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        // In valid UTF-8 the byte after C2 is at least 80, so the upper bound is enough. C2 A0,
        // the no-break space, passes.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

// Holds for each known column its position in the file's rows, or nothing when the header lacks
// it.
struct Header {
    std::array<std::optional<std::size_t>, kColumnCount> index;
};

// The header's columns, or the fault that makes the row no header.
std::optional<Header> read_header(std::span<const std::string> fields, int line,
                                  std::string& fault) {
    Header header;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string key = trimmed(fields[i]);
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            if (!same_ignoring_case(key, kColumns[column].name)) continue;
            // Only known columns are checked for repeats; a heading that matches no entry of
            // kColumns falls through the loop, however often it occurs.
            if (header.index[column]) {
                fault = "Line " + std::to_string(line) + ": the header names the column " +
                        std::string(kColumns[column].name) + " twice.";
                return std::nullopt;
            }
            header.index[column] = i;
        }
    }
    std::vector<std::string> missing;
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        if (kColumns[column].required && !header.index[column])
            missing.emplace_back(kColumns[column].name);
    }
    if (missing.empty()) return header;
    fault = "Line " + std::to_string(line) + " is not the header row: it lacks " +
            joined(missing, ", ", " and ") + " (expected: " + expected_header() + ").";
    return std::nullopt;
}

struct CheckedRow {
    int line = 0;
    std::optional<int> slot;  // set whenever the slot cell is a slot number
    MemoryEntry entry;
    std::vector<std::string> faults;
};

// A failed check adds its reason and the checks go on, so one pass finds all faults of the row. A
// field that failed keeps its MemoryEntry default, so `entry` may be used only when `faults` is
// empty.
CheckedRow check_row(const Header& header, std::span<const std::string> fields, int line) {
    const auto cell = [&](Column column) {
        const auto index = header.index[column];
        // A row may have fewer fields than the header. A cell past its end, like one of an absent
        // column, reads as empty text and meets the checks for empty cells below.
        return index && *index < fields.size() ? trimmed(fields[*index]) : std::string();
    };
    const auto value = [](std::string_view what, const std::string& text) {
        return std::string(what) + " " + quoted_reply(text);
    };

    CheckedRow row;
    row.line = line;
    std::vector<std::string>& faults = row.faults;

    const std::string slot = cell(kSlot);
    const auto slot_number = whole_number(slot);
    if (slot.empty()) {
        faults.push_back("slot is empty");
    } else if (!slot_number || *slot_number < 1 || *slot_number > MEMORY_SLOT_COUNT) {
        faults.push_back(value("slot", slot) + " is not a whole number from 1 to " +
                         std::to_string(MEMORY_SLOT_COUNT));
    } else {
        row.slot = static_cast<int>(*slot_number);
    }

    row.entry.name = cell(kName);
    // trimmed() has already dropped tabs and line breaks at the ends, so those found here stand
    // inside the name.
    if (has_control_character(row.entry.name)) {
        faults.push_back("name holds a control character (a line break or tab, say)");
    }
    const auto name_chars = static_cast<std::size_t>(
        std::ranges::count_if(row.entry.name, [](char c) { return !is_continuation_byte(c); }));
    if (name_chars > MEMORY_CSV_MAX_NAME_CHARS) {
        faults.push_back("name is " + std::to_string(name_chars) + " characters long, more than " +
                         std::to_string(MEMORY_CSV_MAX_NAME_CHARS));
    }

    const std::string frequency = cell(kFrequency);
    const auto hz = whole_number(frequency);
    if (frequency.empty()) {
        faults.push_back("frequency_hz is empty");
    } else if (!hz) {
        faults.push_back(value("frequency_hz", frequency) + " is not a whole number of hertz");
    } else if (*hz < RADIO_MIN_HZ || *hz > RADIO_MAX_HZ) {
        faults.push_back("frequency_hz " + frequency + " is outside the radio's range " +
                         std::to_string(RADIO_MIN_HZ) + " to " + std::to_string(RADIO_MAX_HZ));
    } else {
        // The file has whole hertz but a MemoryEntry keeps the frequency as megahertz text, hence
        // the conversion.
        row.entry.freq = hz_to_mhz_string(*hz);
    }

    const std::string mode = cell(kMode);
    if (const auto name = canonical(mode, MODE_TO_CODE, &ModeCode::name)) {
        row.entry.mode = *name;
    } else {
        faults.push_back(mode.empty() ? "mode is empty"
                                      : value("mode", mode) + " is not a mode of the radio");
    }

    const std::string band = cell(kBand);
    if (band.empty()) {
        // `hz` may be outside the radio's range here, or missing. In both cases the frequency
        // check has already added a fault, so the band of such a row is not used.
        if (hz) row.entry.band = infer_band(*hz);
    } else if (const auto name = canonical(band, BANDS, &Band::name)) {
        row.entry.band = *name;
    } else {
        faults.push_back(value("band", band) + " is not a band of the radio");
    }

    const std::string filter = cell(kFilter);
    if (const auto name = canonical(filter, kFilters)) {
        row.entry.filter = *name;
    } else {
        faults.push_back(filter.empty() ? "filter is empty"
                                        : value("filter", filter) + " is not FIL1, FIL2 or FIL3");
    }
    return row;
}

// A row naming the same slot as another is refused with all the others: which of them the
// operator meant cannot be told. A few of the other lines are named, enough to find them.
void refuse_repeated_slots(std::vector<CheckedRow>& rows) {
    constexpr std::size_t kLinesNamed = 4;
    std::map<int, std::vector<int>> lines_of_slot;
    // All lines are gathered before any row is judged, since the repeat may stand further down.
    // Rows with other faults count too: a row refused for its mode still makes a second row for
    // the same slot ambiguous.
    for (const auto& row : rows) {
        if (row.slot) lines_of_slot[*row.slot].push_back(row.line);
    }
    for (auto& row : rows) {
        if (!row.slot) continue;
        const std::vector<int>& lines = lines_of_slot[*row.slot];
        if (lines.size() < 2) continue;
        std::vector<std::string> others;
        for (const int line : lines) {
            if (others.size() == kLinesNamed) break;
            if (line != row.line) others.push_back(std::to_string(line));
        }
        if (const std::size_t unnamed = lines.size() - 1 - others.size(); unnamed > 0) {
            others.push_back(std::to_string(unnamed) + " more");
        }
        // Put at the front so that the repeated slot is the first reason the operator reads.
        row.faults.insert(row.faults.begin(),
                          "slot " + std::to_string(*row.slot) + " is also on line" +
                              (lines.size() > 2 ? "s " : " ") + joined(others, ", ", " and "));
    }
}

bool is_blank_row(std::span<const std::string> fields) {
    return std::ranges::all_of(fields, [](const std::string& f) { return trimmed(f).empty(); });
}

// Text as it may stand in the file. The store can hold bytes no text editor would (a NUL
// from a "\u0000" in a hand-edited memory file), and one such byte would make the whole
// file unreadable as CSV; it is written as U+FFFD instead, as the memory file does with
// bytes that are not UTF-8.
std::string file_text(std::string_view text) {
    std::string out = to_valid_utf8(text);
    // The replacement holds no NUL, so the search can go on from the same position and still comes
    // to an end.
    for (std::size_t at = out.find('\0'); at != std::string::npos; at = out.find('\0', at)) {
        out.replace(at, 1, "\uFFFD");
    }
    return out;
}

}  // namespace

MemoryCsvExport memories_csv(const MemoryStore& store) {
    MemoryCsvExport out;
    out.text = kByteOrderMark;
    std::vector<std::string> fields;
    for (const auto& column : kColumns) fields.emplace_back(column.name);
    append_csv_row(out.text, fields);
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) {
        const MemoryEntry entry = store.form_entry(slot);
        std::string frequency;
        // A frequency that does not convert must not stop the export: its text is written
        // unchanged and the slot is noted for the caller.
        try {
            frequency = std::to_string(mhz_string_to_hz(entry.freq));
        } catch (const InvalidValueError&) {
            frequency = entry.freq;
            out.frequency_as_typed.push_back(slot);
        }
        append_csv_row(out.text,
                       {std::to_string(slot), file_text(entry.name), file_text(frequency),
                        file_text(entry.mode), file_text(entry.band), file_text(entry.filter)});
    }
    return out;
}

MemoryCsvImport read_memories_csv(std::string_view bytes) {
    // Builds a fresh result, so rows checked before the fault are dropped along with it.
    const auto fatal = [](std::string text) {
        MemoryCsvImport out;
        out.fatal = std::move(text);
        return out;
    };
    if (bytes.empty()) return fatal("The file is empty.");
    if (bytes.size() > MemoryStore::MAX_FILE_BYTES) {
        return fatal("The file is larger than " +
                     std::to_string(MemoryStore::MAX_FILE_BYTES >> 20) +
                     " MiB, far too large for a list of memories.");
    }
    // NUL is valid UTF-8, so the next check would let it through. This also catches UTF-16 text
    // with ASCII letters, where every second byte of such a letter is NUL.
    if (bytes.find('\0') != std::string_view::npos) {
        return fatal("The file holds NUL bytes: it is not a CSV text file.");
    }
    if (const int line = first_line_not_utf8(bytes)) {
        return fatal("Line " + std::to_string(line) +
                     " is not UTF-8 text; save the file as \"CSV UTF-8\".");
    }
    // Left in place, the mark would stick to the first heading, and a leading "slot" would not be
    // recognised.
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());

    CsvReader reader([&bytes](char* buffer, std::size_t capacity, std::error_code&) {
        // Each call copies the next piece and shortens `bytes` itself, so the view is used up as
        // the reader advances, and 0 is returned once nothing is left.
        const std::size_t n = std::min(capacity, bytes.size());
        std::memcpy(buffer, bytes.data(), n);
        bytes.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    });

    // The reader does not count lines, so each row adds the line ends inside its quoted
    // fields to the one that ends it.
    int line = 1;
    std::optional<Header> header;
    std::vector<CheckedRow> rows;
    for (;;) {
        const CsvReader::Status status = reader.next();
        if (status == CsvReader::Status::End) break;
        if (status == CsvReader::Status::Error) {
            // `line` moves on only after a row has been read, so here it is still the line on
            // which the faulty row starts.
            return fatal(
                "Line " + std::to_string(line) + ": " +
                (reader.failure() == CsvReader::Failure::UnterminatedQuote
                     ? std::string("a quoted field is not closed before the end of the file.")
                     : reader.failure_text() + "."));
        }
        const auto fields = reader.fields();
        const int row_line = line;
        line += 1;
        for (const auto& field : fields) line += line_ends(field);

        if (is_blank_row(fields)) continue;
        // Tested before the row is checked; blank rows and the header do not count towards the
        // limit.
        if (header && rows.size() == MEMORY_CSV_MAX_ROWS) {
            return fatal("The file has more than " + std::to_string(MEMORY_CSV_MAX_ROWS) +
                         " rows below its header; a list of memories has " +
                         std::to_string(MEMORY_SLOT_COUNT) + ".");
        }
        if (!header) {
            std::string fault;
            header = read_header(fields, row_line, fault);
            if (!header) return fatal(fault);
            continue;
        }
        rows.push_back(check_row(*header, fields, row_line));
    }
    if (!header) return fatal("The file has no header row (expected: " + expected_header() + ").");

    refuse_repeated_slots(rows);
    MemoryCsvImport out;
    for (auto& row : rows) {
        if (row.faults.empty()) {
            // The slot is always set here, because check_row adds a fault whenever it leaves the
            // slot empty.
            out.accepted.push_back({*row.slot, row.line, std::move(row.entry)});
        } else {
            out.refused.push_back({row.line, joined(row.faults, "; ", "; ")});
        }
    }
    return out;
}

void apply_memory_rows(MemoryStore& store, std::span<const MemoryCsvRow> rows) {
    // set_entry replaces the whole entry, so extra JSON fields of that slot are lost. It throws on
    // a slot outside 1 to 30, and rows before that one stay applied.
    for (const auto& row : rows) store.set_entry(row.slot, row.entry);
}

MemoryCsvImport read_memories_csv_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        MemoryCsvImport out;
        out.fatal = "The file cannot be opened.";
        return out;
    }
    // One byte more than is taken tells a file that is too large.
    std::string bytes(MemoryStore::MAX_FILE_BYTES + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reaching the end of a file shorter than the buffer sets the fail bit, which is the usual
    // case, so only bad() counts as an error.
    if (in.bad()) {
        MemoryCsvImport out;
        out.fatal = "The file cannot be read.";
        return out;
    }
    // Without the cut, the unused zero bytes of the buffer would be taken for NULs in the file. A
    // file that is too large keeps its extra byte and is refused by the size check.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return read_memories_csv(bytes);
}

}  // namespace tidewell
