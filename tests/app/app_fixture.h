// A harness for driving the real TidewellApp offscreen: a temporary data folder, the
// in-process simulated radio as the serial port, recorded dialogs, a fixed port list and
// a clock that runs faster than real time. Tests act as the operator does (click, type,
// answer dialogs) and then check the log, the window and what the radio received.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/style.h"
#include "app/tidewell_app.h"
#include "cat/clock.h"
#include "cat/serial_port.h"
#include "cat/termios_port.h"
#include "dsp/panel/audio_backend.h"
#include "radio/errors.h"
#include "sim/sim_port.h"
#include "sim/sim_radio.h"

namespace tidewell::testing {

// Real time run `scale` times faster: a sleep of s seconds takes s / scale real seconds
// and now() advances `scale` times faster than the wall, so reply delays, poll pauses and
// the transmit time-out keep their proportions while the threads really run side by side.
class ScaledClock : public Clock {
  public:
    explicit ScaledClock(double scale) : _scale(scale), _start(std::chrono::steady_clock::now()) {}

    double scale() const { return _scale; }

    double now() const override {
        if (_held) return _held_at.load();
        const std::chrono::duration<double> real = std::chrono::steady_clock::now() - _start;
        return 1000.0 + real.count() * _scale;
    }

    // Stops the clock at the next whole second, where sums of halves stay exact, so a test
    // can put it exactly on a limit with step(). Sleeps still take their real time; a
    // worker's pause then lasts until it is told to stop. Only for windows without
    // pollers, or whose pollers may stall.
    void hold() {
        _held_at = std::ceil(now());
        _held = true;
    }
    void step(double seconds) { _held_at = _held_at.load() + seconds; }

    void sleep(double seconds) override {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds / _scale));
    }

    bool sleep_while(double seconds, const std::atomic<bool>& keep_running) override {
        const double until = now() + seconds;
        while (keep_running.load()) {
            const double left = until - now();
            if (left <= 0) break;
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::min(left / _scale, 0.002)));
        }
        return keep_running.load();
    }

  private:
    double _scale;
    std::chrono::steady_clock::time_point _start;
    std::atomic<bool> _held{false};
    std::atomic<double> _held_at{0.0};
};

struct ShownDialog {
    std::string kind;  // "warning", "error", "question", "save file" or "open file"
    std::string title;
    std::string text;
};

// Records every dialog instead of showing it; questions take the queued answers, then
// `default_answer`.
class RecordingDialogs : public Dialogs {
  public:
    void warning(const std::string& title, const std::string& text) override {
        record({"warning", title, text});
    }
    void error(const std::string& title, const std::string& text) override {
        record({"error", title, text});
    }
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        record({"question", title, text});
        std::lock_guard<std::mutex> guard(_mutex);
        if (_answers.empty()) return default_answer;
        const bool answer = _answers.front();
        _answers.pop_front();
        return answer;
    }

    void answer_next(bool yes) {
        std::lock_guard<std::mutex> guard(_mutex);
        _answers.push_back(yes);
    }
    // A file chooser's answer: the file, or a cancel when none is queued. The recorded
    // text is where the chooser started.
    std::optional<std::filesystem::path> choose_save_file(const std::string& title,
                                                          const std::filesystem::path& suggested,
                                                          const std::string&) override {
        record({"save file", title, suggested.string()});
        return next_file();
    }
    std::optional<std::filesystem::path> choose_open_file(const std::string& title,
                                                          const std::filesystem::path& folder,
                                                          const std::string&) override {
        record({"open file", title, folder.string()});
        return next_file();
    }
    void choose_next(std::filesystem::path file) {
        std::lock_guard<std::mutex> guard(_mutex);
        _files.push_back(std::move(file));
    }
    std::vector<ShownDialog> shown() const {
        std::lock_guard<std::mutex> guard(_mutex);
        return _shown;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& dialog : shown()) out.push_back(dialog.title);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(_mutex);
        _shown.clear();
    }

    bool default_answer = false;

  private:
    void record(ShownDialog dialog) {
        std::lock_guard<std::mutex> guard(_mutex);
        _shown.push_back(std::move(dialog));
    }

    std::optional<std::filesystem::path> next_file() {
        std::lock_guard<std::mutex> guard(_mutex);
        if (_files.empty()) return std::nullopt;
        std::filesystem::path file = std::move(_files.front());
        _files.pop_front();
        return file;
    }

    mutable std::mutex _mutex;
    std::vector<ShownDialog> _shown;
    std::deque<bool> _answers;
    std::deque<std::filesystem::path> _files;
};

