// The memories as CSV: the written form, reading back what a spreadsheet saves, and the
// refusals an operator sees for rows and for whole files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memories/memory_csv.h"

namespace tidewell::testing {
namespace {

using namespace std::string_literals;

// UTF-8 byte order mark. The export begins with it, and the reader takes files both with it and
// without it.
const std::string kBom = "\xEF\xBB\xBF";
// Column order of the written form. It differs from the field order of MemoryEntry, where band
// comes second and frequency third, so the braces in these tests and the CSV rows don't line up.
const std::string kHeader = "slot,name,frequency_hz,mode,band,filter\r\n";

// Repeats a piece of several bytes, such as the two bytes of "é" or a whole row, which the
// count-and-char constructor of std::string cannot do. Zero or fewer times gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Uses EXPECT rather than ASSERT, so one run shows all the fields that differ. Failures point at
// these lines, so callers that loop set a SCOPED_TRACE to tell which entry was being compared.
void expect_same_entry(const MemoryEntry& actual, const MemoryEntry& expected) {
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.band, expected.band);
    EXPECT_EQ(actual.freq, expected.freq);
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.filter, expected.filter);
}

// Round trip through text: fill a store, export it, read the text back and apply the rows to a
// second store. The names are chosen to strain quoting: a comma with inner quotes, text beyond
// ASCII, outer spaces and a lone quote mark.
TEST(MemoryCsvTest, EverySlotComesBackFromItsOwnExport) {
    MemoryStore store;
    store.set_entry(1, {"Net, Sunday \"early\"", "20m", "14.074000", "DATA-U", "FIL1"});
    store.set_entry(2, {"Z\u00fcrich \u2014 \u65e5\u672c", "40m", "7.200000", "LSB", "FIL2"});
    store.set_entry(3, {"  padded  ", "6m", "50.313000", "DATA-FM-N", "FIL3"});
    store.set_entry(17, {"\"", "GEN", "0.137000", "CW-L", "FIL1"});
    store.set_entry(30, {"Top", "GEN", "75.000000", "FM", "FIL2"});

    const MemoryCsvExport exported = memories_csv(store);
    EXPECT_TRUE(exported.frequency_as_typed.empty());
    // The name holds a comma and quotes, so it is wrapped in quotes and its own are doubled. The
    // stored 14.074000 MHz is written in whole hertz, as 14074000.
    EXPECT_TRUE(exported.text.starts_with(kBom + kHeader +
                                          "1,\"Net, Sunday \"\"early\"\"\","
                                          "14074000,DATA-U,20m,FIL1\r\n"));
    // Empty slots are written too, as their defaults.
    EXPECT_NE(exported.text.find("\r\n29,,14000000,USB,20m,FIL1\r\n"), std::string::npos);

    const MemoryCsvImport imported = read_memories_csv(exported.text);
    EXPECT_EQ(imported.fatal, "");
    EXPECT_TRUE(imported.refused.empty());
    // Default slots are accepted as rows too, so the count is the full slot count. This must be an
    // ASSERT because the loop below indexes accepted by slot.
    ASSERT_EQ(imported.accepted.size(), static_cast<std::size_t>(MEMORY_SLOT_COUNT));
    MemoryStore restored;
    // Slot 5 is a default in the exported store. Filling it here proves that an imported default
    // row replaces what was there instead of being skipped as empty.
    restored.set_entry(5, {"Overwritten", "40m", "7.074000", "LSB", "FIL3"});
    apply_memory_rows(restored, imported.accepted);
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(imported.accepted[slot - 1].slot, slot);
        EXPECT_EQ(imported.accepted[slot - 1].line, slot + 1);
        MemoryEntry expected = store.form_entry(slot);
        // The spaces around a name don't survive the round trip: slot 3 goes out as "  padded  "
        // and comes back as "padded".
        expected.name = trimmed(expected.name);  // as the form trims a typed name
        expect_same_entry(restored.form_entry(slot), expected);
    }
}

// An unusable frequency doesn't stop the export. The slot is listed in frequency_as_typed and its
// text is written unchanged, and reading that text back refuses just that row.
TEST(MemoryCsvTest, FrequencyThatIsNoFrequencyIsWrittenAsTypedAndRefusedBack) {
    MemoryStore store;
    store.set_entry(4, {"Typo", "20m", "14.07x", "USB", "FIL1"});
    store.set_entry(9, {"Blank", "20m", "", "USB", "FIL1"});
    // A NUL from a hand-edited memory file must not make the whole file unreadable.
    store.set_entry(12, {"A\0B"s, "20m", "14.000000", "USB", "FIL1"});

    const MemoryCsvExport exported = memories_csv(store);
    // Holds slot numbers, not line numbers. Slot 12 is absent because its odd name has no bearing
    // on its frequency.
    EXPECT_EQ(exported.frequency_as_typed, (std::vector<int>{4, 9}));
    EXPECT_NE(exported.text.find("\r\n4,Typo,14.07x,USB,20m,FIL1\r\n"), std::string::npos);

    const MemoryCsvImport imported = read_memories_csv(exported.text);
    ASSERT_EQ(imported.fatal, "");
    ASSERT_EQ(imported.refused.size(), 2u);
    EXPECT_EQ(imported.refused[0].line, 5);
    EXPECT_NE(imported.refused[0].reason.find("'14.07x' is not a whole number of hertz"),
              std::string::npos);
    EXPECT_EQ(imported.refused[1].line, 10);
    EXPECT_EQ(imported.refused[1].reason, "frequency_hz is empty");
    EXPECT_EQ(imported.accepted.size(), 28u);
    // With slots 4 and 9 refused, the accepted slots run 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, so index
    // 9 is slot 12.
    EXPECT_EQ(imported.accepted[9].slot, 12);
    EXPECT_EQ(imported.accepted[9].entry.name, "A\uFFFDB");
}

