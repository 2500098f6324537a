/*
 * Judges the figures of a finished run and prints them as a plain text report. The figures come in
 * already collected; nothing here measures or changes them. The failure list alone decides between
 * PASS and FAIL, while the memory verdict is printed beside it and has no part in that result.
 * Number formatting is state kept in the output stream, so a section that needs another precision
 * sets it and then puts back one decimal for the next.
 */
#include "soak/soak_report.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace tidewell::soak {

namespace {

// Formats in a stream of its own, so the result has one decimal whatever precision the report has
// set: 1536 KB gives "1.5 MB".
std::string mb(long kb) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << static_cast<double>(kb) / 1024.0 << " MB";
    return out.str();
}

// The sign is written apart from the size, so growth carries a plus: 2048 gives "+2.0 MB" and -512
// gives "-0.5 MB".
std::string signed_mb(long kb) {
    return (kb >= 0 ? "+" : "-") + mb(kb >= 0 ? kb : -kb);
}

// Takes a copy because it sorts, which leaves the caller's order alone. The list must not be
// empty, since the even branch would then index before its start. For 4, 1, 3, 2 it averages 2 and
// 3 to 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

// Gathers the reasons side by side instead of stopping at the first, so one run can show several.
// Memory growth is not among them.
std::vector<std::string> SoakFigures::failures() const {
    // A stream with default formatting writes a limit of 5 as "5", where std::to_string would give
    // "5.000000".
    std::ostringstream limit;
    limit << stall_limit_s;
    std::vector<std::string> out;
    if (simulator_died) out.push_back("the simulated radio ended during the run");
    if (never_connected) out.push_back("the window never connected to the simulated radio");
    // Without a connection there can be no polls, so this reason and the one about polling at the
    // end are held back when the run never connected; one cause then gives one line.
    if (!never_connected && polls == 0) out.push_back("no poll was seen");
    if (ui_stalls > 0)
        out.push_back("the UI thread stalled longer than " + limit.str() + " s (" +
                      std::to_string(ui_stalls) + " times)");
    // The limit is in seconds and the closing time in milliseconds: with a limit of 5, closing
    // fails above 5000 ms.
    if (close_ms > stall_limit_s * 1000) out.push_back("closing the window stalled");
    for (const auto& fault : not_recovered)
        out.push_back("polling did not resume after the radio returned from: " + fault);
    if (!never_connected && !in_service_at_end) out.push_back("not polling at the end");
    if (dialogs > 0) out.push_back("an automatic path showed a dialog: " + first_dialog);
    return out;
}

