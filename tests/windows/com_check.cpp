// tidewell-com-check: the CAT link over a real Windows COM device, run under Wine by
// scripts/windows-check.sh with the COM name mapped onto the simulated radio.
//
//   tidewell-com-check PORT           connect; read the ID, VFO A and a fast snapshot;
//                                     tune VFO A and read it back
//   tidewell-com-check PORT --unplug  the same, then print "ready" and keep asking for
//                                     the ID until an exchange fails (the script pulls the
//                                     cable meanwhile); the failing port call must end
//                                     within the write time-out and the failing exchange
//                                     within one retry of it; reopening must then fail
//
// Exit status 0 when everything held, 1 otherwise; the reason goes to stderr.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cat/serial_port.h"
#include "cat/yaesu_cat.h"
#include "radio/errors.h"

namespace {

using tidewell::SerialPort;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRadioId = "0761";
// The 0.25 s write time-out, with room for a loaded machine and Wine's own work.
constexpr double kPortCallLimit = 0.6;
// An exchange may retry once after 0.15 s: two writes, the pause and the reply delay.
constexpr double kExchangeLimit = 1.5;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Passes every call to the real port and remembers how long the slowest failing one took.
class TimedPort : public SerialPort {
  public:
    TimedPort(std::unique_ptr<SerialPort> port, double& slowest_failure)
        : _port(std::move(port)), _slowest_failure(slowest_failure) {}

    bool is_open() const override { return _port->is_open(); }
    void set_rts(bool asserted) override {
        timed([&] { _port->set_rts(asserted); });
    }
    void discard_input() override {
        timed([&] { _port->discard_input(); });
    }
    void discard_output() override {
        timed([&] { _port->discard_output(); });
    }
    void write_and_drain(std::string_view bytes) override {
        timed([&] { _port->write_and_drain(bytes); });
    }
    std::string read_available() override {
        std::string out;
        timed([&] { out = _port->read_available(); });
        return out;
    }
    void close() noexcept override { _port->close(); }

  private:
    template <typename Call>
    void timed(Call call) {
        const auto start = Clock::now();
        try {
            call();
        } catch (...) {
            const double took = seconds_since(start);
            if (took > _slowest_failure) _slowest_failure = took;
            throw;
        }
    }

    std::unique_ptr<SerialPort> _port;
    double& _slowest_failure;
};

bool check(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    return ok;
}

bool round_trip(tidewell::YaesuCAT& cat) {
    const std::string id = cat.get_id();
    std::printf("ID: %s\n", id.c_str());
    const std::int64_t vfo_a = cat.get_vfo_a();
    std::printf("VFO A: %lld Hz\n", static_cast<long long>(vfo_a));
    const auto snapshot = cat.status_snapshot();
    std::printf("snapshot: id %s, VFO %s, A %lld Hz %s, B %lld Hz %s, S-meter %d\n",
                snapshot.radio_id.c_str(), snapshot.active_vfo.c_str(),
                static_cast<long long>(snapshot.vfo_a), snapshot.mode_a.c_str(),
                static_cast<long long>(snapshot.vfo_b), snapshot.mode_b.c_str(), snapshot.s_meter);
    constexpr std::int64_t kTuned = 7074000;
    cat.set_vfo_a(kTuned);
    const std::int64_t tuned = cat.get_vfo_a();
    std::printf("VFO A after tuning: %lld Hz\n", static_cast<long long>(tuned));

    bool ok = check(id == kRadioId, "the ID reads " + std::string(kRadioId));
    ok &= check(vfo_a > 0, "VFO A reads a frequency");
    ok &= check(snapshot.radio_id == kRadioId && snapshot.vfo_a == vfo_a,
                "the snapshot agrees with the single reads");
    ok &= check(!snapshot.mode_a.empty() && !snapshot.mode_b.empty(), "the snapshot has modes");
    ok &= check(tuned == kTuned, "VFO A reads back what was set");
    return ok;
}

bool until_unplugged(tidewell::YaesuCAT& cat, const std::string& port, double& slowest_failure) {
    std::printf("ready\n");
    std::fflush(stdout);
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < give_up) {
        const auto start = Clock::now();
        try {
            cat.get_id();
        } catch (const tidewell::Error& error) {
            const double took = seconds_since(start);
            std::printf(
                "after the cable was pulled: \"%s\" after %.3f s (slowest port call "
                "%.3f s)\n",
                error.what(), took, slowest_failure);
            bool ok = check(took <= kExchangeLimit, "the failing exchange ends in time");
            ok &= check(slowest_failure <= kPortCallLimit,
                        "the failing port call ends within the write time-out");
            try {
                cat.connect(port, 38400);
                ok &= check(false, "reopening a vanished port fails");
            } catch (const tidewell::SerialError& reopen) {
                std::printf("reopening: \"%s\"\n", reopen.what());
            }
            return ok;
        }
    }
    return check(false, "an exchange fails once the cable is pulled");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string_view(argv[2]) != "--unplug")) {
        std::fprintf(stderr, "Usage: tidewell-com-check PORT [--unplug]\n");
        return 2;
    }
    const std::string port = argv[1];
    double slowest_failure = 0.0;
    tidewell::YaesuCAT cat(
        [&](const std::string& name, int baud) -> std::unique_ptr<SerialPort> {
            return std::make_unique<TimedPort>(tidewell::open_system_port(name, baud),
                                               slowest_failure);
        },
        tidewell::steady_clock());
    try {
        cat.connect(port, 38400);
        std::printf("connected to %s\n", port.c_str());
        bool ok = round_trip(cat);
        if (ok && argc == 3) ok = until_unplugged(cat, port, slowest_failure);
        cat.disconnect();
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FAILED: %s\n", error.what());
        return 1;
    }
}
