// Tidewell: a control panel for the Yaesu FTDX-10. The data files live beside the
// executable; nothing is read from the command line or the environment.
#include <QApplication>

#include "app/signal_close.h"
#include "app/style.h"
#include "app/tidewell_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tidewell::apply_tidewell_style(app);
    auto* window = new tidewell::TidewellApp(
        tidewell::AppEnvironment::real(QCoreApplication::applicationDirPath()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+C or a polite kill closes the window through its own shutdown.
    tidewell::SignalClose signal_close(window);
    window->show();
    return app.exec();
}
