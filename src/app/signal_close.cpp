// What a termination request does, the same on every system; the platform files deliver
// the request to the UI thread.
#include "app/signal_close.h"

#include <QApplication>
#include <QDialog>

namespace tidewell {

void SignalClose::_close_window() {
    // A modal dialog would keep the program alive after the window has gone: it is
    // answered with its cancel choice first.
    for (int i = 0; i < 8; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == _window) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    if (_window) {
        _window->close();
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace tidewell
