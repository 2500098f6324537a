// The whole window, connected to the in-process simulated radio and polling it in real
// time, as the operator meets it. Three figures, printed and never judged:
//   1. the radio's knob: how soon a turn made at the radio shows in the window's readout;
//   2. the UI thread: the longest pause of a 5 ms heartbeat while ten operator actions are
//      clicked one second apart, and how soon each click's first write reaches the radio;
//   3. the traffic: commands a second and the snapshot cycle, quiet and under the actions.
//
// Usage: bench_window [late reply ms (default 0)] [knob turns (default 20)]
// A late reply of about 40 ms gives the real radio's pace. A run takes about a minute:
// the quiet stretch lasts as long as the actions took.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/style.h"
#include "app/tidewell_app.h"
#include "cat/clock.h"
#include "cat/serial_port.h"
#include "radio/radio_tables.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"

using namespace tidewell;

namespace {

constexpr const char* PORT = "/dev/ttySIM0";
constexpr double ACTION_SPACING_S = 1.0;  // between two operator clicks
constexpr int TICK_MS = 5;                // heartbeat and readout look

struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double mean() const {
        return values.empty() ? 0.0
                              : std::accumulate(values.begin(), values.end(), 0.0) /
                                    static_cast<double>(values.size());
    }
    double max() const {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    }
};

// ---------------------------------------------------------------------------------------
// The radio's received commands with the moment each arrived. SimRadio keeps only the
// text, so the port the window opens is wrapped and every write is stamped as it reaches
// the radio, together with whether the UI thread sent it.

struct ArrivedCommand {
    double at;
    std::string text;  // with its ";"
    bool from_ui;
};

class CommandLog {
  public:
    void add(std::string_view bytes, double at, bool from_ui) {
        std::lock_guard<std::mutex> guard(_mutex);
        std::size_t start = 0;
        for (std::size_t end = bytes.find(';'); end != std::string_view::npos;
             end = bytes.find(';', start)) {
            _commands.push_back({at, std::string(bytes.substr(start, end - start + 1)), from_ui});
            start = end + 1;
        }
    }
    std::vector<ArrivedCommand> between(double from, double to) const {
        std::lock_guard<std::mutex> guard(_mutex);
        std::vector<ArrivedCommand> out;
        for (const auto& command : _commands) {
            if (command.at >= from && command.at < to) out.push_back(command);
        }
        return out;
    }

  private:
    mutable std::mutex _mutex;
    std::vector<ArrivedCommand> _commands;
};

class StampingPort : public SerialPort {
  public:
    StampingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<CommandLog> log,
                 std::shared_ptr<Clock> clock, std::thread::id ui_thread)
        : _inner(std::move(inner)), _log(std::move(log)), _clock(std::move(clock)),
          _ui_thread(ui_thread) {}

    bool is_open() const override { return _inner->is_open(); }
    void set_rts(bool asserted) override { _inner->set_rts(asserted); }
    void discard_input() override { _inner->discard_input(); }
    void discard_output() override { _inner->discard_output(); }
    void write_and_drain(std::string_view bytes) override {
        _inner->write_and_drain(bytes);  // the simulated radio has taken them on return
        _log->add(bytes, _clock->now(), std::this_thread::get_id() == _ui_thread);
    }
    std::string read_available() override { return _inner->read_available(); }
    void close() noexcept override { _inner->close(); }

  private:
    std::unique_ptr<SerialPort> _inner;
    std::shared_ptr<CommandLog> _log;
    std::shared_ptr<Clock> _clock;
    std::thread::id _ui_thread;
};

