/*
 * Reads this process's memory use from the Linux status file and judges whether it grows over a
 * long watch. read_own_memory has parse_status pick the numbers out of the text and, with glibc,
 * adds the heap in use. MemoryTrack keeps the samples taken once the warm-up is over; verdict
 * compares the two ends of that series and fits a line through it. Samples must be added in time
 * order, since the first and last stand for start and end.
 */
#include "soak/memory_probe.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace tidewell::soak {

namespace {

// Growth below this is allocator noise rather than a leak: freed blocks are not always
// handed back to the system, and caches settle at slightly different sizes.
constexpr long NOISE_KB = 2048;
constexpr double NOISE_SHARE = 0.02;

std::optional<long> field_number(const std::string& text, std::string_view name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match.
        if (line.rfind(name, 0) != 0 || line.size() <= name.size() || line[name.size()] != ':')
            continue;
        const char* p = line.data() + name.size() + 1;
        const char* end = line.data() + line.size();
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        long value = 0;
        const auto [stop, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || stop == p) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<MemoryReading> parse_status(const std::string& text) {
    const auto rss = field_number(text, "VmRSS");
    const auto hwm = field_number(text, "VmHWM");
    // Both sizes are required, while a missing thread count just reads as 0.
    if (!rss || !hwm) return std::nullopt;
    return MemoryReading{*rss, *hwm, field_number(text, "Threads").value_or(0), -1};
}

std::optional<MemoryReading> read_own_memory() {
    std::ifstream file("/proc/self/status");
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    auto reading = parse_status(text.str());
#ifdef __GLIBC__
    if (reading) {
        const struct mallinfo2 info = ::mallinfo2();
        reading->heap_kb = static_cast<long>((info.uordblks + info.hblkhd) / 1024);
    }
#endif
    return reading;
}

void MemoryTrack::add(double at_s, long rss_kb) {
    if (at_s >= _warmup_s) _samples.push_back({at_s, rss_kb});
}

MemoryVerdict MemoryTrack::verdict() const {
    MemoryVerdict v;
    // With fewer than three samples the verdict goes back without being marked as judged.
    if (_samples.size() < 3) return v;
    v.judged = true;
    v.at_warmup_kb = _samples.front().rss_kb;
    v.at_end_kb = _samples.back().rss_kb;
    const auto [low, high] =
        std::minmax_element(_samples.begin(), _samples.end(),
                            [](const Sample& a, const Sample& b) { return a.rss_kb < b.rss_kb; });
    v.lowest_kb = low->rss_kb;
    v.highest_kb = high->rss_kb;
    v.minutes = (_samples.back().at_s - _samples.front().at_s) / 60.0;

    double mean_t = 0, mean_m = 0;
    for (const auto& s : _samples) {
        mean_t += s.at_s;
        mean_m += static_cast<double>(s.rss_kb);
    }
    mean_t /= static_cast<double>(_samples.size());
    mean_m /= static_cast<double>(_samples.size());
    double cov = 0, var = 0;
    for (const auto& s : _samples) {
        cov += (s.at_s - mean_t) * (static_cast<double>(s.rss_kb) - mean_m);
        var += (s.at_s - mean_t) * (s.at_s - mean_t);
    }
    // Least-squares slope per second, times 60; samples of 1000, 1100 and 1200 KB a minute apart
    // give 100. If all times are equal, var is 0 and the trend counts as flat.
    v.trend_kb_per_min = var > 0 ? cov / var * 60.0 : 0.0;

    // The share overtakes the floor above 102400 KB: a start of 50000 KB allows 2048, one of
    // 200000 allows 4000.
    v.allowance_kb =
        std::max(NOISE_KB, static_cast<long>(NOISE_SHARE * static_cast<double>(v.at_warmup_kb)));
    // Growing: the end stands clearly above the start of the watch, and the trend over
    // the whole watch says the same, so one late spike or one early dip does not decide.
    const double trend_growth = v.trend_kb_per_min * v.minutes;
    v.growing = v.at_end_kb - v.at_warmup_kb > v.allowance_kb &&
                trend_growth > static_cast<double>(v.allowance_kb);
    return v;
}

}  // namespace tidewell::soak
