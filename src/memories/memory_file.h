// The 30 memory slots and their file, rig_memories.json: defaults, merging a file over
// them (keeping fields this program does not know), the exact written form and the list
// lines. No Qt, so every load case can be tested on its own.
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

inline constexpr int MEMORY_SLOT_COUNT = 30;

// The five fields the form edits, in file order.
struct MemoryEntry {
    std::string name;
    std::string band = "20m";
    std::string freq = "14.000000";
    std::string mode = "USB";
    std::string filter = "FIL1";
};

// A copy of the file carried inside the program, with the name it is reported under.
struct PackageCopy {
    std::string source_name;
    std::string text;
};

class MemoryStore {
  public:
    using Json = nlohmann::ordered_json;
    // Larger files are refused rather than read into memory.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 4 * 1024 * 1024;

    MemoryStore();

    // Slots are numbered 1 to 30; other numbers throw std::out_of_range.
    const Json& entry(int slot) const;
    // A field as text: strings as they are, other values in their JSON form, nothing when
    // the field is missing or null.
    std::optional<std::string> field(int slot, const char* key) const;
    // The form's view of a slot, missing fields taking the defaults.
    MemoryEntry form_entry(int slot) const;
    // Replaces the whole entry (extra fields are dropped).
    void set_entry(int slot, const MemoryEntry& entry);
    void reset(int slot) { set_entry(slot, MemoryEntry{}); }

    // " 7: 14.074000 20m USB/FIL1 — FT8"
    std::string list_line(int slot) const;

    // The whole map in the file's form (two-space indent, ASCII with \u escapes, no
    // newline at the end).
    std::string file_text() const;
    // Replaces `file` in one step; throws FileError when it cannot.
    void save(const std::filesystem::path& file) const;

    // Merges `file` (or, when it does not exist, the package copy, which is then written
    // to `file`) over the slots. Returns the lines to log, in order. Never throws for bad
    // content: what was merged before a fault stays, and the fault is reported.
    std::vector<std::string> load(const std::filesystem::path& file,
                                  const std::optional<PackageCopy>& package_copy);

  private:
    static Json to_json(const MemoryEntry& entry);
    static std::size_t index(int slot);
    // Merges the top-level object `root`; throws std::runtime_error on a name that is not
    // text. Returns the number of named slots.
    int merge(const Json& root);

    std::array<Json, MEMORY_SLOT_COUNT> _slots;
};

// The text without blanks at either end (names and frequencies as typed).
std::string trimmed(const std::string& text);

}  // namespace tidewell
