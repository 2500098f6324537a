// The 30 memory slots as a CSV file, for editing in a spreadsheet and reading back.
//
// Written form: a UTF-8 byte-order mark (without it spreadsheets on Windows read the file
// in the local code page and garble non-ASCII names), the header
// slot,name,frequency_hz,mode,band,filter and then every slot from 1 to 30, empty ones
// too, each row ending in CR LF. Frequencies are whole hertz: a number without a decimal
// point reads the same in every locale, where "14.074000" is taken apart by spreadsheets
// that use a decimal comma, and loses its trailing zeros in the others.
//
// Reading is forgiving about the shape of the file and strict about its values:
// - A leading byte-order mark, CR LF, LF or CR line ends, quoted fields and blanks around
//   fields are all accepted. Lines with nothing but blanks and commas are skipped (a
//   spreadsheet writes ",,,,," for a row it has emptied).
// - The first row that is not skipped is the header. Columns are found by name, in any
//   order, ignoring case and blanks; columns of other names are ignored. slot,
//   frequency_hz, mode and filter must be there; name and band may be left out.
// - Every other row stands for one slot and is either taken whole or refused whole, with
//   the line it starts on and every reason found in it. Blanks around a field are dropped
//   (as the memory form drops them around a typed name) and mode, band and filter are
//   matched ignoring case; nothing else is altered to make a row fit. A name with a
//   control character is refused, not cleaned: a line break inside a quoted name is read
//   as such, so the rows after it keep their line numbers, and then refused.
// - A band left out or empty is taken from the frequency (infer_band), which names GEN
//   outside the amateur bands. A band that is given must be a band of the radio, GEN
//   included; it is not checked against the frequency, since the form does not tie the
//   two either.
// - Faults of the whole file (empty, too large, binary, not UTF-8, no usable header, a
//   quote left open, far more rows than slots) give one message and no rows at all:
//   importing the rows before such a fault would leave the operator guessing which slots
//   changed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memories/memory_file.h"

namespace tidewell {

// The longest name a row may carry, in characters: the list shows names in full, and
// anything longer is more likely a pasted paragraph than a label.
inline constexpr std::size_t MEMORY_CSV_MAX_NAME_CHARS = 64;

// More rows than this make the file no list of memories at all (another table picked by
// mistake, say), and reporting each of its rows would bury the log window.
inline constexpr std::size_t MEMORY_CSV_MAX_ROWS = 1000;

struct MemoryCsvExport {
    std::string text;
    // Slots whose frequency text is not a frequency and stands in the file as typed, in
    // ascending order. Reading the file back refuses their rows.
    std::vector<int> frequency_as_typed;
};

MemoryCsvExport memories_csv(const MemoryStore& store);

struct MemoryCsvRow {
    int slot = 0;
    int line = 0;  // where the row starts in the file, the first line being 1
    MemoryEntry entry;
};

struct MemoryCsvRefusal {
    int line = 0;
    std::string reason;  // every fault of the row, joined by "; "
};

struct MemoryCsvImport {
    // Why nothing of the file can be used, in one line; empty when the rows were read.
    std::string fatal;
    // Both in file order. Accepted rows name different slots.
    std::vector<MemoryCsvRow> accepted;
    std::vector<MemoryCsvRefusal> refused;
};

MemoryCsvImport read_memories_csv(std::string_view bytes);
// The same for a file on disk. Never more than one byte past the largest file taken is
// read, so a huge file picked by mistake costs nothing; a file that cannot be read gives
// the reason in `fatal`.
MemoryCsvImport read_memories_csv_file(const std::filesystem::path& file);

// Puts each row's entry into its slot; slots without a row keep what they hold. Whether
// to apply the accepted rows of a file that also had refusals is the caller's choice.
void apply_memory_rows(MemoryStore& store, std::span<const MemoryCsvRow> rows);

}  // namespace tidewell
