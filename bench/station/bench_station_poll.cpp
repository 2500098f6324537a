// How the station's poll cycle serves the operator, in real time against the in-process
// simulated radio (steady clock, real reply delays). While the station polls, the radio's
// knob is turned now and then and an operator action is submitted every second; it prints
// the S-meter reading rate, the delay from a turn at the radio to the record showing it,
// how long the actions waited, and the command rate. Figures only, never a verdict.
//
// Usage: bench_station_poll [seconds (default 20)] [late reply ms (default 0)]
// A late reply of about 40 ms gives the real radio's pace (a snapshot of about 2.3 s).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cat/clock.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"
#include "station/link_station.h"

using namespace tidewell;

namespace {

struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double mean() const {
        return values.empty() ? 0.0
                              : std::accumulate(values.begin(), values.end(), 0.0) /
                                    static_cast<double>(values.size());
    }
    double max() const { return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()); }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const int late_ms = argc > 2 ? std::atoi(argv[2]) : 0;
    auto clock = steady_clock();
    auto radio = std::make_shared<SimRadio>();
    radio->set_late_ms(late_ms);

    std::mutex mutex;
    std::map<std::string, int> sent;  // by command name
    int exchanges = 0;
    auto link = std::make_unique<YaesuCAT>(sim_port_opener(radio, clock), clock);
    link->connect("SIM", 38400);
    link->set_cat_log_callback([&](const std::string& command, const std::string&) {
        std::lock_guard<std::mutex> guard(mutex);
        ++exchanges;
        ++sent[command.substr(0, std::min<std::size_t>(command.size(), 3))];
    });

    LinkStation station(std::move(link));
    // Turns not shown yet, oldest first: the frequency the knob left, and when. A turn
    // overtaken by a later one before it showed counts as missed.
    std::vector<std::pair<std::int64_t, double>> turns;
    Figures knob_delay;
    std::size_t missed = 0;
    station.subscribe([&](const RadioRecord& record) {
        const double now = clock->now();
        std::lock_guard<std::mutex> guard(mutex);
        const auto it = std::find_if(turns.begin(), turns.end(), [&](const auto& turn) {
            return turn.first == record.hz(record.active_vfo);
        });
        if (it == turns.end()) return;
        knob_delay.add(now - it->second);
        missed += static_cast<std::size_t>(it - turns.begin());
        turns.erase(turns.begin(), std::next(it));
    });
    station.start_polling();

    std::atomic<bool> running{true};
    Figures waited;
    std::thread operator_thread([&] {
        while (clock->sleep_while(1.0, running)) {
            station.submit(WorkClass::Operator, [](YaesuCAT& cat) { cat.set_nb(true); },
                           [&](const WorkOutcome& outcome) {
                               std::lock_guard<std::mutex> guard(mutex);
                               waited.add(outcome.waited_s);
                           });
        }
    });
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pause(0.3, 1.2);
    std::int64_t step = 100;
    const double start = clock->now();
    while (clock->now() - start < seconds) {
        clock->sleep(pause(random));
        const double at = clock->now();
        radio->turn_dial(step, at);
        step = -step + (step > 0 ? -10 : 10);  // never back to a frequency already shown
        const SimState state = radio->state();
        std::lock_guard<std::mutex> guard(mutex);
        turns.emplace_back(state.hz[state.active], at);
    }
    running = false;
    operator_thread.join();
    const double elapsed = clock->now() - start;
    station.stop();

    std::lock_guard<std::mutex> guard(mutex);
    const int s_meter_readings = sent["SM0"];
    std::printf("late replies          %d ms\n", late_ms);
    std::printf("run                   %.1f s\n", elapsed);
    std::printf("snapshots             %d (one every %.2f s)\n", sent["VS;"],
                sent["VS;"] ? elapsed / sent["VS;"] : 0.0);
    std::printf("S-meter reads         %.2f a second\n", s_meter_readings / elapsed);
    std::printf("knob to record        mean %.3f s, max %.3f s over %zu turns (%zu overtaken)\n",
                knob_delay.mean(), knob_delay.max(), knob_delay.values.size(), missed);
    std::printf("operator action wait  mean %.3f s, max %.3f s over %zu actions\n", waited.mean(),
                waited.max(), waited.values.size());
    std::printf("commands              %.1f a second\n", exchanges / elapsed);
    return 0;
}
