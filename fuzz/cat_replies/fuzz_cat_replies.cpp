// Arbitrary bytes as radio replies. The input is split at line feeds into replies; the
// n-th exchange of each phase gets the n-th reply (cycling, an empty input answering
// nothing at all). Phases: the static parsers on every reply, every getter, split with an
// offset, then a fast and a paced snapshot, each on a fresh link over a fake port and a
// virtual clock, so no phase sleeps for real.
//
// Only tidewell::Error may escape an operation; anything else, or a value outside what
// the operation promises, aborts the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"

namespace tidewell {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_cat_replies: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

struct Replies {
    std::vector<std::string> lines;
    std::size_t next = 0;

    std::string take() {
        if (lines.empty()) return {};
        return lines[next++ % lines.size()];
    }
};

// Answers every write with the next reply; a read hands over what is waiting.
class ReplayPort : public SerialPort {
  public:
    explicit ReplayPort(std::shared_ptr<Replies> replies) : _replies(std::move(replies)) {}
    bool is_open() const override { return _open; }
    void set_rts(bool) override {}
    void discard_input() override { _waiting.clear(); }
    void discard_output() override {}
    void write_and_drain(std::string_view) override { _waiting += _replies->take(); }
    std::string read_available() override {
        std::string out;
        out.swap(_waiting);
        return out;
    }
    void close() noexcept override { _open = false; }

  private:
    std::shared_ptr<Replies> _replies;
    std::string _waiting;
    bool _open = true;
};

// A connected link whose exchanges are answered from `lines`, starting at the first.
std::unique_ptr<YaesuCAT> link_over(const std::vector<std::string>& lines) {
    auto replies = std::make_shared<Replies>();
    replies->lines = lines;
    auto cat = std::make_unique<YaesuCAT>(
        [replies](const std::string&, int) { return std::make_unique<ReplayPort>(replies); },
        std::make_shared<VirtualClock>());
    cat->connect("fuzz", 38400);
    return cat;
}

// Runs one operation; a tidewell::Error is an allowed outcome, anything else is a bug.
void run(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_cat_replies: foreign exception: %s\n", e.what());
        std::abort();
    } catch (...) {
        fail("unknown exception");
    }
}

void check_snapshot(const Snapshot& snap) {
    check(snap.active_vfo == "A" || snap.active_vfo == "B", "active_vfo");
    check(snap.s_meter >= 0 && snap.s_meter <= 255, "s_meter out of range");
    check(snap.preamp >= 0 && snap.preamp <= 9, "preamp out of range");
    for (int meter : {snap.tx_comp, snap.tx_alc, snap.tx_power, snap.tx_swr}) {
        check(meter >= 0 && meter <= 999, "meter out of range");
        check(snap.tx_active || meter == 0, "meter read while receiving");
    }
    check(!snap.mox || snap.tx_active, "mox without tx_active");
}

// Whatever arrives, the reply given to a reader is the command's own line or a start of
// it, never another command's: that is what keeps a value from being read off the wrong
// reply.
void check_scan(const std::string& raw, std::string_view prefix) {
    if (prefix.empty()) prefix = "MD0";
    const ReplyScan scan = scan_reply(raw, prefix);
    for (char c : scan.text) check(static_cast<unsigned char>(c) < 0x80, "high byte in a reply");
    if (scan.status == ReplyScan::Status::Answered) {
        check(scan.text.starts_with(prefix) && scan.text.ends_with(';'), "foreign answer");
    } else if (!scan.text.empty()) {
        check(scan.text.find(';') == std::string::npos, "a whole line kept as a partial");
        check(scan.text.starts_with(prefix) || prefix.starts_with(scan.text), "foreign partial");
    }
}

void fuzz_parsers(const std::vector<std::string>& lines) {
    // One prefix per line: under ASan every thrown error costs a system call, and the
    // mutator reaches each prefix through the line's position just as well.
    constexpr std::string_view prefixes[] = {"FA", "AG0", "SM0", ""};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        run([&] { YaesuCAT::parse_int_suffix(line, prefixes[i % 4]); });
        for (std::string_view prefix : {"TX", "MX"}) {
            const auto state = YaesuCAT::_parse_state_reply(line, prefix);
            check(!state || line.size() >= 3, "state from a short reply");
        }
        if (const auto value = YaesuCAT::_parse_rm_value(line)) {
            check(*value >= 0 && *value <= 999, "meter value out of range");
        }
        check_scan(line, prefixes[(i + 1) % 4]);
    }
}

void fuzz_getters(const std::vector<std::string>& lines) {
    auto cat = link_over(lines);
    YaesuCAT& c = *cat;
    run([&] { c.get_vfo_a(); });
    run([&] { c.get_vfo_b(); });
    run([&] { check(c.get_active_vfo().size() == 1, "active VFO"); });
    run([&] { c.get_mode("A"); });
    run([&] { c.get_mode("B"); });
    run([&] { c.get_split(); });
    run([&] { c.get_volume(); });
    run([&] { c.get_sql(); });
    run([&] { c.get_rf_gain(); });
    run([&] { c.get_power(); });
    run([&] { c.get_mic_gain(); });
    run([&] { c.get_fine_tune(); });
    run([&] {
        const int s = c.get_s_meter();
        check(s >= 0 && s <= 255, "S-meter out of range");
    });
    run([&] { c.get_busy(); });
    run([&] { c.get_mox(); });
    run([&] { c.get_tx(); });
    run([&] { c.get_tx_active(); });
    run([&] { c.get_nb(); });
    run([&] { c.get_dnr(); });
    run([&] { c.get_contour_apf(); });
    run([&] {
        const int p = c.get_preamp();
        check(p >= 0 && p <= 9, "preamp out of range");
    });
    run([&] { c.get_id(); });
    run([&] {
        const TxMeters m = c.get_tx_meters();
        check(m.raw_lines.size() == 4, "meter lines");
    });
    for (std::int64_t offset : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-100'000},
                                std::numeric_limits<std::int64_t>::max()}) {
        run([&] {
            const auto [rx, tx] = c.set_split_with_offset(offset);
            check(tx >= 1'800'000, "transmit frequency below the floor");
            (void)rx;
        });
    }
}

void fuzz_snapshots(const std::vector<std::string>& lines) {
    run([&] {
        const Snapshot snap = link_over(lines)->status_snapshot();
        check_snapshot(snap);
        check(snap.tx_debug_raw.has_value(), "fast snapshot without meter lines");
        check(snap.tx_debug_raw->size() == (snap.tx_active ? 4u : 0u), "meter line count");
    });
    run([&] {
        const Snapshot snap = link_over(lines)->status_snapshot_slow(0.12);
        check_snapshot(snap);
        check(!snap.tx_debug_raw.has_value(), "paced snapshot with meter lines");
    });
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No phase uses more than about sixty replies; more lines would only make every run
    // slower (each rejected reply costs a thrown error).
    constexpr std::size_t max_lines = 64;
    std::vector<std::string> lines;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty() && lines.size() < max_lines) {
        const auto end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    tidewell::fuzz_parsers(lines);
    tidewell::fuzz_getters(lines);
    tidewell::fuzz_snapshots(lines);
    return 0;
}
