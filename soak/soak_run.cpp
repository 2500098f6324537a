/*
 * Soaks the real window against a simulated radio, puts faults on that radio and judges how the
 * window comes back. run() sets up the simulator, the environment and the window, then enters the
 * event loop, where a timer steps a phase machine from connecting through alternating quiet and
 * fault periods to finishing. Log lines report losses and connections, while the station's
 * snapshot counter shows that polling has resumed; both meet in _in_service, which settles each
 * fault's episode. The results gather in _figures, whose failures decide the exit status.
 */
#include "soak/soak_run.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "app/tidewell_app.h"
#include "cat/termios_port.h"
#include "soak/rigsim_child.h"
#include "soak/ui_watchdog.h"

namespace tidewell::soak {

namespace {

// Phase changes and returns to service are noticed on a tick, so the times measured from them are
// about this coarse.
constexpr int TICK_MS = 100;
constexpr double SAMPLE_EVERY_S = 5.0;
constexpr double PROGRESS_EVERY_S = 60.0;

// The real window, with its message log also read by the soak. Every line the window
// logs after construction passes here; nothing else differs.
class ObservedWindow : public TidewellApp {
  public:
    ObservedWindow(AppEnvironment env, std::function<void(const std::string&)> on_log)
        : TidewellApp(std::move(env)), _on_log(std::move(on_log)) {}

    // Lines logged while the TidewellApp constructor runs miss this override, because virtual
    // calls made there stay in the base class. The base handles the line before the soak reacts to
    // it.
    void _log(const std::string& message, const std::string& event = "INFO") override {
        TidewellApp::_log(message, event);
        if (_on_log) _on_log(message);
    }

  private:
    std::function<void(const std::string&)> _on_log;
};

bool starts_with(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// Minutes and seconds with the fraction cut off and no hours: 125.9 gives "  2:05" and 3725 gives
// " 62:05".
std::string clock_text(double seconds) {
    const long whole = static_cast<long>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3ld:%02ld", whole / 60, whole % 60);
    return buf;
}

}  // namespace

// Nothing the soak does is an operator action, so no dialog may appear; each is counted
// and answered "no" without showing anything.
class CountingDialogs : public Dialogs {
  public:
    void warning(const std::string& title, const std::string&) override { note("warning", title); }
    void error(const std::string& title, const std::string&) override { note("error", title); }
    bool ask_yes_no(const std::string& title, const std::string&) override {
        note("question", title);
        return false;
    }

    int count = 0;
    std::string first;

  private:
    void note(const std::string& kind, const std::string& title) {
        // The count is compared before it is raised, so only the first dialog's text is kept.
        if (count++ == 0) first = kind + " \"" + title + "\"";
    }
};

// The later initialisers read _options because the parameter has been moved from. _options must
// therefore stay declared ahead of _plan, _memory and _heap.
SoakRun::SoakRun(SoakOptions options, QString rigsim_program)
    : _options(std::move(options)),
      _rigsim_program(std::move(rigsim_program)),
      _plan(_options.seed, _options.fault_interval_s),
      _memory(_options.warmup()),
      _heap(_options.warmup()) {
    _figures.seed = _options.seed;
    _figures.fault_interval_s = _options.fault_interval_s;
    _figures.stall_limit_s = _options.stall_limit_s;
    _figures.recovery_limit_s = _options.recovery_limit_s;
    _figures.warmup_s = _options.warmup();
    _figures.clear_log_s = _options.clear_log_s;
}

// Defined here, where the types behind the unique_ptr members are complete, as deleting them
// requires.
SoakRun::~SoakRun() = default;

// Seconds since _t0, the scale of every scheduled and recorded time in the run; it means nothing
// until run() has set _t0.
double SoakRun::_now() const {
    return _clock->now() - _t0;
}

int SoakRun::run() {
    if (!_dir.isValid()) {
        std::cerr << "tidewell-soak: cannot make a temporary folder\n";
        return 1;
    }
    // Both paths lie in the run's own temporary folder, which QTemporaryDir removes when this
    // object is destroyed.
    const QString link = _dir.filePath("ftdx10-link");
    const QString data = _dir.filePath("data");
    QDir().mkpath(data);

    _rigsim = std::make_unique<RigsimChild>(_rigsim_program, link, _options.seed,
                                            _options.realistic);
    QString error;
    if (!_rigsim->start(error)) {
        std::cerr << "tidewell-soak: " << error.toStdString() << "\n";
        return 1;
    }

    _traffic = std::make_shared<TrafficCounts>();
    _dialogs = std::make_shared<CountingDialogs>();

    // The program's own environment, except: the port list names the simulator's link,
    // dialogs are counted rather than shown, and there is no sound layer.
    AppEnvironment env;
    env.data_dir = data;
    env.port_opener = counting_opener(open_termios_port, _traffic);
    // The window and the soak share one clock.
    env.clock = _clock;
    env.dialogs = _dialogs;
    // The lambda keeps its own copy of the path and offers exactly one port.
    env.list_ports = [port = link.toStdString()] { return std::vector<SerialPortEntry>{port_named(port)}; };
    env.wall_time = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };

