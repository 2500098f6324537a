// The process's own memory as the kernel counts it (/proc/self/status) and as malloc
// counts it, sampled over the run, and the judgement whether it still grows once the
// program has warmed up.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tidewell::soak {

struct MemoryReading {
    long rss_kb = 0;   // VmRSS: resident now
    long hwm_kb = 0;   // VmHWM: the highest resident size so far
    long threads = 0;  // threads of the process now
    // Bytes malloc has handed out and not had back, in KB; -1 where unknown. Steady
    // while the resident size creeps means freed memory not returned, not a leak.
    long heap_kb = -1;
};

// Reads /proc/self/status (and malloc's own count); nothing where the system has no such
// file.
std::optional<MemoryReading> read_own_memory();
// The figures out of the text of a status file (heap_kb stays unknown).
std::optional<MemoryReading> parse_status(const std::string& text);

struct MemoryVerdict {
    bool judged = false;  // enough samples after warm-up to say anything
    bool growing = false;
    long at_warmup_kb = 0;  // resident size when warm-up ended
    long at_end_kb = 0;     // resident size at the last sample
    long lowest_kb = 0;     // the range after warm-up
    long highest_kb = 0;
    double trend_kb_per_min = 0;  // least-squares slope after warm-up
    long allowance_kb = 0;        // growth below this counts as steady
    double minutes = 0;           // how long after warm-up was watched
};

class MemoryTrack {
  public:
    // Samples taken at or after `warmup_s` (seconds into the run) are judged.
    explicit MemoryTrack(double warmup_s) : _warmup_s(warmup_s) {}

    void add(double at_s, long rss_kb);
    MemoryVerdict verdict() const;
    double warmup_s() const { return _warmup_s; }

  private:
    struct Sample {
        double at_s;
        long rss_kb;
    };
    double _warmup_s;
    std::vector<Sample> _samples;  // only those after warm-up
};

}  // namespace tidewell::soak