// Leaves the caller's stream in fixed notation with one decimal; the earlier format is not
// restored.
void print_report(std::ostream& out, const SoakFigures& f) {
    out << std::fixed << std::setprecision(1);
    out << "\n== Tidewell soak report ==\n";
    out << "run: " << f.seconds << " s of faults, seed " << f.seed << ", a fault every ~"
        << f.fault_interval_s << " s" << (f.realistic ? ", radio with the real FTDX-10's habits" : "")
        << "\n";
    out << "faults put on: " << f.fault_count;
    if (!f.faults.empty()) {
        out << " (";
        bool first = true;
        // The map is ordered by its keys, so the names come out sorted and reports of different
        // runs line up.
        for (const auto& [name, count] : f.faults) {
            out << (first ? "" : ", ") << name << " " << count;
            first = false;
        }
        out << ")";
    }
    out << "\n";
    out << "polls done: " << f.polls << " snapshots, " << f.sm_reads << " S-meter readings, "
        << f.commands << " CAT commands sent\n";
    out << "link rode through: " << f.link.retries << " reads tried again, " << f.link.refused
        << " \"?;\" answers, " << f.link.unanswered << " replies missing, " << f.link.late
        << " late replies awaited, " << f.link.foreign_lines << " stray lines set aside, "
        << f.link.refused_sets << " settings refused (of " << f.link.exchanges
        << " exchanges)\n";
    out << "losses: " << f.failed_polls << " failed polls, " << f.disconnects << " disconnects"
        << " (" << f.line_errors << " line errors seen by the port)\n";
    // The first connection is not a reconnect, so 4 connections count as 3. The floor at 0 covers
    // a run that never connected, which would otherwise print -1.
    out << "reconnects: " << std::max(0, f.connects - 1) << " (" << f.failed_attempts
        << " failed attempts while the port was gone; " << f.port_opens << " port openings)\n";
    // Not a failure by itself: a machine under heavy load can make one reply miss its
    // read, and the window then does exactly what a loss asks for.
    out << "losses with no fault on the radio: " << f.unprovoked_losses << "\n";
    out << "faults that cost the link: " << f.recovery_s.size()
        << ", rode through: " << f.rode_through
        << ", polling never resumed: " << f.not_recovered.size() << "\n";
    // Both the maximum and the median need at least one value, so an empty list has to be caught
    // here.
    if (f.recovery_s.empty()) {
        out << "time to reconnect: none measured\n";
    } else {
        out << std::setprecision(2) << "time to reconnect after the radio returned: max "
            << *std::max_element(f.recovery_s.begin(), f.recovery_s.end()) << " s, median "
            << median(f.recovery_s) << " s (limit " << std::setprecision(0) << f.recovery_limit_s
            << " s)\n"
            << std::setprecision(1);
    }
    out << std::setprecision(2) << "UI thread: longest stall " << f.longest_ui_gap_s
        << " s, stalls over " << f.stall_limit_s << " s: " << f.ui_stalls << "\n"
        << std::setprecision(1);
    out << "dialogs shown: " << f.dialogs << "\n";
    out << "memory: peak RSS (VmHWM) " << mb(f.peak_hwm_kb) << ", final RSS (VmRSS) "
        << mb(f.final_rss_kb) << ", RSS once connected " << mb(f.rss_connected_kb) << "\n";
    const MemoryVerdict& m = f.memory;
    if (m.judged) {
        // The precision of 0 affects only the warm-up time; the sizes come from mb() as finished
        // text. One decimal is set again before the trend.
        out << "memory after warm-up (" << std::setprecision(0) << f.warmup_s
            << " s): " << mb(m.at_warmup_kb) << " then " << mb(m.at_end_kb) << " at the end ("
            << signed_mb(m.at_end_kb - m.at_warmup_kb) << "), range " << mb(m.lowest_kb) << " to "
            << mb(m.highest_kb) << ", trend " << std::setprecision(1) << m.trend_kb_per_min
            << " KB/min over " << m.minutes << " min\n";
    }
    // Judged on its own samples, so this line can be missing while the resident size above is
    // shown, or the other way round.
    if (f.heap.judged) {
        const MemoryVerdict& h = f.heap;
        out << "heap in use (malloc): " << mb(h.at_warmup_kb) << " after warm-up then "
            << mb(h.at_end_kb) << " at the end (" << signed_mb(h.at_end_kb - h.at_warmup_kb)
            << "), trend " << h.trend_kb_per_min << " KB/min\n";
    }
    out << "threads: " << f.threads_at_warmup << " after warm-up, " << f.threads_at_end
        << " at the end\n";
    out << "log area: " << f.log_lines_shown << " lines at the end, ";
    if (f.clear_log_s > 0) {
        out << "cleared " << f.log_clears << " times (every " << std::setprecision(0)
            << f.clear_log_s << " s)" << std::setprecision(1);
    } else {
        out << "never cleared (it keeps every line by design)";
    }
    out << "; log file " << f.log_file_bytes << " bytes\n";
    out << "window closed in " << std::setprecision(0) << f.close_ms << " ms\n"
        << std::setprecision(1);

    // The order matters: without enough samples `growing` is merely its default false, and testing
    // it first would report memory as steady when nothing was judged.
    if (!m.judged) {
        out << "VERDICT memory: not judged (too few samples after warm-up)\n";
    } else if (m.growing) {
        out << "VERDICT memory: GROWING after warm-up (" << signed_mb(m.at_end_kb - m.at_warmup_kb)
            << ", trend " << m.trend_kb_per_min << " KB/min; more than the " << mb(m.allowance_kb)
            << " allowed for allocator noise)\n";
    } else {
        out << "VERDICT memory: steady after warm-up (" << signed_mb(m.at_end_kb - m.at_warmup_kb)
            << ", trend " << m.trend_kb_per_min << " KB/min; within " << mb(m.allowance_kb)
            << " of allocator noise)\n";
    }
    const auto failed = f.failures();
    if (failed.empty()) {
        out << "RESULT: PASS\n";
    } else {
        for (const auto& why : failed) out << "FAILED: " << why << "\n";
        out << "RESULT: FAIL\n";
    }
    // Pushes the whole report out now, so it does not wait in a buffer while the program shuts
    // down.
    out.flush();
}

}  // namespace tidewell::soak
