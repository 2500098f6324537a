// The radio check run in-process against the simulated radio on a virtual clock: a whole
// check, poll included, takes no real time. Things that happen half-way (a pulled cable,
// a stop request, the operator keying the microphone) are tied to a command: they happen
// just before the check first writes it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cat/clock.h"
#include "catcheck/catcheck.h"
#include "sim/sim_habits.h"
#include "sim/sim_port.h"

namespace tidewell::testing {

// A SimPort that runs an action before the first write of a given command.
class HookedPort : public SerialPort {
  public:
    HookedPort(std::unique_ptr<SerialPort> inner,
               std::map<std::string, std::function<void()>>& before_write)
        : _inner(std::move(inner)), _before_write(before_write) {}

    bool is_open() const override { return _inner->is_open(); }
    void set_rts(bool asserted) override { _inner->set_rts(asserted); }
    void discard_input() override { _inner->discard_input(); }
    void discard_output() override { _inner->discard_output(); }
    void write_and_drain(std::string_view bytes) override {
        const auto hook = _before_write.find(std::string(bytes));
        if (hook != _before_write.end()) {
            const auto action = std::move(hook->second);
            _before_write.erase(hook);
            action();
        }
        _inner->write_and_drain(bytes);
    }
    std::string read_available() override { return _inner->read_available(); }
    void close() noexcept override { _inner->close(); }

  private:
    std::unique_ptr<SerialPort> _inner;
    std::map<std::string, std::function<void()>>& _before_write;
};

class CatcheckBench : public ::testing::Test {
  protected:
    CatcheckBench() { radio->set_jitter(false); }

    catcheck::CheckResult run(double poll_seconds = 3.0) {
        catcheck::CheckOptions options;
        options.port = "/dev/ttyUSB0";
        options.poll_seconds = poll_seconds;
        const PortOpener sim = sim_port_opener(radio, clock);
        const PortOpener opener = [&](const std::string& name, int baud) {
            return std::make_unique<HookedPort>(sim(name, baud), before_write);
        };
        return catcheck::run_check(options, opener, *clock, stop,
                                   [&](std::string_view line) { progress.emplace_back(line); });
    }

    // The commands the radio received from the first one that starts with `from` on.
    std::vector<std::string> received_from(std::string_view from) const {
        const std::vector<std::string> all = radio->received();
        auto it = all.begin();
        while (it != all.end() && !it->starts_with(from)) ++it;
        return {it, all.end()};
    }

    static const catcheck::Answer* answer(const catcheck::CheckResult& result, int number) {
        for (const auto& a : result.answers) {
            if (a.number == number) return &a;
        }
        return nullptr;
    }
    static std::string verdict(const catcheck::CheckResult& result, int number) {
        const catcheck::Answer* a = answer(result, number);
        return a ? a->verdict : "(no answer " + std::to_string(number) + ")";
    }

    // Every setting the check may change, as it is now.
    static void expect_same_settings(const SimState& before, const SimState& after) {
        EXPECT_EQ(after.hz[VFO_A], before.hz[VFO_A]);
        EXPECT_EQ(after.hz[VFO_B], before.hz[VFO_B]);
        EXPECT_EQ(after.mode[VFO_A], before.mode[VFO_A]);
        EXPECT_EQ(after.mode[VFO_B], before.mode[VFO_B]);
        EXPECT_EQ(after.active, before.active);
        EXPECT_EQ(after.split, before.split);
        EXPECT_EQ(after.meter_select, before.meter_select);
        EXPECT_EQ(after.mic_gain, before.mic_gain);
        EXPECT_EQ(after.usb_af_level, before.usb_af_level);
        EXPECT_EQ(after.auto_information, before.auto_information);
        EXPECT_FALSE(after.mox);
    }

    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::atomic<bool> stop{false};
    std::map<std::string, std::function<void()>> before_write;
    std::vector<std::string> progress;
};

}  // namespace tidewell::testing
