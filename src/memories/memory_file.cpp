/*
 * Keeps each slot as a JSON object, so fields the form does not know survive loading and saving,
 * and converts slots to a MemoryEntry, a list line or the file's text on request. The constructor
 * fills the slots with defaults, and load lays a file or the package copy over them by way of
 * parse_file_text and merge. Slot numbers start at 1 for callers, and index() checks them and
 * turns them into array positions. Faults in reading, parsing and merging travel as exceptions up
 * to load, which turns them into log lines, whereas a direct call of save passes its exceptions
 * on.
 */
#include "memories/memory_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "files/atomic_file.h"

namespace tidewell {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text of nothing but blanks must be answered here, as npos is no usable start for substr.
    // Only ASCII blanks are dropped, so a no-break space stays.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

namespace {

// Slot keys are exactly "1" to "30": no sign, no leading zero, no blanks.
std::optional<int> slot_of_key(const std::string& key) {
    // Refusing a leading zero keeps "7" and "07" from addressing the same slot. Two digits at most
    // also keep the value small; "31" gets past this line and fails the range check.
    if (key.empty() || key.size() > 2 || key[0] == '0') return std::nullopt;
    int value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > MEMORY_SLOT_COUNT) return std::nullopt;
    return value;
}

// A slot holds a few flat fields. Copying, showing and writing a value recurse once per
// level of nesting, so a damaged file nested deeply enough (a few hundred kilobytes of
// "[") would overflow the stack; such a file is refused like any other bad JSON.
constexpr int kMaxNesting = 32;

MemoryStore::Json parse_file_text(const std::string& text) {
    return MemoryStore::Json::parse(
        text, [](int depth, MemoryStore::Json::parse_event_t, MemoryStore::Json&) {
            // Throwing ends the parse at once. Returning false would only discard the value and
            // let the parser carry on through the nesting.
            if (depth > kMaxNesting) {
                throw std::runtime_error("the file is nested more than " +
                                         std::to_string(kMaxNesting) + " levels deep");
            }
            return true;
        });
}

std::string read_whole_file(const std::filesystem::path& file) {
    std::error_code size_error;
    const auto size = std::filesystem::file_size(file, size_error);
    // When the size cannot be found out, the code goes on to open the file, and a failure there
    // gives the message.
    if (!size_error && size > MemoryStore::MAX_FILE_BYTES) {
        throw std::runtime_error("the file is too large (" + std::to_string(size) + " bytes)");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the file");
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read the file");
    return content.str();
}

}  // namespace

MemoryStore::MemoryStore() {
    // A file that names only some slots or fields therefore leaves usable defaults in the rest.
    for (auto& slot : _slots) slot = to_json(MemoryEntry{});
}

std::size_t MemoryStore::index(int slot) {
    if (slot < 1 || slot > MEMORY_SLOT_COUNT) {
        throw std::out_of_range("no memory slot " + std::to_string(slot));
    }
    return static_cast<std::size_t>(slot - 1);
}

MemoryStore::Json MemoryStore::to_json(const MemoryEntry& entry) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // fields in the file.
    Json json = Json::object();
    json["name"] = entry.name;
    json["band"] = entry.band;
    json["freq"] = entry.freq;
    json["mode"] = entry.mode;
    json["filter"] = entry.filter;
    return json;
}

const MemoryStore::Json& MemoryStore::entry(int slot) const {
    return _slots[index(slot)];
}