    std::cout << "tidewell-soak: " << _options.seconds << " s against "
              << _rigsim_program.toStdString() << (_options.realistic ? " (realistic radio)" : "")
              << ", seed " << _options.seed << ", a fault every ~"
              << _options.fault_interval_s << " s; memory judged after " << _options.warmup()
              << " s" << std::endl;

    // Taken before the window is constructed, so the limit on the first connection covers its
    // start-up too, and log callbacks already have a valid time.
    _t0 = _clock->now();
    _window = std::make_unique<ObservedWindow>(std::move(env),
                                               [this](const std::string& m) { _on_log(m); });
    _window->show();

    // At least 30 s, however small the stall limit: a limit of 5 s gives 30 s, one of 10 s gives
    // 40 s.
    const double give_up_s = std::max(30.0, 4 * _options.stall_limit_s);
    _watchdog = std::make_unique<UiWatchdog>(_options.stall_limit_s, give_up_s, [](double gap) {
        std::fprintf(stderr,
                     "tidewell-soak: the UI thread has not turned for %.0f s: the window hung; "
                     "giving up\n",
                     gap);
        // This runs on the watchdog's thread while the UI thread is stuck, so _Exit leaves without
        // running destructors. It need not flush stdio, hence the flush here. Status 3 tells a
        // hang from the 1 of a failed run.
        std::fflush(stdout);
        std::_Exit(3);
    });
    _watchdog->start();
    QObject::connect(&_ticker, &QTimer::timeout, [this] { _tick(); });
    _ticker.start(TICK_MS);

    QCoreApplication::exec();

    // Both stop before the figures are read: the watchdog's values are then final, and the time
    // taken to close the window does not count as a stall.
    _ticker.stop();
    _watchdog->stop();
    // Waiting for the last recovery can run past the planned length, which is not reported: 3612 s
    // of a 3600 s run shows as 3600. A run that ends early shows its real length.
    _figures.seconds = std::min(_now(), _options.seconds);
    _figures.longest_ui_gap_s = _watchdog->longest_gap_s();
    _figures.ui_stalls = _watchdog->stalls();
    const RadioRecord record = _window->station().record();
    _figures.polls = record.snapshots;
    _figures.sm_reads = record.s_meter_reads;
    _figures.commands = _traffic->commands;
    _figures.link = _window->cat().stats();
    _figures.realistic = _options.realistic;
    _figures.line_errors = _traffic->line_errors;
    _figures.port_opens = _traffic->opens;
    _figures.open_failures = _traffic->open_failures;
    _figures.dialogs = _dialogs->count;
    _figures.first_dialog = _dialogs->first;
    _figures.in_service_at_end = _in_service;
    // Forced, so the verdicts below include the state at the very end whatever the sampling
    // interval.
    _sample(true);
    if (const auto memory = read_own_memory()) {
        _figures.final_rss_kb = memory->rss_kb;
        _figures.peak_hwm_kb = memory->hwm_kb;
    }
    _figures.memory = _memory.verdict();
    _figures.heap = _heap.verdict();
    // An empty document still has one block, so one is taken off and an empty log area counts as
    // 0.
    if (auto* text = _window->log_text())
        _figures.log_lines_shown = text->document()->blockCount() - 1;
    _figures.log_file_bytes = QFileInfo(_window->log_file_path()).size();

