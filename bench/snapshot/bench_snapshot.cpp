// How close a fast snapshot in receive comes to the pacing the protocol dictates: 21
// queries, each waiting its 0.06 s reply delay. Runs over a real pseudo-terminal against
// the tidewell-rigsim process, with the link as the application builds it (termios port,
// steady clock). Everything above the reply delays is link overhead: discarding input,
// writing and draining, sleep overshoot, reading and cleaning.
//
// Usage: bench_snapshot [snapshots (default 10)] [path of tidewell-rigsim]
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cat/termios_port.h"
#include "cat/yaesu_cat.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

double seconds_since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// The simulated radio as a child process; its first stdout line is the pty path.
class RigSim {
  public:
    explicit RigSim(const std::string& executable) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<std::string> args = {executable, "--quiet", "--no-jitter"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int rc =
            posix_spawn(&_pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + executable);
        }
        _out = out[0];
        _path = read_line(5000);
        if (_path.empty()) throw std::runtime_error("tidewell-rigsim printed no pty path");
    }

    ~RigSim() {
        if (_out >= 0) ::close(_out);
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
    }

    const std::string& path() const { return _path; }

  private:
    std::string read_line(int timeout_ms) {
        std::string line;
        const auto start = Steady::now();
        while (seconds_since(start) * 1000 < timeout_ms) {
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(_out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return {};
    }

    pid_t _pid = -1;
    int _out = -1;
    std::string _path;
};

// The steady clock, adding up how long its sleeps really took: what the scheduler adds
// to the reply delays, told apart from the link's own work.
class MeasuringClock : public tidewell::Clock {
  public:
    double now() const override { return _inner->now(); }
    void sleep(double seconds) override {
        const auto start = Steady::now();
        _inner->sleep(seconds);
        _slept += seconds_since(start);
    }
    bool sleep_while(double seconds, const std::atomic<bool>& keep_running) override {
        const auto start = Steady::now();
        const bool running = _inner->sleep_while(seconds, keep_running);
        _slept += seconds_since(start);
        return running;
    }
    double take_slept() { return std::exchange(_slept, 0.0); }

  private:
    std::shared_ptr<tidewell::Clock> _inner = tidewell::steady_clock();
    double _slept = 0;
};

struct Stats {
    double mean, min, max;
};

Stats stats_of(const std::vector<double>& values) {
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    return {sum / values.size(), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

struct Run {
    std::vector<double> times;  // successful snapshots only
    std::vector<double> slept;  // time really slept in each, when the clock measures it
    int failed = 0;
};

// On a loaded machine the simulator itself can miss a 60 ms reply delay; such a snapshot
// fails as it would in the application and is left out of the figures.
Run run_snapshots(tidewell::YaesuCAT& cat, int count, MeasuringClock* clock) {
    Run run;
    for (int i = 0; i < count; ++i) {
        if (clock) clock->take_slept();
        const auto start = Steady::now();
        try {
            cat.status_snapshot();
        } catch (const tidewell::Error&) {
            ++run.failed;
            continue;
        }
        run.times.push_back(seconds_since(start));
        if (clock) run.slept.push_back(clock->take_slept());
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int snapshots = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
#ifdef TIDEWELL_RIGSIM_PATH
    const std::string rigsim = argc > 2 ? argv[2] : TIDEWELL_RIGSIM_PATH;
#else
    if (argc <= 2) {
        std::fprintf(stderr, "usage: bench_snapshot [snapshots] <path of tidewell-rigsim>\n");
        return 2;
    }
    const std::string rigsim = argv[2];
#endif
    constexpr int QUERIES = 21;
    constexpr double DELAY_SUM = QUERIES * tidewell::YaesuCAT::DEFAULT_DELAY;

    try {
        RigSim sim(rigsim);
        tidewell::YaesuCAT cat;
        cat.connect(sim.path(), 38400);
        std::atomic<int> exchanges{0};
        cat.set_cat_log_callback([&](const std::string&, const std::string&) { ++exchanges; });

        // Warm-up, which also counts the exchanges of one snapshot.
        tidewell::Snapshot first;
        for (int attempt = 0;; ++attempt) {
            exchanges = 0;
            try {
                first = cat.status_snapshot();
                break;
            } catch (const tidewell::Error&) {
                if (attempt == 4) throw;
            }
        }
        const int per_snapshot = exchanges.load();
        if (first.tx_active) std::fprintf(stderr, "warning: the radio is transmitting\n");

        const Run run = run_snapshots(cat, snapshots, nullptr);

        // Where the overhead goes: one query alone, and the sleep of the reply delay alone.
        std::vector<double> query_times;
        for (int i = 0; i < 40; ++i) {
            const auto start = Steady::now();
            cat.query("SM0");
            query_times.push_back(seconds_since(start));
        }
        std::vector<double> sleep_times;
        for (int i = 0; i < 40; ++i) {
            const auto start = Steady::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(0.06));
            sleep_times.push_back(seconds_since(start));
        }
        cat.disconnect();

        // The same snapshots on a link whose clock reports the time really slept.
        auto measuring = std::make_shared<MeasuringClock>();
        tidewell::YaesuCAT timed(tidewell::open_termios_port, measuring);
        timed.connect(sim.path(), 38400);
        measuring->take_slept();
        const Run timed_run = run_snapshots(timed, snapshots, measuring.get());
        timed.disconnect();
        if (run.times.empty() || timed_run.times.empty()) {
            throw std::runtime_error("every snapshot failed");
        }
        const std::vector<double>& times = run.times;
        const Stats snap = stats_of(times);
        const Stats query = stats_of(query_times);
        const Stats sleep = stats_of(sleep_times);
        std::printf("fast snapshot in receive over a pseudo-terminal (%s)\n", sim.path().c_str());
        std::printf(
            "  snapshots measured        %zu (after one warm-up; %d failed: a reply later "
            "than its delay)\n",
            times.size(), run.failed);
        std::printf("  exchanges per snapshot    %d\n", per_snapshot);
        std::printf("  time per snapshot         mean %.4f s  min %.4f s  max %.4f s\n", snap.mean,
                    snap.min, snap.max);
        std::printf("  sum of reply delays       %d x %.2f s = %.4f s\n", QUERIES,
                    tidewell::YaesuCAT::DEFAULT_DELAY, DELAY_SUM);
        std::printf("  ratio                     mean %.4f  min %.4f  max %.4f  (goal <= 1.05)\n",
                    snap.mean / DELAY_SUM, snap.min / DELAY_SUM, snap.max / DELAY_SUM);
        std::printf("  one query (SM0)           mean %.2f ms  min %.2f ms  max %.2f ms\n",
                    query.mean * 1e3, query.min * 1e3, query.max * 1e3);
        std::printf("  overhead per exchange     mean %.3f ms above the 60 ms delay\n",
                    (snap.mean / per_snapshot - tidewell::YaesuCAT::DEFAULT_DELAY) * 1e3);
        std::printf("  a bare 60 ms sleep        overshoots by mean %.3f ms  max %.3f ms\n",
                    (sleep.mean - 0.06) * 1e3, (sleep.max - 0.06) * 1e3);
        const Stats slept = stats_of(timed_run.slept);
        std::vector<double> link_times;
        for (std::size_t i = 0; i < timed_run.times.size(); ++i) {
            link_times.push_back(timed_run.times[i] - timed_run.slept[i]);
        }
        const Stats link = stats_of(link_times);
        std::printf(
            "  per snapshot, measured:   sleeping %.4f s (%.2f ms over the delays), "
            "link work %.2f ms\n",
            slept.mean, (slept.mean - DELAY_SUM) * 1e3, link.mean * 1e3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_snapshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
