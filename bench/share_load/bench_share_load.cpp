// Prints what sharing the radio costs, with the window live on the simulated radio:
//   - the answer latency of rigctld reads while 8 clients poll "v s f m t" once a second
//     (as WSJT-X does) and 2 clients poll it ten times a second;
//   - the panel's own S-meter reads per second and snapshot cycle, without clients and
//     with them (the goal: within 5 %);
//   - the radio's command rate without and with them (reads are answered from what the
//     window last read, so they add none);
//   - the clients' error answers per minute once the radio has the real FTDX-10's habits
//     (the odd "?;" or late reply, refused levels, a slow band recall): the goal is none,
//     since a client should see an error only while the link is really down.
// A bare loopback echo measured in the same run is the latency baseline. Figures and
// ratios only; nothing here fails.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/style.h"
#include "app/tidewell_app.h"
#include "sim/sim_habits.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"

using namespace tidewell;

namespace {

constexpr int kMeasureMs = 10'000;
constexpr int kRealisticMs = 60'000;
constexpr int kSlowClients = 8;  // once a second
constexpr int kFastClients = 2;  // ten times a second

class SilentDialogs : public Dialogs {
  public:
    void warning(const std::string&, const std::string&) override {}
    void error(const std::string&, const std::string&) override {}
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

void pump_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What reached the radio during one stretch of time.
struct RadioLoad {
    double seconds = 0.0;
    long s_meter_reads = 0;  // "SM0;"
    long snapshots = 0;      // each snapshot reads the VFO A frequency once
    long commands = 0;

