// Helpers for breaking the radio under the running window: a watch on the CAT traffic
// that can strike at a chosen point of the main poller's snapshot, and a watch on the UI
// thread that notices stalls and counts the poller loops while it runs.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"

namespace tidewell::testing {

inline std::vector<std::string> starting_with(const std::vector<std::string>& lines,
                                              const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

// When the test has failed by the time this goes out of scope, prints the message log, so
// a failure on a loaded machine tells what the window went through.
class DumpLogOnFailure {
  public:
    explicit DumpLogOnFailure(std::function<std::vector<std::string>()> messages)
        : _messages(std::move(messages)) {}
    ~DumpLogOnFailure() {
        if (!::testing::Test::HasFailure()) return;
        for (const auto& line : _messages()) std::cerr << "  log: " << line << "\n";
    }
    DumpLogOnFailure(const DumpLogOnFailure&) = delete;
    DumpLogOnFailure& operator=(const DumpLogOnFailure&) = delete;

  private:
    std::function<std::vector<std::string>()> _messages;
};

// What a fast snapshot can fail with when the radio says nothing at all: the rejection of
// an empty reply by any of its strict reads.
inline const std::set<std::string>& silent_snapshot_failures() {
    static const std::set<std::string> texts = {
        "Unexpected VS reply: ''",      "Unexpected reply for FA: ''",
        "Unexpected reply for FB: ''",  "Unexpected MD reply: ''",
        "Unexpected ST reply: ''",      "Unexpected reply for AG0: ''",
        "Unexpected reply for SQ0: ''", "Unexpected RG reply: ''",
        "Unexpected reply for PC: ''",  "Unexpected reply for MG: ''",
        "Unexpected FN reply: ''",      "Unexpected BY reply: ''",
        "Unexpected SM reply: ''",
    };
    return texts;
}

// Watches the link's traffic through its hook (which the tests own while it is set).
// It tells the fast snapshots (as the station reads them: "TX" then "MX" first, "PA0"
// last) from the paced ones of the initial readout, so a fault can be started at an
// exact point of the poll cycle.
class LinkWatch {
  public:
    LinkWatch(YaesuCAT& link, Clock& clock) : _link(&link), _state(std::make_shared<State>()) {
        _state->clock = &clock;
        std::weak_ptr<State> weak = _state;
        link.set_cat_log_callback([weak](const std::string& sent, const std::string&) {
            if (auto state = weak.lock()) state->seen(sent);
        });
    }
    explicit LinkWatch(AppHarness& h) : LinkWatch(h.app().cat(), h.clock()) {}
    // Must end before the window (and its link) goes.
    ~LinkWatch() { stop(); }
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    void stop() {
        if (_link) _link->set_cat_log_callback(nullptr);
        _link = nullptr;
    }

    // Runs `action` once, on the snapshot's own thread, right after the snapshot's own
    // exchange of `command` ("FB;", "PA0;"); what it breaks hits the next exchange.
    void strike_after(const std::string& command, std::function<void()> action) {
        std::lock_guard<std::mutex> guard(_state->mutex);
        _state->strike_command = command;
        _state->strike = std::move(action);
        _state->struck = false;
    }
    bool struck() const {
        std::lock_guard<std::mutex> guard(_state->mutex);
        return _state->struck;
    }

    // Fast snapshots read to their last exchange: a failing read ends one earlier.
    int snapshots_completed() const {
        std::lock_guard<std::mutex> guard(_state->mutex);
        return _state->completed;
    }
    // Clock times at which fast snapshots began, oldest first.
    std::vector<double> snapshot_starts() const {
        std::lock_guard<std::mutex> guard(_state->mutex);
        return _state->starts;
    }
    // The longest time between two fast snapshots of one thread: one poll cycle at most.
    double longest_cycle() const {
        std::lock_guard<std::mutex> guard(_state->mutex);
        return _state->longest_cycle;
    }
    void reset_cycles() {
        std::lock_guard<std::mutex> guard(_state->mutex);
        _state->longest_cycle = 0;
        _state->last_start.clear();
    }

  private:
    struct State {
        Clock* clock = nullptr;
        mutable std::mutex mutex;
        std::map<std::thread::id, double> last_start;
        std::map<std::thread::id, std::size_t> place;
        std::vector<double> starts;
        double longest_cycle = 0;
        int completed = 0;
        std::string strike_command;
        std::function<void()> strike;
        bool struck = false;

        // A fast snapshot's reads in order. Between two of them the station may read the
        // S-meter or the active VFO's frequency or unkey ("MX0;", urgent work at a read
        // boundary), a refused read is tried again, and the transmit meters follow "MX":
        // none of those moves the place in the snapshot.
        static const std::vector<std::string>& order() {
            static const std::vector<std::string> reads = {
                "TX;",  "MX;",  "VS;", "FA;", "FB;", "MD0;", "MD1;", "ID;",  "ST;", "AG0;",
                "SQ0;", "RG0;", "PC;", "MG;", "FN;", "BY;",  "SM0;", "NB0;", "NR0;", "CO00;",
                "PA0;"};
            return reads;
        }

        void seen(const std::string& sent) {
            std::function<void()> action;
            {
                std::lock_guard<std::mutex> guard(mutex);
                const auto self = std::this_thread::get_id();
                const auto& reads = order();
                std::size_t& at = place[self];  // reads of the snapshot done; 0: none under way
                bool matched = false;
                if (sent == "TX;") {
                    at = 1;
                    matched = true;
                } else if (at > 0 && at < reads.size() && sent == reads[at]) {
                    ++at;
                    matched = true;
                } else if (at == 1 && sent != "SM0;" && sent != "FA;" && sent != "FB;" &&
                           sent != "MX0;") {
                    at = 0;  // "TX" without "MX" after it: the paced readout's, not a fast one
                }
                if (matched && sent == "MX;") {
                    const double now = clock->now();
                    starts.push_back(now);
                    auto last = last_start.find(self);
                    if (last != last_start.end())
                        longest_cycle = std::max(longest_cycle, now - last->second);
                    last_start[self] = now;
                }
                if (strike && !struck && matched && sent == strike_command && at > 2) {
                    struck = true;
                    action = strike;
                }
                if (matched && at == reads.size()) {
                    ++completed;
                    at = 0;
                }
            }
            if (action) action();
        }
    };

    YaesuCAT* _link;
    std::shared_ptr<State> _state;
};

// Ticks on the UI thread every 10 ms while the test pumps: the longest gap between two
// ticks shows a stalled UI. It stops looking once the window is gone.
class UiWatch {
  public:
    explicit UiWatch(TidewellApp& app) : _app(&app) {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
        _since_tick.start();
        _timer.start();
    }

    qint64 longest_gap_ms() const { return _longest_gap; }

  private:
    void tick() {
        if (!_app) return;  // the window has closed
        _longest_gap = std::max(_longest_gap, _since_tick.restart());
    }

    QPointer<TidewellApp> _app;
    QTimer _timer;
    QElapsedTimer _since_tick;
    qint64 _longest_gap = 0;
};

// Starts the window on the simulated radio and waits until it is live and the initial
// readouts have come and gone, so that only the pollers talk to the radio.
inline bool start_live(AppHarness& h) {
    h.start();
    // Normally the connect readout runs first and the start-up one (due 700 ms after
    // start) after it; when the connect is slow, or the start-up one comes due while the
    // connect readout still runs, one of them ends silently and only one line comes.
    const auto loaded = [&h] {
        return h.count_logged("Initial connect readout loaded from radio.") +
               h.count_logged("Initial startup readout loaded from radio.");
    };
    if (!h.pump_until([&] { return loaded() >= 1; })) return false;
    h.pump_until([&] { return loaded() >= 2; }, 1500);
    return h.app().is_polling();
}

}  // namespace tidewell::testing
