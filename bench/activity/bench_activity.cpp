// How long the band activity picture takes to draw, and how much memory the store holds
// over a long run. Figures, not verdicts:
//   - baseline: drawing a ready image of the picture's size onto a pixmap, the least any
//     drawing of it costs;
//   - the full draw of a store holding 200 sweeps of 40 m (every column binned again, the
//     whole waterfall rebuilt, everything painted), as after a resize or a new sweep;
//   - one reading during a sweep (what a scan step costs the UI thread);
//   - a sweep at 1 Hz steps over 50 MHz (as many readings as a band may hold);
//   each as the median of many runs, in microseconds of the thread's CPU time, in percent of
//   a 60 Hz frame and as a ratio to the baseline. Then the store's bytes and the process's resident size while
//   every band is scanned for days of simulated time.
//
//   bench_activity [width in pixels, default 730]
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "activity/activity_store.h"
#include "activity/activity_view.h"

using namespace tidewell;

namespace {

constexpr double FRAME_US = 1e6 / 60.0;

// CPU time of this thread: the UI thread's own cost, which a machine busy with other work
// does not inflate the way it inflates wall-clock time.
double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double median_us(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = thread_cpu_us();
        body();
        times.push_back(thread_cpu_us() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A 40 m sweep's reading: the floor with a little noise and the stations a band has.
int forty_metre_raw(std::int64_t hz, int sweep) {
    const struct {
        std::int64_t hz;
        int raw;
    } stations[] = {
        {7'074'000, 95}, {7'150'000, 150}, {7'030'000, 60}, {7'200'000 + sweep % 40 * 1000, 120}};
    int raw = 16 + static_cast<int>((hz / 1000 * 7 + sweep * 13) % 6);
    for (const auto& s : stations) {
        const auto off = std::abs(hz - s.hz);
        if (off < 1500)
            raw = std::max(raw, static_cast<int>(s.raw * (1.0 - off / 1500.0 * off / 1500.0)));
    }
    return raw;
}

// Feeds one step of a run from..to in step_hz steps on `band`.
ActivityChange add(ActivityStore& store, const char* band, std::int64_t from, std::int64_t to,
                   std::int64_t step_hz, std::int64_t hz, int raw, bool start, double t) {
    return store.add_scan({band, "LSB", from, to, step_hz}, {hz, raw, t, start});
}

double t_now = 1'714'590'000.0;

void feed_forty(ActivityStore& store, int sweeps, ActivityView* view = nullptr) {
    for (int s = 0; s < sweeps; ++s) {
        for (std::int64_t hz = 7'000'000; hz <= 7'300'000; hz += 1000) {
            const auto change = add(store, "40m", 7'000'000, 7'300'000, 1000, hz,
                                    forty_metre_raw(hz, s), hz == 7'000'000, t_now += 0.35);
            if (view) view->reading_added("40m", ReadingSource::Scan, change);
        }
    }
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void print_row(const char* what, double us, double baseline_us) {
    std::printf("  %-44s %10.1f us  %6.2f %% of a frame  %7.1fx baseline\n", what, us,
                100.0 * us / FRAME_US, us / baseline_us);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int width = argc > 1 ? std::max(200, std::atoi(argv[1])) : 730;

    ActivityStore store;
    feed_forty(store, 200);
    ActivityView view(store);
    view.resize(width, view.sizeHint().height());
    view.show_band("40m", 7'000'000, 7'300'000);
    view.set_vfo_hz(7'074'000);
    QPixmap target(view.size());

    const QImage ready = view.grab().toImage();
    const double baseline = median_us(400, [&] {
        QPainter p(&target);
        p.drawImage(0, 0, ready);
    });
    const double full = median_us(200, [&] {
        view.rebuild();
        view.render(&target);
    });
    const double paint_only = median_us(200, [&] { view.render(&target); });

    // One reading in the middle of a sweep: the store, the picture's bins and the repaint
    // of the columns it changed.
    ActivityStore live;
    feed_forty(live, 199);
    ActivityView live_view(live);
    live_view.resize(width, live_view.sizeHint().height());
    live_view.show_band("40m", 7'000'000, 7'300'000);
    live_view.show();
    QApplication::processEvents();
    std::int64_t hz = 7'000'000;
    add(live, "40m", 7'000'000, 7'300'000, 1000, hz, 18, true, t_now += 0.35);
    live_view.reading_added("40m", ReadingSource::Scan, {true, false});
    QApplication::processEvents();
    const double one_reading = median_us(290, [&] {
        hz += 1000;
        const auto change = add(live, "40m", 7'000'000, 7'300'000, 1000, hz, forty_metre_raw(hz, 7),
                                false, t_now += 0.35);
        live_view.reading_added("40m", ReadingSource::Scan, change);
        QApplication::processEvents();
    });

    // 1 Hz steps over 50 MHz: the band holds its bound of readings in one sweep.
    ActivityStore wide;
    for (std::int64_t f = 1'800'000; f < 1'800'000 + 250'000; ++f)
        add(wide, "GEN", 1'800'000, 51'800'000, 1, f, 16 + f % 9, f == 1'800'000, t_now += 0.3);
    ActivityView wide_view(wide);
    wide_view.resize(width, wide_view.sizeHint().height());
    wide_view.show_band("GEN", 1'800'000, 51'800'000);
    const double wide_full = median_us(50, [&] {
        wide_view.rebuild();
        wide_view.render(&target);
    });

    std::printf("Band activity picture, %d x %d pixels (plot %d columns), 60 Hz frame = %.0f us"
                " (thread CPU time)\n",
                view.width(), view.height(), view.axis().columns(), FRAME_US);
    print_row("baseline: blit of a ready picture", baseline, baseline);
    print_row("full draw, 200 sweeps x 301 steps (40 m)", full, baseline);
    print_row("  of which painting alone", paint_only, baseline);
    print_row("one reading during a sweep, with repaint", one_reading, baseline);
    const auto* g = wide.band("GEN");
    char what[96];
    std::snprintf(what, sizeof what, "full draw, 1 Hz steps over 50 MHz (%zu kept)",
                  g ? g->scan_readings : 0);
    print_row(what, wide_full, baseline);

    // Memory over a long run: every band swept over and over (301 steps a sweep), one band
    // at 1 Hz steps; the store's bytes and the resident size level off.
    std::printf("\nStore memory over a long simulated run (all 12 bands, 0.35 s a step)\n");
    std::printf("  %12s %12s %14s %12s\n", "sweeps/band", "sim. hours", "store (KiB)", "RSS (KiB)");
    const char* bands[] = {"160m", "80m", "60m", "40m", "30m", "20m",
                           "17m",  "15m", "12m", "10m", "6m",  "GEN"};
    ActivityStore run;
    int done = 0;
    for (const int target_sweeps : {50, 100, 200, 400, 800, 1600}) {
        for (; done < target_sweeps; ++done) {
            for (const char* band : bands) {
                for (std::int64_t f = 0; f <= 300'000; f += 1000)
                    add(run, band, 0, 300'000, 1000, f, 20 + f % 7, f == 0, t_now += 0.35);
            }
        }
        for (std::int64_t f = 0; f < 20'000; ++f)
            add(run, "6m", 50'000'000, 54'000'000, 1, 50'000'000 + done * 20'000 + f, 18, f == 0,
                t_now += 0.35);
        std::printf("  %12d %12.0f %14zu %12ld\n", done, done * 301 * 12 * 0.35 / 3600.0,
                    run.reading_bytes() / 1024, resident_kib());
    }
    std::printf(
        "  bounds: %zu sweeps and %zu scan readings a band, %zu bands, %zu bytes a reading\n",
        run.limits().max_sweeps, run.limits().max_scan_readings, run.limits().max_bands,
        sizeof(ActivityReading));
    return 0;
}
