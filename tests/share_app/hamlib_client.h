// Debian's Hamlib command-line client (rigctl, package libhamlib-utils) as a child
// process: run once with commands, or kept open reading commands from its input, while
// the test keeps the window's event loop running.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <string>
#include <vector>

#include "app/app_fixture.h"

namespace tidewell::testing {

inline const char* const kRigctl = "/usr/bin/rigctl";

inline bool have_rigctl() { return QFileInfo(kRigctl).isExecutable(); }

// Hamlib's network rigctl backend (model 2) or its FLRig backend (model 4), at a port.
inline QStringList rig_arguments(int model, int port) {
    return {"-m", QString::number(model), "-r", "127.0.0.1:" + QString::number(port)};
}

struct RigctlRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs rigctl to the end with `commands`, pumping `pump` meanwhile.
inline RigctlRun run_rigctl(const std::function<void()>& pump, int model, int port,
                            const QStringList& commands, int timeout_ms = 15000) {
    QProcess process;
    process.start(kRigctl, rig_arguments(model, port) + commands);
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeout_ms) pump();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// rigctl in its interactive form: one command per line on its input.
class RigctlSession {
  public:
    RigctlSession(int model, int port) {
        _process.start(kRigctl, rig_arguments(model, port));
        _process.waitForStarted(5000);
    }
    ~RigctlSession() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }
    void command(const std::string& line) {
        _process.write((line + "\n").c_str());
        _process.waitForBytesWritten(1000);
    }
    // Output so far.
    std::string output() {
        _out += _process.readAllStandardOutput().toStdString();
        return _out;
    }
    // Gone without a word, as a crashed program goes: no "q", the socket just closes.
    void kill() {
        _process.kill();
        _process.waitForFinished(2000);
    }

  private:
    QProcess _process;
    std::string _out;
};

}  // namespace tidewell::testing
