// What a soak run measured, and how it is printed and judged.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cat/yaesu_cat.h"
#include "soak/memory_probe.h"

namespace tidewell::soak {

struct SoakFigures {
    double seconds = 0;  // how long faults were put on the radio
    std::uint64_t seed = 0;
    double fault_interval_s = 0;

    std::map<std::string, int> faults;  // by name
    int fault_count = 0;

    // Polling and the line.
    std::uint64_t polls = 0;     // snapshots the station read
    std::uint64_t sm_reads = 0;  // S-meter readings
    std::uint64_t commands = 0;  // CAT commands written
    std::uint64_t line_errors = 0;
    // What the link rode through without losing the radio.
    YaesuCAT::Stats link;
    bool realistic = false;  // the radio had the real FTDX-10's habits
    std::uint64_t port_opens = 0;
    std::uint64_t open_failures = 0;

    // Losses and reconnects, from the window's own log lines.
    int failed_polls = 0;       // "Polling stopped: …"
    int disconnects = 0;        // "Connection lost …"
    int connects = 0;           // "Connected to …"
    int failed_attempts = 0;    // "Auto-connect failed …"
    int unprovoked_losses = 0;  // losses before any fault was put on
    // Per fault that cost the link: seconds from the radio's return to polling again.
    std::vector<double> recovery_s;
    int rode_through = 0;                    // faults that never cost the link
    std::vector<std::string> not_recovered;  // faults after which polling did not resume
    bool never_connected = false;
    bool in_service_at_end = false;

    // The UI thread.
    double longest_ui_gap_s = 0;
    int ui_stalls = 0;
    double stall_limit_s = 0;
    double recovery_limit_s = 0;
    int dialogs = 0;
    std::string first_dialog;

    // Memory.
    double warmup_s = 0;
    long rss_connected_kb = 0;  // resident size once first connected
    long peak_hwm_kb = 0;
    long final_rss_kb = 0;
    MemoryVerdict memory;  // resident size
    MemoryVerdict heap;    // malloc's count of what is handed out
    long threads_at_warmup = 0;
    long threads_at_end = 0;
    int log_lines_shown = 0;  // lines in the log area at the end
    int log_clears = 0;
    double clear_log_s = 0;
    long long log_file_bytes = 0;

    bool simulator_died = false;
    double close_ms = 0;

    // Why the run failed; empty when it passed.
    std::vector<std::string> failures() const;
};

void print_report(std::ostream& out, const SoakFigures& f);

}  // namespace tidewell::soak