// What a spreadsheet makes of the file after editing: columns moved and renamed in
// another case, one added, the band column gone, blanks and emptied rows, a note running
// over two lines.
TEST(MemoryCsvTest, SpreadsheetShapedFileIsReadByColumnName) {
    const std::string file = kBom +
                             " filter , Mode,FREQUENCY_HZ,Slot,notes,name\r\n"
                             "FIL2,data-u,14074000,7,\"two\r\nlines\",\"FT8, 20m\"\r\n"
                             "\r\n"
                             ",,,,,\r\n"
                             " fil3 , usb , 7200000 , 2 ,,\"  Net \"\"A\"\"  \"\r\n"
                             "FIL1,AM,137000,30,,\r\n";
    const MemoryCsvImport imported = read_memories_csv(file);
    ASSERT_EQ(imported.fatal, "");
    EXPECT_TRUE(imported.refused.empty());
    ASSERT_EQ(imported.accepted.size(), 3u);

    // Rows keep the file's order, not slot order. With no band column the band follows from the
    // frequency: 7200000 gives 40m, and 137000, outside the named bands, gives GEN. Mode and
    // filter come back in upper case, and names are trimmed even inside quotes.
    const MemoryCsvRow expected[] = {
        {7, 2, {"FT8, 20m", "20m", "14.074000", "DATA-U", "FIL2"}},
        {2, 6, {"Net \"A\"", "40m", "7.200000", "USB", "FIL3"}},
        {30, 7, {"", "GEN", "0.137000", "AM", "FIL1"}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imported.accepted[i].slot, expected[i].slot);
        EXPECT_EQ(imported.accepted[i].line, expected[i].line);
        expect_same_entry(imported.accepted[i].entry, expected[i].entry);
    }

    MemoryStore store;
    // Slot 8 has no row in the file, so applying the import must leave it alone.
    store.set_entry(8, {"Untouched", "40m", "7.074000", "LSB", "FIL3"});
    apply_memory_rows(store, imported.accepted);
    expect_same_entry(store.form_entry(7), expected[0].entry);
    expect_same_entry(store.form_entry(8), {"Untouched", "40m", "7.074000", "LSB", "FIL3"});
    expect_same_entry(store.form_entry(1), MemoryEntry{});
}

