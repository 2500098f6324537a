// The memory file on its own: every way a load can go, and the exact written form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file_fixture.h"
#include "memories/memory_file.h"

namespace tidewell::testing {
namespace {

// Gives each test its own store and a path in the temporary folder. The file doesn't exist until
// write() or the store creates it, which the tests for a missing file rely on. Both helpers work
// in binary mode, so the exact bytes are written and compared.
class MemoryFileTest : public TempFolder {
  protected:
    std::filesystem::path file() const { return dir / "rig_memories.json"; }
    // Replaces any earlier content. The stream closes on return, so the bytes are in the file
    // before the next load.
    void write(const std::string& text) {
        std::ofstream out(file(), std::ios::binary);
        out << text;
    }
    // A file that can't be opened reads as an empty string, so check that it exists first where
    // that difference matters.
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    MemoryStore store;
};

// Loading merges into the defaults: slot 7 gives just a name and a frequency, and its band, mode
// and filter stay 20m, USB and FIL1. The count in the log line covers slots with a name, not all
// slots.
TEST_F(MemoryFileTest, OnlySlotSevenKeepsDefaultsForTheRest) {
    write(R"({"7": {"name": "FT8", "freq": "14.074000"}})");
    const auto lines = store.load(file(), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Memories loaded from: " + file().string() + "  (1 named slots)");
    // The slot number is padded to two places, hence the leading space for 7 but none for 30.
    EXPECT_EQ(store.list_line(7), " 7: 14.074000 20m USB/FIL1 \u2014 FT8");
    EXPECT_EQ(store.list_line(1), " 1: 14.000000 20m USB/FIL1 \u2014 (empty)");
    EXPECT_EQ(store.list_line(30), "30: 14.000000 20m USB/FIL1 \u2014 (empty)");
}

TEST_F(MemoryFileTest, EverySlotFromOneToThirtyLoads) {
    std::string text = "{";
    for (int slot = 1; slot <= 30; ++slot) {
        if (slot > 1) text += ", ";
        text += "\"" + std::to_string(slot) + "\": {\"name\": \"M" + std::to_string(slot) + "\"}";
    }
    write(text + "}");
    const auto lines = store.load(file(), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Memories loaded from: " + file().string() + "  (30 named slots)");
    for (int slot = 1; slot <= 30; ++slot)
        EXPECT_EQ(store.form_entry(slot).name, "M" + std::to_string(slot)) << slot;
}

// A key must be the plain slot number: "07" doesn't reach slot 7, and "0" and "31" are out of
// range. These and the string under "2" are passed over without an error line, leaving one named
// slot.
TEST_F(MemoryFileTest, ForeignKeysAndNonObjectSlotsAreIgnored) {
    write(R"({"31": {"name": "x"}, "07": {"name": "y"}, "2": "a string", "0": {},
             "3": {"name": "Net", "band": "40m", "note": "keep me"}})");
    const auto lines = store.load(file(), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Memories loaded from: " + file().string() + "  (1 named slots)");
    EXPECT_EQ(store.form_entry(2).name, "");
    EXPECT_EQ(store.form_entry(7).name, "");
    EXPECT_EQ(store.form_entry(3).band, "40m");
    // A field this program does not know stays after the five until the slot is replaced.
    EXPECT_EQ(
        store.entry(3).dump(),
        R"({"name":"Net","band":"40m","freq":"14.000000","mode":"USB","filter":"FIL1","note":"keep me"})");
    // set_entry replaces the whole stored object instead of merging into it, so the unknown field
    // goes.
    store.set_entry(3, MemoryEntry{"Net"});
    EXPECT_FALSE(store.entry(3).contains("note"));
}

TEST_F(MemoryFileTest, NoFileAnywhereLogsWhereItWasExpected) {
    const auto lines = store.load(file(), std::nullopt);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "No rig_memories.json found \u2014 starting with empty memories.");
    EXPECT_EQ(lines[1], "Expected at: " + file().string());
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// With no file at the path, the package copy is loaded and the store's own written form is saved
// there, not the package's raw text. From then on the file wins, even when the same package is
// offered.
TEST_F(MemoryFileTest, PackageCopyIsWrittenBesideTheProgramAndThenPreferred) {
    const PackageCopy package{"the package copy", R"({"1": {"name": "Seed"}})"};
    auto lines = store.load(file(), package);
    EXPECT_EQ(lines.at(0), "Memories loaded from: the package copy  (1 named slots)");
    ASSERT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(read(), store.file_text());

    MemoryStore later;
    // Overwrites the copy made by the first load, standing for an operator's own edits.
    write(R"({"1": {"name": "Mine"}})");
    lines = later.load(file(), package);
    EXPECT_EQ(lines.at(0), "Memories loaded from: " + file().string() + "  (1 named slots)");
    EXPECT_EQ(later.form_entry(1).name, "Mine");
}

// Damaged files: the load stops with one error line, keeps what it merged before the
// fault, and never writes a copy.
TEST_F(MemoryFileTest, DamagedFilesReportAndKeepWhatWasMerged) {
    struct Case {
        const char* text;
        const char* error_part;
        const char* slot1_name;  // what slot 1 holds afterwards
    };
    // Deep enough to overflow the stack if it were ever copied or written back.
    const std::string deep = R"({"1": {"name": "Deep", "note": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}}";
    // In the third case slot 1 is merged, slot 2 stops the load because its name is a number, and
    // slot 3 is never reached. The other cases fail before anything is merged. The last one points
    // into deep, which must outlive this array.
    const Case cases[] = {
        {"not json at all", "parse error", ""},
        {"[1, 2, 3]", "not a JSON object", ""},
        {R"({"1": {"name": "Kept"}, "2": {"name": 42}, "3": {"name": "Late"}})",
         "name of slot 2 is not text", "Kept"},
        {"{\"1\": {\"name\": \"\xff\"}}", "parse error", ""},
        {"", "parse error", ""},
        {deep.c_str(), "nested more than 32 levels deep", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new store for each case, so a name kept by one can't show up in the next.
        MemoryStore fresh;
        write(c.text);
        const auto lines = fresh.load(file(), std::nullopt);
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(lines[0].rfind("Memory load error from " + file().string() + ": ", 0), 0u);
        EXPECT_NE(lines[0].find(c.error_part), std::string::npos) << lines[0];
        EXPECT_EQ(fresh.form_entry(1).name, c.slot1_name);
        EXPECT_EQ(fresh.form_entry(3).name, "");
    }

    // A broken package copy is not written beside the program.
    std::filesystem::remove(file());
    MemoryStore fresh;
    fresh.load(file(), PackageCopy{"pkg", "{"});
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// Unlike a name, these fields may hold other JSON types without stopping the load. The list line
// shows null as "-", while the form entry falls back to the default band.
TEST_F(MemoryFileTest, OtherWrongTypesShowInTheirJsonForm) {
    write(R"({"4": {"name": "Odd", "freq": 7.1, "band": null, "mode": ["x"], "filter": true}})");
    const auto lines = store.load(file(), std::nullopt);
    EXPECT_EQ(lines.at(0), "Memories loaded from: " + file().string() + "  (1 named slots)");
    EXPECT_EQ(store.list_line(4), " 4: 7.1 - [\"x\"]/true \u2014 Odd");
    const MemoryEntry form = store.form_entry(4);
    EXPECT_EQ(form.band, "20m");  // null counts as missing
    EXPECT_EQ(form.freq, "7.1");
    store.save(file());  // still writable
    MemoryStore again;
    again.load(file(), std::nullopt);
    // Equal lines after saving and reloading show that the odd values, the null among them, are
    // kept as they were and not turned into defaults.
    EXPECT_EQ(again.list_line(4), store.list_line(4));
}

// Pins the layout: two-space indent, fields in a fixed order, empty slots written out, and no line
// break after the last brace.
TEST_F(MemoryFileTest, WrittenFormIsExact) {
    store.set_entry(2, MemoryEntry{"Caf\u00e9 \u2014 net", "40m", "7.100000", "LSB", "FIL2"});
    store.save(file());
    const std::string text = read();
    const std::string head =
        "{\n  \"1\": {\n    \"name\": \"\",\n    \"band\": \"20m\",\n    \"freq\": \"14.000000\",\n"
        "    \"mode\": \"USB\",\n    \"filter\": \"FIL1\"\n  },\n  \"2\": {\n    \"name\": ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\"name\": \"Caf\\u00e9 \\u2014 net\""), std::string::npos);
    EXPECT_EQ(text.back(), '}');
    EXPECT_LT(text.find("\"29\""), text.find("\"30\""));
    // Slots are written in number order; sorting the keys as text would put "10" before "9".
    EXPECT_LT(text.find("\"9\""), text.find("\"10\""));

    MemoryStore again;
    again.load(file(), std::nullopt);
    EXPECT_EQ(again.form_entry(2).name, "Caf\u00e9 \u2014 net");
    // Loading and writing again gives the same bytes, so repeated saves don't alter the file.
    EXPECT_EQ(again.file_text(), text);
}

}  // namespace
}  // namespace tidewell::testing
