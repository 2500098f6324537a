// Arbitrary bytes as rig_memories.json, beside the program and as the package copy.
// Loading never throws and reports one line; there are always thirty slots, each an object
// that the form and the list can show; the written form loads back to the same slots and
// is written again byte for byte; a package copy is written beside the program exactly
// when it loaded.
//
// The inputs run on a thread with a small stack, so code that recurses once per level of
// nesting fails here on inputs of a few kilobytes, not only on the megabyte files that
// would overflow the program's own stack.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "memories/memory_file.h"

namespace tidewell {
namespace {

using fuzzing::check;
using fuzzing::fail;
using Json = MemoryStore::Json;

constexpr std::size_t kStackBytes = std::size_t{256} << 10;

std::vector<std::string> load_guarded(MemoryStore& store, const std::filesystem::path& file,
                                      const std::optional<PackageCopy>& package_copy) {
    try {
        return store.load(file, package_copy);
    } catch (const std::exception& error) {
        fail(std::string("load threw: ") + error.what());
    } catch (...) {
        fail("load threw");
    }
}

// One line, naming the source; whether the load succeeded.
bool check_report(const std::vector<std::string>& lines, const std::string& source) {
    check(lines.size() == 1, "not one report line");
    const std::string loaded = "Memories loaded from: " + source + "  (";
    if (lines[0].starts_with(loaded)) {
        const std::string count = lines[0].substr(loaded.size());
        check(count.ends_with(" named slots)"), "report line form");
        const int named = std::stoi(count);
        check(named >= 0 && named <= MEMORY_SLOT_COUNT, "named slot count");
        return true;
    }
    check(lines[0].starts_with("Memory load error from " + source + ": "), "report line");
    return false;
}

void check_slots(const MemoryStore& store) {
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) {
        check(store.entry(slot).is_object(), "a slot that is not an object");
        (void)store.form_entry(slot);
        check(!store.list_line(slot).empty(), "empty list line");
    }
    for (const int outside : {0, MEMORY_SLOT_COUNT + 1}) {
        try {
            (void)store.entry(outside);
            fail("a slot outside 1 to 30");
        } catch (const std::out_of_range&) {
        }
    }
}

bool same_slots(const MemoryStore& a, const MemoryStore& b) {
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) {
        if (a.entry(slot) != b.entry(slot)) return false;
    }
    return true;
}

void check_memories(std::string_view input) {
    fuzzing::clear_scratch_folder();
    const auto folder = fuzzing::scratch_folder();
    const Json document = Json::parse(input, nullptr, false);
    const bool is_object = !document.is_discarded() && document.is_object();

    // The file beside the program.
    const auto file = folder / "rig_memories.json";
    fuzzing::write_bytes(file, input);
    MemoryStore store;
    const bool loaded = check_report(load_guarded(store, file, std::nullopt), file.string());
    check(!loaded || is_object, "loaded something that is not a JSON object");
    check(fuzzing::read_bytes(file) == input, "loading changed the file");
    check_slots(store);

    // The written form loads back to the same slots and is written again unchanged.
    const std::string text = store.file_text();
    const auto rewritten = folder / "rewritten.json";
    fuzzing::write_bytes(rewritten, text);
    MemoryStore again;
    check(check_report(load_guarded(again, rewritten, std::nullopt), rewritten.string()),
          "written form does not load");
    check(same_slots(again, store), "written form loads to other slots");
    check(again.file_text() == text, "written form changes when written again");

    // The same bytes as the package copy on a first start.
    const auto fresh = folder / "fresh" / "rig_memories.json";
    std::filesystem::create_directories(fresh.parent_path());
    MemoryStore seeded;
    const bool seeded_ok = check_report(
        load_guarded(seeded, fresh, PackageCopy{"the package copy", std::string(input)}),
        "the package copy");
    check(seeded_ok == loaded, "package copy loads differently");
    check(same_slots(seeded, store), "package copy gives other slots");
    check(std::filesystem::exists(fresh) == loaded, "package copy written or not");
    if (loaded) check(fuzzing::read_bytes(fresh) == text, "seeded file is not the written form");
}

// One worker thread with a small stack runs every input; starting a thread per input would
// cost more than the input itself.
class SmallStackWorker {
  public:
    SmallStackWorker() {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kStackBytes);
        pthread_t thread;
        const int error = pthread_create(&thread, &attributes, &SmallStackWorker::loop, this);
        pthread_attr_destroy(&attributes);
        if (error != 0) fail("cannot start the worker thread");
        pthread_detach(thread);  // runs until the process ends
    }

    void run(std::string_view input) {
        std::unique_lock lock(_mutex);
        _input = input;
        _pending = true;
        _changed.notify_all();
        _changed.wait(lock, [&] { return !_pending; });
    }

  private:
    static void* loop(void* self) {
        auto& worker = *static_cast<SmallStackWorker*>(self);
        std::unique_lock lock(worker._mutex);
        for (;;) {
            worker._changed.wait(lock, [&] { return worker._pending; });
            check_memories(worker._input);
            worker._pending = false;
            worker._changed.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::string_view _input;
    bool _pending = false;
};

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Never destroyed: the detached worker waits on it until the process ends.
    static auto* const worker = new tidewell::SmallStackWorker;
    worker->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
