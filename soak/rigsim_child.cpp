#include "soak/rigsim_child.h"

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>

namespace tidewell::soak {

RigsimChild::RigsimChild(QString program, QString link_path, std::uint64_t seed, bool realistic)
    : _program(std::move(program)),
      _link_path(std::move(link_path)),
      _seed(seed),
      _realistic(realistic) {}

RigsimChild::~RigsimChild() {
    stop();
}

bool RigsimChild::start(QString& error) {
    // Its announcements are not needed (the link path stays put) and must not pile up
    // unread in this process; its complaints go straight to our stderr.
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // If the soak dies without cleaning up (the watchdog gives up on a hung window), the
    // simulated radio goes with it.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList arguments{"--link", _link_path, "--seed", QString::number(_seed), "--quiet"};
    if (_realistic) arguments << "--realistic" << "--habit-seed" << QString::number(_seed);
    _process.start(_program, arguments);
    if (!_process.waitForStarted(10000)) {
        error = "cannot start " + _program + ": " + _process.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(_link_path)) {
        if (_process.state() != QProcess::Running) {
            error = _program + " ended before it served the radio";
            return false;
        }
        if (waited.elapsed() > 10000) {
            error = _program + " did not create " + _link_path + " within 10 s";
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void RigsimChild::send(const std::string& line) {
    if (!running()) return;
    _process.write(QByteArray::fromStdString(line + "\n"));
}

bool RigsimChild::running() const {
    return _process.state() == QProcess::Running;
}

qint64 RigsimChild::pid() const {
    return _process.processId();
}

void RigsimChild::stop() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.closeWriteChannel();
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

}  // namespace tidewell::soak
