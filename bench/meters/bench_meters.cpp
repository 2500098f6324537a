// How much of the UI thread one meter update costs: the display step alone, and the step
// followed by the repaint it causes (processing the pending paint events offscreen).
// Counters: layout requests seen by the section per update (should be 0).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <array>
#include <memory>

#include "meters/meter_panel_fixture.h"
#include "meters/s_meter_panel.h"
#include "meters/s_meter_scale.h"
#include "meters/tx_meter_panel.h"

namespace {

using tidewell::testing::FakeAppContext;

class LayoutCounter : public QObject {
  public:
    long count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

// Readings that move the bar across S units and into the red, as a busy band does.
constexpr std::array<int, 8> READINGS = {12, 57, 124, 131, 96, 202, 255, 40};

void BM_s_label_from_raw(benchmark::State& state) {
    int raw = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tidewell::_s_label_from_raw(raw));
        raw = (raw + 37) % 256;
    }
}
BENCHMARK(BM_s_label_from_raw);

void BM_update_sm_panel(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    FakeAppContext ctx;
    tidewell::SMeterPanel panel(ctx);
    ctx.host->show();
    QApplication::processEvents();
    LayoutCounter layouts;
    panel.section()->installEventFilter(&layouts);
    ctx.host->installEventFilter(&layouts);

    std::size_t i = 0;
    for (auto _ : state) {
        ctx.now += 0.2;
        panel._update_sm_panel(READINGS[i++ % READINGS.size()]);
        if (paint) QApplication::processEvents();
    }
    QApplication::processEvents();
    state.counters["layouts_per_update"] =
        benchmark::Counter(static_cast<double>(layouts.count) / state.iterations());
    state.SetLabel(paint ? "call + repaint" : "call only");
}
BENCHMARK(BM_update_sm_panel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_update_tx_meters(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    FakeAppContext ctx;
    tidewell::TxMeterPanel panel(ctx);
    ctx.host->show();
    QApplication::processEvents();
    LayoutCounter layouts;
    panel.section()->installEventFilter(&layouts);
    ctx.host->installEventFilter(&layouts);

    // A transmission with changing meters, then receive after the hold has run out.
    std::size_t i = 0;
    for (auto _ : state) {
        tidewell::Snapshot snap;
        const int step = static_cast<int>(i++ % 8);
        snap.tx_active = step < 6;
        snap.tx_power = 20 * step + 30;
        snap.tx_alc = 7 * step;
        snap.tx_swr = 11 * step;
        snap.tx_comp = 40 * step;
        ctx.now += step < 6 ? 0.5 : 2.5;
        panel._update_tx_meters(snap);
        if (paint) QApplication::processEvents();
    }
    QApplication::processEvents();
    state.counters["layouts_per_update"] =
        benchmark::Counter(static_cast<double>(layouts.count) / state.iterations());
    state.SetLabel(paint ? "call + repaint" : "call only");
}
BENCHMARK(BM_update_tx_meters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Breakdown: the four QProgressBar::setValue calls alone (each repaints at once when the
// bar's length changes by a pixel or more).
void BM_tx_bars_set_value(benchmark::State& state) {
    FakeAppContext ctx;
    tidewell::TxMeterPanel panel(ctx);
    ctx.host->show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 8;
        panel.tx_power_bar()->setValue(20 * step + 30);
        panel.tx_alc_bar()->setValue(5 * step);
        panel.tx_swr_bar()->setValue(7 * step);
        panel.tx_comp_bar()->setValue(40 * step);
    }
}
BENCHMARK(BM_tx_bars_set_value)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tidewell::testing::meter_test_app();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