// One row of rig_log.csv.
struct LogRow {
    std::string timestamp;
    std::string event;
    std::string details;
};

// Reads the CSV log independently of the program's own reader: quoted fields with doubled
// quotes, rows ended by CR LF (line breaks inside quotes belong to the field).
inline std::vector<std::vector<std::string>> read_csv_rows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::string text = file.readAll().toStdString();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, field_started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            field_started = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            field_started = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (field_started || !field.empty() || !row.empty()) row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            field_started = false;
        } else {
            field += c;
            field_started = true;
        }
    }
    if (field_started || !field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// The one QApplication of the test program, offscreen, with the program's style.
inline QApplication& test_application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tidewell_app_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction is not worth the risk.
    auto* app = new QApplication(argc, argv);
    apply_tidewell_style(*app);
    return *app;
}

// The environment of a window on the real termios port `port` with the real clocks, its
// files in `data_dir` and its dialogs recorded: for runs against tidewell-rigsim.
inline AppEnvironment real_port_environment(const QString& data_dir, const std::string& port,
                                            std::shared_ptr<Dialogs> dialogs) {
    AppEnvironment env;
    env.data_dir = data_dir;
    env.port_opener = open_termios_port;
    env.clock = steady_clock();
    env.dialogs = std::move(dialogs);
    env.list_ports = [port] { return std::vector<SerialPortEntry>{port_named(port)}; };
    env.wall_time = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };
    return env;
}

struct AppOptions {
    // What the system lists as serial ports, in order.
    std::vector<SerialPortEntry> ports{port_named("/dev/ttySIM0")};
    // Port names that cannot be opened (a device that is not there).
    std::vector<std::string> absent_ports;
    // Port names the system refuses to open for this user (permission denied).
    std::vector<std::string> denied_ports;
    // The data folder, relative to the test's temporary folder (the temporary folder
    // itself when empty); it need not exist yet.
    QString data_subfolder;
    // What the window is told about its data folder at start-up.
    std::string data_dir_note;
    // Written as Tidewell_Settings.json before the window starts (none when empty).
    std::string settings_json;
    // How much faster than real time the clock runs.
    double time_scale = 20.0;
    // The sound layer of the DSP panel; none means "not available".
    std::shared_ptr<AudioBackend> audio;
    // Why the sound layer could not start (with no `audio`), as the real one reports it.
    std::string audio_failure;
    // The bounds of the radio-sharing servers.
    SharingLimits sharing_limits;

    AppOptions& with_ports(const std::vector<std::string>& names) {
        ports.clear();
        for (const auto& name : names) ports.push_back(port_named(name));
        return *this;
    }
    // Ports with what the system tells about them.
    AppOptions& with_port_entries(std::vector<SerialPortEntry> entries) {
        ports = std::move(entries);
        return *this;
    }
    AppOptions& with_absent_ports(std::vector<std::string> names) {
        absent_ports = std::move(names);
        return *this;
    }
    AppOptions& with_denied_ports(std::vector<std::string> names) {
        denied_ports = std::move(names);
        return *this;
    }
    AppOptions& with_data_folder(QString subfolder, std::string note) {
        data_subfolder = std::move(subfolder);
        data_dir_note = std::move(note);
        return *this;
    }
    AppOptions& with_settings(std::string json) {
        settings_json = std::move(json);
        return *this;
    }
    AppOptions& with_audio(std::shared_ptr<AudioBackend> backend) {
        audio = std::move(backend);
        return *this;
    }
    AppOptions& with_sharing_limits(SharingLimits limits) {
        sharing_limits = limits;
        return *this;
    }
    AppOptions& with_time_scale(double scale) {
        time_scale = scale;
        return *this;
    }
};

