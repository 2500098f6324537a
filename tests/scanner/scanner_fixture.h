// The scanner section of the connected window: its buttons, what the simulated radio was
// tuned to, and every status the read-out went through.
#pragma once

#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "controls/controls_fixture.h"
#include "sim/sim_receiver.h"

namespace tidewell::testing {

class ScannerTest : public ConnectedTest {
  protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure()) return;
        h.radio().set_jitter(false);
        h.radio().set_stations({});
        // The first snapshot has set the scanner to the active VFO's band (40m, LSB).
        ASSERT_TRUE(wait_for([&] { return h.vars().scan_band_var.get() == "40m"; }));
        h.vars().scan_status_var.subscribe(
            [statuses = _statuses](const std::string& text) { statuses->push_back(text); });
    }

    // A range, step, pause and level as the operator would enter them.
    void set_up_scan(const std::string& from, const std::string& to,
                     const std::string& step = "1000", long long pause = 4,
                     const std::string& level = "S5") {
        AppVars& v = h.vars();
        v.scan_from_var.set(from);
        v.scan_to_var.set(to);
        v.scan_step_var.set(step);
        v.scan_pause_var.set(pause);
        v.scan_min_s_var.set(level);
    }

    // One station on VFO A's band, no noise on the readings.
    void put_station(std::int64_t hz, int raw, std::int64_t width = 1500) {
        h.radio().set_stations({Station{"test", hz, raw, width}});
    }

    void start() {
        h.radio().clear_received();
        click("scanStartButton");  // the run begins once the radio has its mode
    }

    // Frequencies written to a VFO by anyone, in order ("FA007001000;").
    std::vector<std::string> tuned() {
        std::vector<std::string> out;
        for (const auto& command : h.received()) {
            if (command.size() > 3 && (command.starts_with("FA") || command.starts_with("FB")) &&
                command[2] >= '0' && command[2] <= '9')
                out.push_back(command);
        }
        return out;
    }

    std::string status() { return h.vars().scan_status_var.get(); }
    std::vector<std::string> statuses() const { return *_statuses; }
    bool wait_status(const std::string& text) {
        return wait_for([&] { return status() == text; });
    }
    bool wait_status_prefix(const std::string& prefix) {
        return wait_for([&] { return status().starts_with(prefix); });
    }
    std::string button_text(const char* name) {
        auto* button = find(name);
        return button ? button->text().toStdString() : std::string();
    }

    std::shared_ptr<std::vector<std::string>> _statuses =
        std::make_shared<std::vector<std::string>>();
};

}  // namespace tidewell::testing
