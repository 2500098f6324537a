// A station over the in-process simulated radio and a virtual clock, so polls, replies and
// pauses cost no real time. `sent()` is every command that went out, in order (the radio's
// own log keeps only the latest ten thousand, which a busy poller overruns); `gate()` holds
// the station thread inside one work item while a test lines up work behind it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"
#include "station/link_station.h"

namespace tidewell::testing {

// Waits (in real time) for `condition`; the limit only keeps a broken station from hanging
// the run, it is not what a test checks.
inline bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class StationTest : public ::testing::Test {
  protected:
    StationTest() {
        radio->set_jitter(false);
        auto link = std::make_unique<YaesuCAT>(sim_port_opener(radio, clock), clock);
        link->connect("COM3", 38400);
        link->set_cat_log_callback([this](const std::string& command, const std::string&) {
            {
                std::lock_guard<std::mutex> guard(_sent_mutex);
                _sent.push_back(command);
            }
            if (on_exchange) on_exchange(command);
        });
        station = std::make_unique<LinkStation>(std::move(link));
    }
    ~StationTest() override {
        station->stop();
        station.reset();
    }

    // Runs work on the station and waits for its outcome.
    WorkOutcome run(WorkClass work_class, Work work, RecordPatch patch = {}) {
        std::promise<WorkOutcome> outcome;
        station->submit(
            work_class, std::move(work),
            [&](const WorkOutcome& result) { outcome.set_value(result); }, std::move(patch));
        return outcome.get_future().get();
    }

    // Holds the station thread in an operator item until the returned function is called.
    std::function<void()> gate() {
        auto release = std::make_shared<std::promise<void>>();
        std::promise<void> entered;
        station->submit(WorkClass::Operator,
                        [opened = release->get_future().share(), &entered](YaesuCAT&) {
                            entered.set_value();
                            opened.wait();
                        });
        entered.get_future().wait();
        return [release] { release->set_value(); };
    }

    std::vector<std::string> sent() const {
        std::lock_guard<std::mutex> guard(_sent_mutex);
        return _sent;
    }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Called on the station thread with every command as it reaches the port.
    std::function<void(const std::string& sent)> on_exchange;
    std::unique_ptr<LinkStation> station;

  private:
    mutable std::mutex _sent_mutex;
    std::vector<std::string> _sent;
};

}  // namespace tidewell::testing