TEST(MemoryCsvTest, RowsAreRefusedWithTheirLineAndReason) {
    const std::string lines[] = {
        "slot,name,frequency_hz,mode,band,filter",                // 1
        "0,,14074000,USB,20m,FIL1",                               // 2
        "5,,14074000,USB,20m,FIL1",                               // 3
        "31,,14074000,USB,20m,FIL1",                              // 4
        "5,,14074000,USB,20m,FIL1",                               // 5
        "x,,14074000,USB,20m,FIL1",                               // 6
        "6,,29999,USB,,FIL1",                                     // 7
        "7,,75000001,USB,,FIL1",                                  // 8
        "8,,14.074,USB,20m,FIL1",                                 // 9
        "9,,abc,USB,20m,FIL1",                                    // 10
        "10,,14074000,SSB,20m,FIL1",                              // 11
        "11,,14074000,USB,20m,FIL4",                              // 12
        "12,,14074000,USB,11m,FIL1",                              // 13
        "13,\"tab\there\",14074000,USB,20m,FIL1",                 // 14
        "14," + std::string(65, 'n') + ",14074000,USB,20m,FIL1",  // 15
        "15,\"two\nlines\",14074000,USB,20m,FIL1",                // 16 and 17
        "16," + repeated("\u00e9", 64) + ",30000,LSB,,FIL1",      // 18
        "17,,75000000,USB,,FIL1",                                 // 19
    };
    std::string file;
    for (const auto& line : lines) file += line + "\r\n";
    const struct {
        int line;
        const char* reason_has;
    } refusals[] = {
        {2, "slot '0' is not a whole number from 1 to 30"},
        {3, "slot 5 is also on line 5"},
        {4, "slot '31' is not a whole number from 1 to 30"},
        {5, "slot 5 is also on line 3"},
        {6, "slot 'x' is not a whole number"},
        {7, "frequency_hz 29999 is outside the radio's range 30000 to 75000000"},
        {8, "frequency_hz 75000001 is outside"},
        {9, "frequency_hz '14.074' is not a whole number of hertz"},
        {10, "frequency_hz 'abc' is not a whole number"},
        {11, "mode 'SSB' is not a mode of the radio"},
        {12, "filter 'FIL4' is not FIL1, FIL2 or FIL3"},
        {13, "band '11m' is not a band of the radio"},
        {14, "name holds a control character"},
        {15, "name is 65 characters long, more than 64"},
        {16, "name holds a control character"},
    };

    const MemoryCsvImport imported = read_memories_csv(file);
    ASSERT_EQ(imported.fatal, "");
    ASSERT_EQ(imported.refused.size(), std::size(refusals));
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        SCOPED_TRACE(refusals[i].reason_has);
        EXPECT_EQ(imported.refused[i].line, refusals[i].line);
        // Some expected texts are only the start of the reason, so this looks for a part and
        // prints the real reason on failure.
        EXPECT_NE(imported.refused[i].reason.find(refusals[i].reason_has), std::string::npos)
            << imported.refused[i].reason;
    }
    // The edges of each range are still allowed.
    ASSERT_EQ(imported.accepted.size(), 2u);
    // This row's name is 64 "é", which is 128 bytes, so the limit of 64 counts characters rather
    // than bytes.
    EXPECT_EQ(imported.accepted[0].line, 18);
    EXPECT_EQ(imported.accepted[0].entry.freq, "0.030000");
    EXPECT_EQ(imported.accepted[0].entry.band, "GEN");
    EXPECT_EQ(imported.accepted[1].line, 19);
    EXPECT_EQ(imported.accepted[1].entry.freq, "75.000000");
}

// Checking doesn't stop at the first fault: the reasons are joined with "; " in the order
// frequency, mode, filter. The empty name and band add nothing, and the mode is quoted as typed,
// not in upper case.
TEST(MemoryCsvTest, RowWithSeveralFaultsNamesThemAll) {
    const MemoryCsvImport imported = read_memories_csv(kHeader + "3,,,usb-x,,\r\n");
    ASSERT_EQ(imported.refused.size(), 1u);
    EXPECT_EQ(imported.refused[0].reason,
              "frequency_hz is empty; mode 'usb-x' is not a mode of the radio; filter is empty");
}

// A fatal fault must leave both row lists empty, so a caller can't apply half a file.
TEST(MemoryCsvTest, WholeFileFaultsGiveOneLineAndNoRows) {
    const std::string row = "1,FT8,14074000,USB,20m,FIL1\r\n";
    // Fills a valid file with line feeds up to an exact size; blank lines are skipped, so the
    // padding adds no rows. The size must not be below that of the header and row, or the unsigned
    // subtraction wraps round.
    const auto padded_to = [&](std::size_t size) {
        std::string text = kHeader + row;
        return text + std::string(size - text.size(), '\n');
    };
    const struct {
        std::string bytes;
        const char* fatal_has;
    } cases[] = {
        {"", "The file is empty."},
        {padded_to(MemoryStore::MAX_FILE_BYTES + 1), "larger than 4 MiB"},
        {kHeader + "1,FT8\0\0\0\x01,14074000,USB,20m,FIL1\r\n"s, "NUL bytes"},
        {"slot,name,frequency_hz,mode,band,filter\r\n1,ok,14074000,USB,20m,FIL1\r"
         "2,Z\xfcrich,7074000,USB,40m,FIL1\n",
         "Line 3 is not UTF-8 text"},
        {kBom + "\r\n\r\n", "no header row"},
        {row + row, "Line 1 is not the header row: it lacks slot, frequency_hz, mode and filter"},
        {"slot,name,frequency_hz,band,filter\r\n" + row, "it lacks mode"},
        {"slot,frequency_hz,mode,filter,SLOT\r\n", "names the column slot twice"},
        {kHeader + "1,\"open,14074000,USB,20m,FIL1\r\n", "Line 2: a quoted field is not closed"},
        {kHeader + repeated(row, 1001), "more than 1000 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fatal_has);
        const MemoryCsvImport imported = read_memories_csv(c.bytes);
        EXPECT_NE(imported.fatal.find(c.fatal_has), std::string::npos) << imported.fatal;
        EXPECT_EQ(imported.fatal.find('\n'), std::string::npos);
        EXPECT_TRUE(imported.accepted.empty());
        EXPECT_TRUE(imported.refused.empty());
    }
    // The limit is inclusive: exactly MAX_FILE_BYTES is read, and one byte more is refused above.
    EXPECT_EQ(read_memories_csv(padded_to(MemoryStore::MAX_FILE_BYTES)).fatal, "");
}

}  // namespace
}  // namespace tidewell::testing
