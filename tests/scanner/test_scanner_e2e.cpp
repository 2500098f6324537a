// End to end, in real time: the window on the real termios link to the tidewell-rigsim
// tool over a pseudo-terminal, scanning up to the simulator's strong 40 m station.
#include <gtest/gtest.h>

#include <chrono>

#include "app/app_fixture.h"
#include "cat/serial_port.h"
#include "support/rigsim_process.h"

namespace tidewell::testing {
namespace {

TEST(ScannerEndToEnd, FindsTheStationAndStopsOnIt) {
    RigsimProcess sim({"--quiet"});
    const std::string path = sim.stdout_line();
    ASSERT_TRUE(path.starts_with("/dev/")) << path;

    test_application();
    QTemporaryDir dir;
    auto dialogs = std::make_shared<RecordingDialogs>();
    auto app = std::make_unique<TidewellApp>(real_port_environment(dir.path(), path, dialogs));
    AppVars& v = app->vars();
    auto pump_until = [](const std::function<bool()>& condition, int timeout_ms) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < timeout_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return condition();
    };

    v.port_var.set(path);
    app->link_keeper()._connect();
    ASSERT_TRUE(pump_until([&] { return app->cat().is_connected(); }, 8000));
    // The first snapshot sets the scanner to VFO A's band (40 m, LSB).
    ASSERT_TRUE(pump_until([&] { return v.selected_freq_var.get() == "7.200000"; }, 8000));

    // 7.140, 7.145, then the station at 7.150 MHz (S9+10dB) passes S9.
    v.scan_from_var.set("7.140000");
    v.scan_to_var.set("7.200000");
    v.scan_step_var.set("5000");
    v.scan_min_s_var.set("S9");
    v.scan_pause_var.set(15);
    auto* start = app->findChild<QAbstractButton*>("scanStartButton");
    auto* stop = app->findChild<QAbstractButton*>("scanStopButton");
    ASSERT_TRUE(start && stop);
    // On a loaded machine a reply can miss the link's read: the start's VFO query (a
    // refusal) or a step's (a tune error that ends the run). Such a run is started again.
    bool found = false;
    for (int attempt = 0; attempt < 5 && !found; ++attempt) {
        start->click();
        // The run begins once the radio has its mode.
        pump_until([&] { return v.scan_status_var.get() != "Idle"; }, 5000);
        pump_until(
            [&] { return v.scan_found_var.get() != "-" || v.scan_status_var.get() == "Idle"; },
            30000);
        found = v.scan_found_var.get() != "-";
    }
    if (!found) {
        for (const auto& row : read_csv_rows(dir.filePath("rig_log.csv")))
            ADD_FAILURE() << (row.size() > 2 ? row[2] : std::string());
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(v.scan_found_var.get(), "7.150000 MHz  S9+10dB");
    ASSERT_TRUE(pump_until(
        [&] { return v.scan_status_var.get().starts_with("Signal found — resuming in"); }, 3000));
    EXPECT_EQ(v.scan_current_var.get(), "7.150000");

    stop->click();
    ASSERT_TRUE(pump_until([&] { return v.scan_status_var.get() == "Idle"; }, 2000));
    // A poller's snapshot begun before Stop may still show a frequency tuned earlier;
    // after a full poll cycle the window shows where the scan left the radio.
    pump_until([] { return false; }, 2500);
    ASSERT_TRUE(pump_until([&] { return v.selected_freq_var.get() == "7.150000"; }, 5000));
    std::int64_t radio_hz = 0;
    for (int attempt = 0; attempt < 10 && radio_hz != 7'150'000; ++attempt) {
        try {
            radio_hz = app->cat().get_vfo_a();
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(radio_hz, 7'150'000) << "the radio stays on the station";
    EXPECT_TRUE(dialogs->shown().empty());

    app->close();
    app.reset();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tidewell::testing
