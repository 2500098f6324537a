// Arbitrary bytes as a memories CSV file. Reading never throws; a file it gives up on
// gets one line and no rows, and it gives up on everything that is not UTF-8 text. Rows
// come in file order on lines after the header, each refusal says why, and no two
// accepted rows name the same slot. What it accepts is fit to keep: put into the slots,
// written out and read again, every slot comes back exactly.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "memories/memory_csv.h"

namespace tidewell {
namespace {

using fuzzing::check;

bool same_entry(const MemoryEntry& a, const MemoryEntry& b) {
    return a.name == b.name && a.band == b.band && a.freq == b.freq && a.mode == b.mode &&
           a.filter == b.filter;
}

void check_memories_csv(std::string_view input) {
    const MemoryCsvImport imported = read_memories_csv(input);
    if (!imported.fatal.empty()) {
        check(imported.accepted.empty() && imported.refused.empty(), "rows beside a fatal fault");
        check(imported.fatal.find_first_of("\r\n") == std::string::npos, "fatal text of two lines");
        return;
    }
    check(fuzzing::well_formed_utf8(input), "read a file that is not UTF-8");
    check(input.find('\0') == std::string_view::npos, "read a file with NUL bytes");

    // Accepted and refused rows each in file order, never two on one line.
    std::set<int> lines;
    int last = 1;
    for (const auto& row : imported.accepted) {
        check(row.line > last, "accepted rows out of order");
        last = row.line;
        check(lines.insert(row.line).second, "two rows on one line");
    }
    last = 1;
    for (const auto& refusal : imported.refused) {
        check(refusal.line > last, "refused rows out of order");
        last = refusal.line;
        check(lines.insert(refusal.line).second, "two rows on one line");
        check(!refusal.reason.empty(), "a refusal without a reason");
    }

    std::set<int> slots;
    for (const auto& row : imported.accepted) {
        check(row.slot >= 1 && row.slot <= MEMORY_SLOT_COUNT, "slot outside 1 to 30");
        check(slots.insert(row.slot).second, "one slot accepted twice");
    }

    MemoryStore store;
    apply_memory_rows(store, imported.accepted);
    const MemoryCsvExport exported = memories_csv(store);
    check(exported.frequency_as_typed.empty(), "an accepted frequency did not convert");
    const MemoryCsvImport again = read_memories_csv(exported.text);
    check(again.fatal.empty() && again.refused.empty(), "own export not read back whole");
    check(again.accepted.size() == MEMORY_SLOT_COUNT, "own export lost slots");
    for (const auto& row : again.accepted) {
        check(same_entry(row.entry, store.form_entry(row.slot)), "slot changed on the way back");
    }
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tidewell::check_memories_csv(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