std::optional<std::string> MemoryStore::field(int slot, const char* key) const {
    const Json& json = entry(slot);
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    // Strings must be handled before dump, which would put quotes around them. The number 14.074
    // comes out as the text 14.074.
    if (it->is_string()) return it->get<std::string>();
    // Replacement keeps a stray byte of a foreign file from stopping the display.
    return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

MemoryEntry MemoryStore::form_entry(int slot) const {
    // Starts from the defaults and overwrites only fields that have a value. An empty string is a
    // value, so an empty name or band stays empty.
    MemoryEntry out;
    if (auto v = field(slot, "name")) out.name = *v;
    if (auto v = field(slot, "band")) out.band = *v;
    if (auto v = field(slot, "freq")) out.freq = *v;
    if (auto v = field(slot, "mode")) out.mode = *v;
    if (auto v = field(slot, "filter")) out.filter = *v;
    return out;
}

void MemoryStore::set_entry(int slot, const MemoryEntry& entry) {
    _slots[index(slot)] = to_json(entry);
}

std::string MemoryStore::list_line(int slot) const {
    // A missing field shows as "-" here, while form_entry fills in the default, so the list and
    // the form can differ for the same slot.
    const auto shown = [&](const char* key) { return field(slot, key).value_or("-"); };
    std::string name = field(slot, "name").value_or("");
    if (name.empty()) name = "(empty)";
    std::string number = std::to_string(slot);
    if (number.size() < 2) number.insert(0, 1, ' ');
    return number + ": " + shown("freq") + " " + shown("band") + " " + shown("mode") + "/" +
           shown("filter") + " \u2014 " + name;
}

std::string MemoryStore::file_text() const {
    Json root = Json::object();
    // Keys go in by number and keep that order, so "2" comes before "10" in the file.
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) root[std::to_string(slot)] = entry(slot);
    // Fields merged from a foreign file may hold bytes that are not UTF-8; write them
    // replaced rather than fail the save.
    return root.dump(2, ' ', true, Json::error_handler_t::replace);
}

void MemoryStore::save(const std::filesystem::path& file) const {
    replace_file_atomically(file, file_text());
}

int MemoryStore::merge(const Json& root) {
    if (!root.is_object()) throw std::runtime_error("the top level is not a JSON object");
    int named = 0;
    for (const auto& [key, value] : root.items()) {
        const std::optional<int> slot = slot_of_key(key);
        // Keys such as "31" or "07", and values that are not objects, are skipped without a
        // message, and the slots keep what they hold.
        if (!slot || !value.is_object()) continue;
        const auto name = value.find("name");
        // Checked before any field is copied, so the slot at fault stays unchanged while slots
        // merged earlier keep their new values. A null name is refused too; a missing one is fine.
        if (name != value.end() && !name->is_string()) {
            throw std::runtime_error("the name of slot " + key + " is not text");
        }
        Json& target = _slots[index(*slot)];
        // Copies field by field: an entry with only "freq" changes the frequency and leaves the
        // other fields alone.
        for (const auto& [field_key, field_value] : value.items()) target[field_key] = field_value;
        const auto merged_name = target.find("name");
        if (merged_name != target.end() && merged_name->is_string() &&
            !trimmed(merged_name->get<std::string>()).empty()) {
            ++named;
        }
    }
    return named;
}

std::vector<std::string> MemoryStore::load(const std::filesystem::path& file,
                                           const std::optional<PackageCopy>& package_copy) {
    std::vector<std::string> lines;
    std::error_code exists_error;
    // If the check itself fails, exists() returns false and the file is treated as absent.
    const bool beside = std::filesystem::exists(file, exists_error);
    if (!beside && !package_copy) {
        lines.push_back("No rig_memories.json found \u2014 starting with empty memories.");
        lines.push_back("Expected at: " + path_text(file));
        return lines;
    }
    const std::string source = beside ? path_text(file) : package_copy->source_name;
    try {
        std::string text;
        if (beside) {
            text = read_whole_file(file);
        } else if (package_copy->text.size() > MAX_FILE_BYTES) {
            throw std::runtime_error("the file is too large");
        } else {
            text = package_copy->text;
        }
        // Parsing finishes before merging starts, so bad JSON leaves all slots as they were.
        const int named = merge(parse_file_text(text));
        lines.push_back("Memories loaded from: " + source + "  (" + std::to_string(named) +
                        " named slots)");
    } catch (const std::exception& error) {
        lines.push_back("Memory load error from " + source + ": " + error.what());
        // Returning here also keeps a faulty package copy from being written out as the memory
        // file.
        return lines;
    }
    if (!beside) {
        try {
            // Writes the merged slots, defaults included, rather than the package copy's own text.
            save(file);
        } catch (const std::exception&) {
            // Only a convenience: without it the next start reads the package copy again.
        }
    }
    return lines;
}

}  // namespace tidewell
