// Tidewell: a control panel for the Yaesu FTDX-10. The data files live beside the
// executable, or in the user's data folder for an installed copy; nothing is read from the
// command line.
#include <QApplication>

#include "app/data_folder.h"
#include "app/signal_close.h"
#include "app/style.h"
#include "app/tidewell_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets desktops match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tidewell"));
    tidewell::apply_tidewell_style(app);
    const tidewell::DataFolder folder = tidewell::choose_data_folder(
        QCoreApplication::applicationDirPath(), tidewell::user_data_folder());
    tidewell::AppEnvironment env = tidewell::AppEnvironment::real(folder.path);
    env.data_dir_note = folder.startup_line;
    auto* window = new tidewell::TidewellApp(std::move(env));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+C or a polite kill closes the window through its own shutdown.
    tidewell::SignalClose signal_close(window);
    window->show();
    return app.exec();
}