class AppHarness {
  public:
    explicit AppHarness(AppOptions options = {})
        : _options(std::move(options)),
          _radio(std::make_shared<SimRadio>()),
          _clock(std::make_shared<ScaledClock>(_options.time_scale)),
          _dialogs(std::make_shared<RecordingDialogs>()) {
        test_application();
        if (!_options.settings_json.empty()) {
            QFile file(settings_path());
            if (file.open(QIODevice::WriteOnly)) file.write(_options.settings_json.c_str());
        }
    }

    ~AppHarness() { close(); }

    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Builds the window; its start-up timers run once the test pumps events.
    TidewellApp& start() {
        AppEnvironment env;
        env.data_dir = data_dir();
        env.data_dir_note = _options.data_dir_note;
        env.port_opener = [opener = sim_port_opener(_radio, _clock, _options.absent_ports),
                           denied = _options.denied_ports](const std::string& name, int baud) {
            if (std::find(denied.begin(), denied.end(), name) != denied.end())
                throw PortAccessDeniedError("could not open port " + name + ": Permission denied");
            return opener(name, baud);
        };
        env.clock = _clock;
        env.dialogs = _dialogs;
        env.list_ports = [ports = _options.ports] { return ports; };
        env.audio = _options.audio;
        env.audio_failure = _options.audio_failure;
        env.sharing_limits = _options.sharing_limits;
        env.wall_time = [this] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count() +
                   _wall_shift.load();
        };
        _app = std::make_unique<TidewellApp>(std::move(env));
        return *_app;
    }

    // Starts the window and waits until the automatic connect has come and gone (it is
    // due 200 ms after start). Without a link it also waits for the start-up readout to
    // say it skipped (due 700 ms after start), so a test that counts log lines from here
    // does not count that one when the machine is slow.
    TidewellApp& start_and_settle() {
        start();
        pump_until([this] {
            return logged_prefix("Auto-connect skipped") || logged_prefix("Connected to ") ||
                   logged_prefix("Auto-connect failed");
        });
        if (!logged_prefix("Connected to "))
            wait_logged("Initial startup refresh skipped: radio not connected.");
        return *_app;
    }

    // Waits until the initial readouts of the start are over; false when none loaded.
    // Normally the connect readout loads and then the start-up one. When one comes due
    // while the other still runs it ends without a word: a start slowed down by a busy
    // machine fires the start-up timer before the connect readout, which then gives way.
    // So either line may be the only one.
    bool wait_initial_readouts() {
        const auto loaded = [this] {
            return count_logged("Initial connect readout loaded from radio.") +
                   count_logged("Initial startup readout loaded from radio.");
        };
        if (!pump_until([&] { return loaded() >= 1; })) return false;
        pump_until([&] { return loaded() >= 2; }, 2000);
        return true;
    }

    // Closes the window as the title-bar button does, then destroys it. Returns how long
    // the close took, in real milliseconds.
    qint64 close() {
        if (!_app) return 0;
        QElapsedTimer timer;
        timer.start();
        _app->close();
        const qint64 elapsed = timer.elapsed();
        _app.reset();
        // Anything still queued for the old window must be dropped harmlessly.
        QCoreApplication::processEvents();
        return elapsed;
    }

    TidewellApp& app() { return *_app; }
    // Shows the window at the given size as the desktop's active window, which keyboard
    // focus and shortcuts need; false when it did not become active.
    bool show_active(int width = 1600, int height = 980) {
        _app->showNormal();
        _app->resize(width, height);
        QApplication::setActiveWindow(_app.get());
        pump_for(300);
        return _app->isActiveWindow();
    }
    AppVars& vars() { return _app->vars(); }
    SimRadio& radio() { return *_radio; }
    RecordingDialogs& dialogs() { return *_dialogs; }
    ScaledClock& clock() { return *_clock; }
    QString data_dir() const {
        return _options.data_subfolder.isEmpty() ? _dir.path() : _dir.filePath(_options.data_subfolder);
    }
    QString settings_path() const { return QDir(data_dir()).filePath("Tidewell_Settings.json"); }
    QString log_path() const { return QDir(data_dir()).filePath("rig_log.csv"); }
    // Moves the wall clock (rate limits, peak holds) without touching the steady one.
    void shift_wall_time(double seconds) { _wall_shift = _wall_shift.load() + seconds; }

    // Runs the event loop until `condition` holds or `timeout_ms` of real time has passed.
    bool pump_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeout_ms) return condition();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    void pump_for(int ms) {
        pump_until([] { return false; }, ms);
    }
    // Pumps until the clock has moved on by `seconds` (clock time, not real time).
    void pump_clock(double seconds) {
        const double until = _clock->now() + seconds;
        pump_until([&] { return _clock->now() >= until; },
                   static_cast<int>(seconds / _clock->scale() * 1000) + 5000);
    }

    // --- the message log -------------------------------------------------------------
    std::vector<LogRow> log_rows() const {
        std::vector<LogRow> out;
        const auto rows = read_csv_rows(log_path());
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto& r = rows[i];
            out.push_back(
                {r.size() > 0 ? r[0] : "", r.size() > 1 ? r[1] : "", r.size() > 2 ? r[2] : ""});
        }
        return out;
    }
    std::vector<std::string> log_messages() const {
        std::vector<std::string> out;
        for (const auto& row : log_rows()) out.push_back(row.details);
        return out;
    }
    int count_logged(const std::string& message) const {
        const auto messages = log_messages();
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
    bool logged(const std::string& message) const { return count_logged(message) > 0; }
    bool logged_prefix(const std::string& prefix) const {
        for (const auto& m : log_messages()) {
            if (m.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // The first message that starts with `prefix`, or nothing.
    std::optional<LogRow> find_row(const std::string& prefix) const {
        for (const auto& row : log_rows()) {
            if (row.details.rfind(prefix, 0) == 0) return row;
        }
        return std::nullopt;
    }
    bool wait_logged(const std::string& message, int timeout_ms = 5000) {
        return pump_until([&] { return logged(message); }, timeout_ms);
    }
    bool wait_logged_prefix(const std::string& prefix, int timeout_ms = 5000) {
        return pump_until([&] { return logged_prefix(prefix); }, timeout_ms);
    }
    // Messages logged after the first `from` ones.
    std::vector<std::string> messages_since(std::size_t from) const {
        auto all = log_messages();
        if (from >= all.size()) return {};
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    // What the log area shows right now (lines reach it every 100 ms).
    std::vector<std::string> screen_lines() const {
        std::vector<std::string> out;
        if (!_app || !_app->log_text()) return out;
        for (const QString& line : _app->log_text()->toPlainText().split('\n')) {
            if (!line.isEmpty()) out.push_back(line.toStdString());
        }
        return out;
    }

    // --- the window ------------------------------------------------------------------
    template <typename W>
    W* widget(const char* object_name) {
        return _app->findChild<W*>(QString::fromLatin1(object_name));
    }
    // Clicks a button the way the operator does (press and release on it), and lets the
    // station finish what the click handed it, so the test sees its outcome.
    void click(const char* object_name) {
        auto* button = widget<QAbstractButton>(object_name);
        if (button) button->click();
        settle_actions();
    }
    // A whole refresh of the window from the radio, shown before this returns.
    void refresh(bool force_target = false) {
        _app->_refresh_all(force_target);
        settle_actions();
    }
    // Until the operator's actions handed to the station have shown their outcome.
    bool settle_actions(int timeout_ms = 10000) {
        return pump_until([this] { return _app->pending_actions() == 0; }, timeout_ms);
    }
    // Commands the radio received, with their ";".
    std::vector<std::string> received() const { return _radio->received(); }
    int count_received(const std::string& command) const {
        const auto all = received();
        return static_cast<int>(std::count(all.begin(), all.end(), command));
    }

  private:
    AppOptions _options;
    QTemporaryDir _dir;
    std::shared_ptr<SimRadio> _radio;
    std::shared_ptr<ScaledClock> _clock;
    std::shared_ptr<RecordingDialogs> _dialogs;
    std::atomic<double> _wall_shift{0.0};
    std::unique_ptr<TidewellApp> _app;
};

}  // namespace tidewell::testing