    double per_second(long count) const { return count / seconds; }
    double snapshot_cycle_ms() const { return snapshots ? 1000.0 * seconds / snapshots : 0.0; }
};

// Counts the radio's commands while the window runs for `ms`. The radio keeps only its
// latest commands, so they are collected often.
RadioLoad measure_radio(SimRadio& radio, int ms) {
    RadioLoad load;
    radio.clear_received();
    QElapsedTimer timer;
    timer.start();
    const auto collect = [&] {
        for (const std::string& command : radio.received()) {
            ++load.commands;
            if (command == "SM0;") ++load.s_meter_reads;
            if (command == "FA;") ++load.snapshots;
        }
        radio.clear_received();
    };
    while (timer.elapsed() < ms) {
        pump_for(100);
        collect();
    }
    load.seconds = timer.elapsed() / 1000.0;
    return load;
}

// A rigctld client on a blocking socket, timing each answer.
class PollingClient {
  public:
    explicit PollingClient(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _ok = ::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~PollingClient() { ::close(_fd); }

    static constexpr double kConnectionFailed = -1.0;
    static constexpr double kErrorAnswer = -2.0;

    // Sends one command and waits for its `lines` answer lines; the time taken in ms,
    // kErrorAnswer for an error report ("RPRT -n", which ends the answer), or
    // kConnectionFailed.
    double ask(const std::string& command, int lines) {
        const auto start = std::chrono::steady_clock::now();
        const std::string line = command + "\n";
        if (!_ok || ::send(_fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) return kConnectionFailed;
        int seen = 0;
        std::string answer;
        char buf[512];
        while (seen < lines) {
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                _ok = false;
                return kConnectionFailed;
            }
            answer.append(buf, static_cast<std::size_t>(n));
            seen += static_cast<int>(std::count(buf, buf + n, '\n'));
            if (answer.starts_with("RPRT -") && answer.find('\n') != std::string::npos) {
                return kErrorAnswer;
            }
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

  private:
    int _fd = -1;
    bool _ok = false;
};

// WSJT-X's poll: VFO, split, frequency, mode (two lines: mode and passband), PTT.
const std::pair<const char*, int> kPoll[] = {{"v", 1}, {"s", 2}, {"f", 1}, {"m", 2}, {"t", 1}};

struct Latencies {
    std::mutex mutex;
    std::vector<double> ms;
    long failures = 0;      // polls cut short by a lost connection
    long error_answers = 0;  // "RPRT -n" answers
};

// Polls until `running` clears, into the phase's figures (`phases[phase]`).
void run_client(int port, int interval_ms, const std::atomic<bool>& running,
                const std::atomic<int>& phase, std::vector<Latencies>& phases) {
    PollingClient client(port);
    auto next = std::chrono::steady_clock::now();
    while (running) {
        Latencies& out = phases[static_cast<std::size_t>(phase.load())];
        for (const auto& [command, lines] : kPoll) {
            const double ms = client.ask(command, lines);
            std::lock_guard<std::mutex> guard(out.mutex);
            if (ms == PollingClient::kErrorAnswer) {
                ++out.error_answers;
                continue;
            }
            if (ms < 0) {
                ++out.failures;
                break;
            }
            out.ms.push_back(ms);
        }
        next += std::chrono::milliseconds(interval_ms);
        std::this_thread::sleep_until(next);
    }
}

// The floor this machine puts under any answer: a bare echo over loopback, one line at a
// time, on its own thread. Returns the round trips in ms.
std::vector<double> loopback_echo_round_trips(int count) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    ::listen(listener, 1);
    std::thread echo([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buf[512];
        ssize_t n = 0;
        while ((n = ::recv(peer, buf, sizeof buf, 0)) > 0) ::send(peer, buf, n, MSG_NOSIGNAL);
        ::close(peer);
    });
    std::vector<double> trips;
    {
        PollingClient client(ntohs(a.sin_port));
        for (int i = 0; i < count; ++i) trips.push_back(client.ask("f", 1));
    }
    echo.join();
    ::close(listener);
    return trips;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    apply_tidewell_style(app);

    QTemporaryDir dir;
    const int port = free_port();
    {
        // The rigctld server starts with the window, as an operator would have it.
        QFile settings(dir.filePath("Tidewell_Settings.json"));
        settings.open(QIODevice::WriteOnly);
        settings.write(("{\"share_rigctld_enabled\": true, \"share_rigctld_port\": " +
                        std::to_string(port) + "}")
                           .c_str());
    }
    auto radio = std::make_shared<SimRadio>();
    AppEnvironment env = AppEnvironment::real(dir.path());
    env.port_opener = sim_port_opener(radio, steady_clock());
    env.dialogs = std::make_shared<SilentDialogs>();
    env.list_ports = [] { return std::vector<SerialPortEntry>{port_named("/dev/ttySIM0")}; };

    auto* window = new TidewellApp(std::move(env));
    window->show();
    QElapsedTimer waiting;
    waiting.start();
    while (window->vars().selected_freq_var.get() == "-" && waiting.elapsed() < 20'000) pump_for(50);
    if (window->vars().selected_freq_var.get() == "-") {
        std::printf("the window never read the simulated radio\n");
        return 1;
    }
    pump_for(2000);  // the start-up readouts are over

    const RadioLoad alone = measure_radio(*radio, kMeasureMs);

    std::atomic<bool> running{true};
    std::atomic<int> phase{0};  // 0: the plain radio, 1: the realistic one
    std::vector<Latencies> phases(2);
    std::vector<std::thread> clients;
    for (int i = 0; i < kSlowClients; ++i) {
        clients.emplace_back(run_client, port, 1000, std::cref(running), std::cref(phase),
                             std::ref(phases));
    }
    for (int i = 0; i < kFastClients; ++i) {
        clients.emplace_back(run_client, port, 100, std::cref(running), std::cref(phase),
                             std::ref(phases));
    }
    pump_for(1000);  // every client connected and polling
    const RadioLoad shared = measure_radio(*radio, kMeasureMs);

    // The real radio's habits, with the clients still polling.
    Habits habits = Habits::realistic();
    habits.seed = 11;
    radio->set_habits(habits);
    phase = 1;
    const RadioLoad realistic = measure_radio(*radio, kRealisticMs);
    const YaesuCAT::Stats link = window->cat().stats();
    running = false;
    // The clients' last answers need the window's event loop no more: the server has its
    // own thread. Join, then close the window.
    for (auto& client : clients) client.join();
    window->close();
    pump_for(200);
    delete window;

    const std::vector<double> echo = loopback_echo_round_trips(2000);
    const double echo_median = percentile(echo, 0.5);
    const double echo_p99 = percentile(echo, 0.99);
    std::printf("loopback echo baseline: median %.3f ms, p99 %.3f ms\n", echo_median, echo_p99);
    std::printf("rigctld clients: %d polling \"v s f m t\" once a second, %d ten times a second\n",
                kSlowClients, kFastClients);
    const Latencies& latencies = phases[0];
    std::printf("  answers: %zu in %.1f s, %ld failed polls, %ld error answers\n",
                latencies.ms.size(), shared.seconds + 1.0, latencies.failures,
                latencies.error_answers);
    std::printf("  answer latency: median %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 < 2 ms)\n",
                percentile(latencies.ms, 0.5), percentile(latencies.ms, 0.99),
                percentile(latencies.ms, 1.0));
    std::printf("  against the echo baseline: median x%.1f, p99 x%.1f\n",
                percentile(latencies.ms, 0.5) / echo_median, percentile(latencies.ms, 0.99) / echo_p99);
    const auto row = [](const char* what, double without, double with) {
        std::printf("  %-28s %10.2f %10.2f   ratio %.3f\n", what, without, with,
                    without > 0 ? with / without : 0.0);
    };
    std::printf("  %-28s %10s %10s\n", "", "alone", "shared");
    row("S-meter reads per second", alone.per_second(alone.s_meter_reads),
        shared.per_second(shared.s_meter_reads));
    row("snapshot cycle (ms)", alone.snapshot_cycle_ms(), shared.snapshot_cycle_ms());
    row("radio commands per second", alone.per_second(alone.commands),
        shared.per_second(shared.commands));

    const Latencies& real = phases[1];
    const double minutes = realistic.seconds / 60.0;
    std::printf("with the real FTDX-10's habits (2 %% refused and 2 %% late replies, %.0f s):\n",
                realistic.seconds);
    std::printf("  client error answers: %ld (%.2f a minute, goal: 0), failed polls: %ld, answers: %zu\n",
                real.error_answers, real.error_answers / minutes, real.failures, real.ms.size());
    std::printf("  answer latency: median %.3f ms, p99 %.3f ms\n", percentile(real.ms, 0.5),
                percentile(real.ms, 0.99));
    std::printf("  snapshot cycle %.2f ms (plain radio %.2f ms); link: %llu reads tried again, "
                "%llu late replies awaited, %llu replies missing\n",
                realistic.snapshot_cycle_ms(), shared.snapshot_cycle_ms(),
                static_cast<unsigned long long>(link.retries),
                static_cast<unsigned long long>(link.late),
                static_cast<unsigned long long>(link.unanswered));
    return 0;
}
