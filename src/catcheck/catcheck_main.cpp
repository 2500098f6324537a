// tidewell-catcheck: checks a real FTDX-10 against what Tidewell assumes and writes a
// report for the developers. All the logic is in the library; this file only reads the
// command line, turns Ctrl+C, SIGTERM and a closed terminal into a stop request (so the
// radio is put back before the program ends), and writes the report.
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "cat/serial_port.h"
#include "catcheck/catcheck.h"
#include "catcheck/command_line.h"
#include "catcheck/report.h"

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to it");

extern "C" void on_stop_signal(int) {
    g_stop.store(true);
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    char text[64];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : "";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tidewell::catcheck;
    CommandLine line;
    if (const auto error = parse_command_line(std::vector<std::string>(argv + 1, argv + argc), line)) {
        std::fprintf(stderr, "tidewell-catcheck: %s\n(tidewell-catcheck --help tells more)\n",
                     error->c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(USAGE.data(), stdout);
        return 0;
    }

    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A closed terminal must not end the program through its progress lines either.
    ::signal(SIGPIPE, SIG_IGN);

    line.check.started = local_time_now();
    const auto progress = [](std::string_view text) {
        std::fprintf(stderr, "tidewell-catcheck: %.*s\n", static_cast<int>(text.size()), text.data());
    };
    const CheckResult result =
        run_check(line.check, tidewell::open_system_port, *tidewell::steady_clock(), g_stop, progress);
    if (result.ending == Ending::NotOpened) {
        std::fprintf(stderr, "tidewell-catcheck: %s\n", result.reason.c_str());
        return result.exit_status();
    }

    const std::string path = free_report_path(line.report);
    if (const auto error = write_report(path, result.report)) {
        std::fprintf(stderr, "tidewell-catcheck: %s; here it is instead:\n\n", error->c_str());
        std::fputs(result.report.c_str(), stdout);
        return result.exit_status();
    }
    std::printf("The report is in %s — please send it to the Tidewell developers.\n", path.c_str());
    return result.exit_status();
}