    // Closed as the title-bar button does.
    QElapsedTimer closing;
    closing.start();
    _window->close();
    _figures.close_ms = static_cast<double>(closing.elapsed());
    // The window goes before the simulator is stopped, so that closing it is not met by a radio
    // vanishing at the same moment.
    _window.reset();
    QCoreApplication::processEvents();
    _rigsim->stop();

    print_report(std::cout, _figures);
    return _figures.failures().empty() ? 0 : 1;
}

void SoakRun::_tick() {
    // A tick may still arrive after _finish() has asked the event loop to exit.
    if (_done) return;
    const double now = _now();
    // Comes first, so the phases below judge by the newest snapshot.
    _update_service();
    _sample(false);
    if (now >= _next_progress_at) {
        _progress();
        // Steps from the due time, not from now, so the lines keep to whole minutes; after a long
        // stall the overdue ones follow on successive ticks.
        _next_progress_at += PROGRESS_EVERY_S;
    }
    // _next_clear_at is still 0 while connecting, so without the phase test the log would be
    // cleared on the first tick. An interval of 0 turns clearing off.
    if (_options.clear_log_s > 0 && now >= _next_clear_at && _phase != Phase::Connecting) {
        // As the operator would: the log area keeps every line until its button clears it.
        if (auto* button = _window->findChild<QAbstractButton*>("_log_clear_btn")) {
            button->click();
        } else {
            _window->_clear_log_display();
        }
        ++_figures.log_clears;
        _next_clear_at = now + _options.clear_log_s;
    }
    if (!_rigsim->running()) {
        _figures.simulator_died = true;
        _finish();
        return;
    }

    const double end = _options.seconds;
    switch (_phase) {
        case Phase::Connecting:
            if (_in_service) {
                if (const auto memory = read_own_memory())
                    _figures.rss_connected_kb = memory->rss_kb;
                _phase = Phase::Quiet;
                _next_fault_at = now + _plan.pause_s();
                _next_clear_at = now + _options.clear_log_s;
            } else if (now > _options.recovery_limit_s) {
                // The recovery limit also serves as the limit for the first connection, counted
                // from _t0.
                _figures.never_connected = true;
                _finish();
            }
            break;
        case Phase::Quiet:
            // Tested before the fault is due, so no fault starts once the planned time is up. A
            // due fault also waits until the previous one is settled, which keeps at most one
            // episode open. That episode stays open through the pause, so a loss logged only after
            // the radio returned is still laid to its fault.
            if (now >= end) {
                _phase = Phase::Finishing;
                _finishing_since = now;
            } else if (now >= _next_fault_at && _settle_episode(false)) {
                _start_fault();
            }
            break;
        case Phase::Holding:
            // The end of the run cuts a hold short, so the radio is restored before the final
            // wait.
            if (now >= _clear_at || now >= end) {
                _end_fault();
                _next_fault_at = now + _plan.pause_s();
                _phase = now >= end ? Phase::Finishing : Phase::Quiet;
                _finishing_since = now;
            }
            break;
        case Phase::Finishing: {
            // The last fault gets its full time to recover; so does a window that is not
            // polling for any other reason.
            const bool timed_out = now - _finishing_since > _options.recovery_limit_s;
            if (_settle_episode(false) && (_in_service || timed_out)) _finish();
            break;
        }
    }
}

// Recognises events by how the line begins, so these prefixes must match the window's wording
// exactly; a reworded message would silently drop out of the count.
void SoakRun::_on_log(const std::string& message) {
    if (starts_with(message, "Polling stopped: ")) {
        ++_figures.failed_polls;
    } else if (starts_with(message, "Connection lost")) {
        ++_figures.disconnects;
        _in_service = false;
        _last_loss_at = _now();
        // With no episode open, no fault explains the loss.
        if (_episode) {
            _episode->lost = true;
        } else {
            ++_figures.unprovoked_losses;
        }
    } else if (starts_with(message, "Connected to ")) {
        // Does not restore _in_service: a link counts as working only once a snapshot has been
        // read over it.
        ++_figures.connects;
    } else if (starts_with(message, "Auto-connect failed")) {
        ++_figures.failed_attempts;
    }
}

void SoakRun::_update_service() {
    const std::uint64_t polls = _window->station().record().snapshots;
    if (polls == _polls_seen) return;
    _polls_seen = polls;
    // Back in service: a snapshot read after the latest loss (seen within a tick), on a
    // link the window shows as connected.
    const double at = _now();
    if (!_in_service && at > _last_loss_at &&
        starts_with(_window->vars().connected_var.get(), "Connected")) {
        _in_service = true;
        // Set only on the change into service, so recovery is timed to the first snapshot noticed,
        // not to later ones.
        _in_service_since = at;
    }
}

void SoakRun::_sample(bool force) {
    const double now = _now();
    if (!force && now < _next_sample_at) return;
    _next_sample_at = now + SAMPLE_EVERY_S;
    const auto memory = read_own_memory();
    if (!memory) return;
    _memory.add(now, memory->rss_kb);
    // A negative value is kept out of the heap track, where it would distort the verdict.
    if (memory->heap_kb >= 0) _heap.add(now, memory->heap_kb);
    if (now >= _options.warmup()) {
        // Zero means not yet taken, as a running process has at least one thread. A run that ends
        // before the warm-up leaves both thread figures untouched.
        if (_figures.threads_at_warmup == 0) _figures.threads_at_warmup = memory->threads;
        _figures.threads_at_end = memory->threads;
    }
}

void SoakRun::_start_fault() {
    const Fault fault = _plan.next_fault();
    for (const auto& line : fault.start) _rigsim->send(line);
    ++_figures.fault_count;
    ++_figures.faults[fault.name];
    const double hold = _plan.hold_s();
    _clear_at = _now() + hold;
    // cleared_at starts at -1, which keeps the episode from being settled until _end_fault()
    // stamps it.
    _episode = Episode{fault};
    _phase = Phase::Holding;
    std::cout << "[" << clock_text(_now()) << "] fault: " << fault.name << " for " << std::fixed
              << std::setprecision(1) << hold << " s" << std::endl;
}

void SoakRun::_end_fault() {
    if (!_episode) return;
    for (const auto& line : _episode->fault.end) _rigsim->send(line);
    _episode->cleared_at = _now();
}

bool SoakRun::_settle_episode(bool force) {
    if (!_episode) return true;
    // A fault still on the radio cannot be settled, not even by force.
    if (_episode->cleared_at < 0) return false;
    const std::string when = "[" + clock_text(_now()) + "]   ";
    if (_in_service) {
        if (_episode->lost) {
            // The window may be back before the fault is cleared: back at 98 s and cleared at 100
            // s gives 0, not -2. Back at 103.4 s gives 3.4.
            const double took = std::max(0.0, _in_service_since - _episode->cleared_at);
            _figures.recovery_s.push_back(took);
            std::cout << when << "polling again " << std::fixed << std::setprecision(1) << took
                      << " s after the radio returned" << std::endl;
        } else {
            // No loss was logged during the episode, so there is no recovery time to record.
            ++_figures.rode_through;
        }
        _episode.reset();
        return true;
    }
    if (force || _now() - _episode->cleared_at > _options.recovery_limit_s) {
        _figures.not_recovered.push_back(_episode->fault.name);
        std::cout << when << "NOT polling " << _options.recovery_limit_s
                  << " s after the radio returned from: " << _episode->fault.name << std::endl;
        // Dropped so that the schedule can go on; a later return of this window is not recorded as
        // a recovery from this fault.
        _episode.reset();
        return true;
    }
    return false;
}

void SoakRun::_finish() {
    if (_done) return;
    _done = true;
    _settle_episode(true);
    // Makes exec() return in run(), which writes the report; the 0 is not the process's exit
    // status.
    QCoreApplication::exit(0);
}

void SoakRun::_progress() {
    long rss_kb = 0;
    if (const auto memory = read_own_memory()) rss_kb = memory->rss_kb;
    int lines = 0;
    if (auto* text = _window->log_text()) lines = text->document()->blockCount() - 1;
    // The first connection is no reconnection, so one is taken off: 4 connects show as 3, and none
    // shows as 0.
    std::cout << "[" << clock_text(_now()) << "] polls " << _window->station().record().snapshots << ", faults "
              << _figures.fault_count << ", losses " << _figures.disconnects << ", reconnects "
              << std::max(0, _figures.connects - 1) << ", RSS " << std::fixed
              << std::setprecision(1) << static_cast<double>(rss_kb) / 1024.0 << " MB, log area "
              << lines << " lines" << std::endl;
}

}  // namespace tidewell::soak
