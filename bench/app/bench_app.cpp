// Prints what the window costs on the UI thread: constructing and showing it, applying one
// status snapshot, and applying one S-meter reading (each with the repaint it causes).
// Figures only; nothing here fails.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/style.h"
#include "app/tidewell_app.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"

using namespace tidewell;
using Seconds = std::chrono::duration<double>;

namespace {

// Returns from each of the three dialog calls at once, answering a question with "no", so no modal
// box can stall a timed step.
class SilentDialogs : public Dialogs {
public:
    void warning(const std::string&, const std::string&) override {}
    void error(const std::string&, const std::string&) override {}
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

// Starts from the real environment and swaps the parts that reach outside the process. Each call
// creates its own SimRadio, so no two windows share a radio.
AppEnvironment bench_environment(const QString& dir) {
    AppEnvironment env = AppEnvironment::real(dir);
    env.port_opener = sim_port_opener(std::make_shared<SimRadio>(), steady_clock());
    env.dialogs = std::make_shared<SilentDialogs>();
    env.list_ports = [] { return std::vector<SerialPortEntry>{}; };  // no auto-connect
    return env;
}

// Takes its argument by value, so sorting leaves the caller's vector alone. For an even count it
// returns the upper middle value: 400 samples give index 200. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Derives the fields from the index alone, so each run applies the same sequence. The differing
// periods make neighbours differ: i = 1 receives with S-meter 37, i = 3 transmits with S-meter 111
// and power 83.
Snapshot sample_snapshot(int i) {
    Snapshot snap;
    snap.radio_id = "0761";
    snap.active_vfo = (i % 50 == 0) ? "B" : "A";
    snap.vfo_a = 7'074'000 + (i % 7) * 100;
    snap.vfo_b = 14'200'000;
    snap.mode_a = "LSB";
    snap.mode_b = "USB";
    snap.split = i % 2;
    snap.volume_raw = 60 + i % 40;
    snap.sql = i % 30;
    snap.rf_gain = 200;
    snap.power = 50 + i % 10;
    snap.mic_gain = 40;
    snap.s_meter = (i * 37) % 256;
    // Set before the four readings below, which test it and stay at zero on receive.
    snap.tx_active = snap.mox = (i % 3 == 0);
    snap.tx_power = snap.tx_active ? 80 + i % 20 : 0;
    snap.tx_alc = snap.tx_active ? 5 : 0;
    snap.tx_swr = snap.tx_active ? 15 : 0;
    snap.tx_comp = snap.tx_active ? 30 : 0;
    snap.tx_debug_raw = std::vector<std::string>{};
    snap.nb = i % 4 == 0;
    snap.preamp = i % 3;
    return snap;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which chooses its platform plugin while being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    apply_tidewell_style(app);

    // Start-up to window shown.
    std::vector<double> startups;
    for (int run = 0; run < 5; ++run) {
        // A new folder per run keeps files from an earlier window out of this start-up.
        QTemporaryDir dir;
        const auto t0 = std::chrono::steady_clock::now();
        auto* window = new TidewellApp(bench_environment(dir.path()));
        window->show();
        QApplication::processEvents();
        startups.push_back(Seconds(std::chrono::steady_clock::now() - t0).count());
        // Teardown follows the recorded sample, so it is not timed. The last processEvents drains
        // leftover events before the next run starts its clock.
        window->close();
        delete window;
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    TidewellApp window(bench_environment(dir.path()));
    window.resize(1600, 980);
    window.show();
    QApplication::processEvents();

    // Both spans start at t0, so the second figure contains the first plus the repaint.
    auto time_each = [&](int count, auto&& step) {
        std::vector<double> call, with_paint;
        for (int i = 0; i < count; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            step(i);
            const auto t1 = std::chrono::steady_clock::now();
            QApplication::processEvents();  // the repaint the step caused
            const auto t2 = std::chrono::steady_clock::now();
            call.push_back(Seconds(t1 - t0).count());
            with_paint.push_back(Seconds(t2 - t0).count());
        }
        return std::pair{median(call), median(with_paint)};
    };

    // Built beforehand so that constructing snapshots stays out of the timings; the count must
    // cover the 400 steps below.
    std::vector<Snapshot> snaps;
    for (int i = 0; i < 400; ++i) snaps.push_back(sample_snapshot(i));
    const auto [snap_call, snap_paint] =
        time_each(400, [&](int i) { window._apply_snapshot(snaps[i]); });
    // 53 shares no factor with 256, so the readings visit all 256 values before repeating: 0, 53,
    // 106, 159, 212, 9 and so on.
    const auto [sm_call, sm_paint] =
        time_each(2000, [&](int i) { window._apply_sm_fast((i * 53) % 256); });

    std::printf("Tidewell window on the UI thread (medians, offscreen)\n");
    std::printf("  start-up to window shown     %8.1f ms\n", median(startups) * 1e3);
    std::printf("  apply one snapshot           %8.1f us   (with its repaint %8.1f us)\n",
                snap_call * 1e6, snap_paint * 1e6);
    std::printf("  apply one S-meter reading    %8.1f us   (with its repaint %8.1f us)\n",
                sm_call * 1e6, sm_paint * 1e6);
    std::printf("  goal (apply well under 1 ms): snapshot %.2f of 1 ms, S-meter %.3f of 1 ms\n",
                snap_call / 1e-3, sm_call / 1e-3);
    window.close();
    return 0;
}