class SilentDialogs : public Dialogs {
  public:
    void warning(const std::string&, const std::string&) override {}
    void error(const std::string&, const std::string&) override {}
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

// The program's own environment, except that its one serial port is the simulated radio
// (remembered in the settings, so the window connects by itself as at a normal start).
AppEnvironment bench_environment(const QString& dir, std::shared_ptr<SimRadio> radio,
                                 std::shared_ptr<Clock> clock, std::shared_ptr<CommandLog> log) {
    QFile settings(QDir(dir).filePath("Tidewell_Settings.json"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write((std::string(R"({"port": ")") + PORT + "\"}").c_str());
    AppEnvironment env = AppEnvironment::real(dir);
    env.port_opener = [open = sim_port_opener(std::move(radio), clock), log, clock,
                       ui = std::this_thread::get_id()](const std::string& name, int baud) {
        return std::make_unique<StampingPort>(open(name, baud), log, clock, ui);
    };
    env.dialogs = std::make_shared<SilentDialogs>();
    env.list_ports = [] { return std::vector<SerialPortEntry>{port_named(PORT)}; };
    return env;
}

// ---------------------------------------------------------------------------------------
// Running the event loop: everything the window does on its UI thread happens in here, or
// in the clicks between two calls.

void run_events_for(double seconds) {
    if (seconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

bool run_events_until(const std::function<bool()>& done, double timeout_s) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(TICK_MS);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(static_cast<int>(timeout_s * 1000), &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return done();
}

// Ticks every 5 ms on the UI thread; a long gap between two ticks is time the UI thread
// spent on something else (an action, a snapshot applied, a repaint).
class Heartbeat {
  public:
    explicit Heartbeat(Clock& clock) : _clock(clock) {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(TICK_MS);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _last = _clock.now();
        _timer.start();
    }
    // A new stretch of the run begins: its worst gap is counted from here.
    void begin_stretch() { _stretch_worst = 0.0; }
    double stretch_worst_ms() const { return _stretch_worst * 1e3; }
    double worst_ms() const { return _worst * 1e3; }
    // Runs the event loop until the next tick, which counts the gap that has just ended
    // (a click that held the UI thread).
    void wait_for_tick() {
        const long seen = _ticks;
        run_events_until([&] { return _ticks != seen; }, 1.0);
    }

  private:
    void tick() {
        const double now = _clock.now();
        const double gap = now - _last;
        _last = now;
        _worst = std::max(_worst, gap);
        _stretch_worst = std::max(_stretch_worst, gap);
        ++_ticks;
    }

    Clock& _clock;
    QTimer _timer;
    double _last = 0.0;
    double _worst = 0.0;
    double _stretch_worst = 0.0;
    long _ticks = 0;
};

// ---------------------------------------------------------------------------------------
// The radio's own knob, turned from a thread of its own at random moments, and a look at
// the window's readout every 5 ms. A turn counts as shown once the readout shows its
// frequency or that of a later turn (the knob has gone on and the window followed).

class KnobTurns {
  public:
    KnobTurns(SimRadio& radio, Clock& clock, int count) : _radio(radio), _clock(clock), _count(count) {}
    ~KnobTurns() {
        if (_thread.joinable()) _thread.join();
    }

    void start() {
        _thread = std::thread([this] { turn_all(); });
    }
    // UI thread, every tick.
    void look(const std::string& readout) {
        const double now = _clock.now();
        std::lock_guard<std::mutex> guard(_mutex);
        std::optional<std::size_t> seen;
        for (std::size_t i = 0; i < _turns.size(); ++i) {
            if (_turns[i].mhz == readout) seen = i;
        }
        if (!seen) return;
        for (std::size_t i = 0; i <= *seen; ++i) {
            if (_turns[i].shown_at) continue;
            _turns[i].shown_at = now;
            if (i < *seen) ++_overtaken;
        }
    }
    bool all_shown() {
        std::lock_guard<std::mutex> guard(_mutex);
        return _done && std::all_of(_turns.begin(), _turns.end(),
                                    [](const Turn& t) { return t.shown_at.has_value(); });
    }
    bool turning_done() {
        std::lock_guard<std::mutex> guard(_mutex);
        return _done;
    }
    void report() {
        std::lock_guard<std::mutex> guard(_mutex);
        Figures delays;
        for (const auto& turn : _turns) {
            if (turn.shown_at) delays.add(*turn.shown_at - turn.at);
        }
        std::printf("knob → readout: mean %.2f s, max %.2f s (%zu turns, %zu overtaken by the "
                    "next turn, %zu never shown)\n",
                    delays.mean(), delays.max(), _turns.size(), _overtaken,
                    _turns.size() - delays.values.size());
    }

  private:
    struct Turn {
        std::string mhz;
        double at;
        std::optional<double> shown_at;
    };

    void turn_all() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> pause(0.1, 1.0);
        std::int64_t step = 100;
        for (int i = 0; i < _count; ++i) {
            _clock.sleep(pause(random));
            const double at = _clock.now();
            _radio.turn_dial(step, at);
            // Alternate up and down by a growing step: the VFO stays on the band and never
            // comes back to a frequency shown before.
            step = -step + (step > 0 ? -10 : 10);
            const SimState state = _radio.state();
            std::lock_guard<std::mutex> guard(_mutex);
            _turns.push_back({hz_to_mhz_string(state.hz[state.active]), at, std::nullopt});
        }
        std::lock_guard<std::mutex> guard(_mutex);
        _done = true;
    }

    SimRadio& _radio;
    Clock& _clock;
    const int _count;
    std::thread _thread;
    std::mutex _mutex;
    std::vector<Turn> _turns;
    std::size_t _overtaken = 0;
    bool _done = false;
};

// ---------------------------------------------------------------------------------------
// The operator's hands: widgets found by their object names, used as with mouse and keys.

class Operator {
  public:
    explicit Operator(TidewellApp& window) : _window(window) {}

    template <typename W>
    W* find(const char* name) {
        W* widget = _window.findChild<W*>(QString::fromLatin1(name));
        if (!widget) std::fprintf(stderr, "bench_window: no widget named %s\n", name);
        return widget;
    }
    void click(const char* name) {
        if (auto* button = find<QPushButton>(name)) button->click();
    }
    // Clicks into a field (which holds it against snapshots) and types over its text.
    void type(QLineEdit* edit, const char* text) {
        if (!edit) return;
        QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(edit, &focus);
        edit->selectAll();
        edit->insert(QString::fromLatin1(text));
    }
    void type(const char* name, const char* text) { type(find<QLineEdit>(name), text); }
    void type_offset(const char* text) {
        if (auto* spin = find<QSpinBox>("txOffsetSpin")) type(spin->findChild<QLineEdit*>(), text);
    }
    // One press of an arrow key on a closed choice box picks the neighbouring entry.
    void press_key(const char* name, int key) {
        auto* combo = find<QComboBox>(name);
        if (!combo) return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(combo, &press);
    }
    void choose(const char* name, const char* text) {
        if (auto* combo = find<QComboBox>(name)) combo->setCurrentText(QString::fromLatin1(text));
    }

  private:
    TidewellApp& _window;
};

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One operator action and the first write it makes to the radio, which tells it apart
// from the pollers' reads.
struct Action {
    const char* name;
    std::function<void(Operator&)> act;
    std::function<bool(const std::string&)> is_first_write;
};

std::vector<Action> operator_actions() {
    const auto exactly = [](const char* command) {
        return [command](const std::string& c) { return c == command; };
    };
    const auto prefix = [](const char* p) {
        return [p](const std::string& c) { return starts_with(c, p); };
    };
    const auto frequency_write = [](const char* vfo) {
        return [vfo](const std::string& c) { return starts_with(c, vfo) && c.size() > 3; };
    };
    return {
        {"Set Freq 14.074",
         [](Operator& o) {
             o.type("targetFreq", "14.074000");
             o.click("setFreq");
         },
         exactly("FA014074000;")},
        {"Set Band (20m)", [](Operator& o) { o.click("setBand"); }, prefix("BS")},
        {"band choice (down)", [](Operator& o) { o.press_key("targetBand", Qt::Key_Down); },
         prefix("BS")},
        {"memory 4 Recall",
         [](Operator& o) {
             o.choose("memorySlotCombo", "4");
             o.click("memoryRecallBtn");
         },
         prefix("BS")},
        {"Swap A/B", [](Operator& o) { o.click("swapVfos"); }, exactly("SV;")},
        {"Set All 14.250",
         [](Operator& o) {
             o.type("targetFreq", "14.250000");
             o.click("setAll");
         },
         prefix("BS")},
        {"split on +5000 Hz",
         [](Operator& o) {
             o.type_offset("5000");
             o.click("splitOnButton");
         },
         frequency_write("FB")},
        {"split off", [](Operator& o) { o.click("splitOffButton"); }, exactly("ST0;")},
        {"Select VFO B", [](Operator& o) { o.click("selectVfoB"); }, exactly("VS1;")},
        // "NB0;" alone is the snapshot's read.
        {"NB", [](Operator& o) { o.click("nbButton"); },
         [](const std::string& c) { return starts_with(c, "NB0") && c.size() == 5; }},
    };
}

struct Outcome {
    double clicked_at;
    double stall_ms;  // the heartbeat's worst gap from the click to the next one
};

// The first command the action writes after its click. Actions run in the order made, so
// the search starts past the previous action's first write: a click made while earlier
// actions still wait has its first write after theirs.
std::optional<ArrivedCommand> first_write(const CommandLog& log, const Action& action,
                                          double from, double after, double to) {
    for (const auto& command : log.between(from, to)) {
        if (command.at > after && action.is_first_write(command.text)) return command;
    }
    return std::nullopt;
}

void print_actions(const std::vector<Action>& actions, const std::vector<Outcome>& outcomes,
                   const CommandLog& log, double busy_to) {
    const double spent = busy_to - outcomes.front().clicked_at;
    std::printf("actions (%zu in %.1f s, clicks meant %.0f s apart)   click → first write   "
                "worst stall until the next click\n",
                actions.size(), spent, ACTION_SPACING_S);
    double previous_write = 0.0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto first =
            first_write(log, actions[i], outcomes[i].clicked_at, previous_write, busy_to);
        if (first) {
            previous_write = first->at;
            std::printf("  %-20s %-14s %8.1f ms %20.0f ms\n", actions[i].name, first->text.c_str(),
                        (first->at - outcomes[i].clicked_at) * 1e3, outcomes[i].stall_ms);
        } else {
            std::printf("  %-20s %-14s %11s %20.0f ms\n", actions[i].name, "(none)", "-",
                        outcomes[i].stall_ms);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Traffic over a stretch of the run, from the stamped log.

struct Traffic {
    double seconds = 0.0;
    std::size_t commands = 0;
    std::size_t from_ui = 0;
    std::size_t s_meter_reads = 0;
    Figures cycle;  // seconds between the starts of two snapshots
    std::size_t snapshots = 0;
    std::size_t ui_snapshots = 0;  // of those, read by the UI thread (a refresh)

    double per_second(std::size_t count) const {
        return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
    }
    double rate() const { return per_second(commands); }
};

// "ID;" is read once in every snapshot and nowhere else once the link is up, so its
// arrivals mark the snapshots, whichever thread reads them.
Traffic traffic_between(const CommandLog& log, double from, double to) {
    Traffic t;
    t.seconds = to - from;
    std::optional<double> last_snapshot;
    for (const auto& command : log.between(from, to)) {
        ++t.commands;
        if (command.from_ui) ++t.from_ui;
        if (command.text == "SM0;") ++t.s_meter_reads;
        if (command.text != "ID;") continue;
        ++t.snapshots;
        if (command.from_ui) ++t.ui_snapshots;
        if (last_snapshot) t.cycle.add(command.at - *last_snapshot);
        last_snapshot = command.at;
    }
    return t;
}

double ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

void print_traffic(const Traffic& quiet, const Traffic& busy) {
    const auto percent = [](std::size_t part, std::size_t whole) {
        return 100.0 * ratio(static_cast<double>(part), static_cast<double>(whole));
    };
    std::printf("traffic (%.1f s each)           quiet     actions   actions/quiet\n",
                quiet.seconds);
    std::printf("  commands a second         %8.1f    %8.1f    %8.2f\n", quiet.rate(),
                busy.rate(), ratio(busy.rate(), quiet.rate()));
    const double quiet_sm = quiet.per_second(quiet.s_meter_reads);
    const double busy_sm = busy.per_second(busy.s_meter_reads);
    std::printf("  S-meter reads a second    %8.1f    %8.1f    %8.2f\n", quiet_sm, busy_sm,
                ratio(busy_sm, quiet_sm));
    std::printf("  snapshot cycle, mean      %8.2f s  %8.2f s  %8.2f\n", quiet.cycle.mean(),
                busy.cycle.mean(), ratio(busy.cycle.mean(), quiet.cycle.mean()));
    std::printf("  snapshot cycle, max       %8.2f s  %8.2f s  %8.2f\n", quiet.cycle.max(),
                busy.cycle.max(), ratio(busy.cycle.max(), quiet.cycle.max()));
    std::printf("  snapshots                 %8zu    %8zu\n", quiet.snapshots, busy.snapshots);
    std::printf("    of them UI-thread       %8zu    %8zu\n", quiet.ui_snapshots,
                busy.ui_snapshots);
    std::printf("  commands from UI thread   %8.1f %%  %8.1f %%\n",
                percent(quiet.from_ui, quiet.commands), percent(busy.from_ui, busy.commands));
}

bool log_area_shows(TidewellApp& window, const char* text) {
    const auto* area = window.findChild<QPlainTextEdit*>(QStringLiteral("logText"));
    return area && area->toPlainText().contains(QString::fromLatin1(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int late_ms = argc > 1 ? std::atoi(argv[1]) : 0;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 20;
    QApplication app(argc, argv);
    apply_tidewell_style(app);

    auto clock = steady_clock();
    auto radio = std::make_shared<SimRadio>();
    radio->set_late_ms(late_ms);
    auto log = std::make_shared<CommandLog>();
    QTemporaryDir dir;

    const double started = clock->now();
    TidewellApp window(bench_environment(dir.path(), radio, clock, log));
    window.resize(1600, 980);
    window.show();
    if (!run_events_until([&] { return window.vars().selected_freq_var.get() != "-"; }, 20)) {
        std::printf("the window never showed a frequency; no figures\n");
        return 0;
    }
    const double connected = clock->now() - started;
    // The readouts of the start and of the connect set the target fields; let them end
    // before anything is measured.
    run_events_until([&] { return log_area_shows(window, "readout loaded from radio."); }, 15);
    run_events_for(1.5);

    std::printf("Tidewell window against the simulated radio: replies %d ms late, real time, "
                "offscreen\n", late_ms);
    std::printf("connected and showing a frequency %.2f s after start\n", connected);

    Heartbeat heartbeat(*clock);
    heartbeat.start();

    // 1. The knob.
    KnobTurns knob(*radio, *clock, turns);
    QTimer readout_look;
    readout_look.setTimerType(Qt::PreciseTimer);
    readout_look.setInterval(TICK_MS);
    QObject::connect(&readout_look, &QTimer::timeout,
                     [&] { knob.look(window.vars().selected_freq_var.get()); });
    readout_look.start();
    heartbeat.begin_stretch();
    knob.start();
    run_events_until([&] { return knob.turning_done(); }, 120);
    run_events_until([&] { return knob.all_shown(); }, 8);
    readout_look.stop();
    const double knob_stall = heartbeat.stretch_worst_ms();
    knob.report();

    // 2. The actions, clicked a second apart; a click that holds the UI thread longer
    // than that is followed as soon as the window answers again, as the operator can.
    const auto actions = operator_actions();
    Operator hands(window);
    std::vector<Outcome> outcomes;
    double action_stall = 0.0;
    const double busy_from = clock->now();
    double next_click = busy_from;
    for (const Action& action : actions) {
        run_events_for(next_click - clock->now());
        heartbeat.begin_stretch();
        const double clicked_at = clock->now();
        action.act(hands);
        heartbeat.wait_for_tick();
        next_click = clicked_at + ACTION_SPACING_S;
        run_events_for(next_click - clock->now());
        outcomes.push_back({clicked_at, heartbeat.stretch_worst_ms()});
        action_stall = std::max(action_stall, heartbeat.stretch_worst_ms());
    }
    // Actions still queued at the station finish before the quiet stretch begins.
    heartbeat.begin_stretch();
    run_events_until([&] { return window.pending_actions() == 0; }, 60);
    action_stall = std::max(action_stall, heartbeat.stretch_worst_ms());
    const double busy_to = clock->now();

    // 3. A quiet stretch as long as the actions took, for the traffic's comparison.
    heartbeat.begin_stretch();
    const double quiet_from = clock->now();
    run_events_for(busy_to - busy_from);
    const double quiet_to = clock->now();
    const double quiet_stall = heartbeat.stretch_worst_ms();

    std::printf("UI-thread stall (heartbeat every %d ms): worst %.0f ms over the run; "
                "knob stretch %.0f ms, actions %.0f ms, quiet %.0f ms\n",
                TICK_MS, heartbeat.worst_ms(), knob_stall, action_stall, quiet_stall);
    print_actions(actions, outcomes, *log, busy_to);
    print_traffic(traffic_between(*log, quiet_from, quiet_to),
                  traffic_between(*log, busy_from, busy_to));
    window.close();
    return 0;
}
