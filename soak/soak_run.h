// One soak run: the simulated radio as a child process, the real window over a termios
// port to it, and a schedule on the UI thread that puts faults on the radio, clears them
// and watches the window come back.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "cat/clock.h"
#include "soak/counting_port.h"
#include "soak/fault_plan.h"
#include "soak/memory_probe.h"
#include "soak/soak_options.h"
#include "soak/soak_report.h"

namespace tidewell {
class TidewellApp;
}

namespace tidewell::soak {

class RigsimChild;
class UiWatchdog;
class CountingDialogs;

class SoakRun {
  public:
    SoakRun(SoakOptions options, QString rigsim_program);
    ~SoakRun();

    // Runs the whole soak on the current QApplication and prints the report; returns the
    // process exit status.
    int run();

  private:
    enum class Phase { Connecting, Quiet, Holding, Finishing };
    struct Episode {
        Fault fault;
        double cleared_at = -1;  // seconds into the run; negative while the fault is on
        bool lost = false;       // the window lost the link meanwhile
    };

    double _now() const;
    void _tick();
    void _on_log(const std::string& message);
    void _update_service();
    void _sample(bool force);
    void _start_fault();
    void _end_fault();
    // Settles the previous fault once polling runs again (or the limit passed); returns
    // whether it is settled.
    bool _settle_episode(bool force);
    void _finish();
    void _progress();

    SoakOptions _options;
    QString _rigsim_program;
    QTemporaryDir _dir;
    std::unique_ptr<RigsimChild> _rigsim;
    std::shared_ptr<Clock> _clock = steady_clock();
    std::shared_ptr<TrafficCounts> _traffic;
    std::shared_ptr<CountingDialogs> _dialogs;
    std::unique_ptr<TidewellApp> _window;
    std::unique_ptr<UiWatchdog> _watchdog;
    FaultPlan _plan;
    MemoryTrack _memory;  // resident size
    MemoryTrack _heap;    // what malloc has handed out
    QTimer _ticker;
    SoakFigures _figures;

    double _t0 = 0;
    Phase _phase = Phase::Connecting;
    std::optional<Episode> _episode;
    double _next_fault_at = 0;
    double _clear_at = 0;
    double _finishing_since = 0;

    bool _in_service = false;
    double _in_service_since = 0;
    double _last_loss_at = -1e9;
    std::uint64_t _polls_seen = 0;

    double _next_sample_at = 0;
    double _next_progress_at = 60;
    double _next_clear_at = 0;
    bool _done = false;
};

}  // namespace tidewell::soak
