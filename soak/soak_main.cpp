// tidewell-soak: runs the real Tidewell window for a chosen time against tidewell-rigsim,
// with faults put on the simulated radio at random, and reports whether the window kept
// polling, came back after every fault, never stalled and did not grow in memory.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/style.h"
#include "soak/soak_options.h"
#include "soak/soak_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    const auto options = tidewell::soak::parse_soak_options(args, error, help);
    if (help) {
        std::cout << tidewell::soak::SOAK_USAGE;
        return 0;
    }
    if (!options) {
        std::cerr << "tidewell-soak: " << error << "\n\n" << tidewell::soak::SOAK_USAGE;
        return 2;
    }

    // Without a display the window runs offscreen; under xvfb-run it paints for real.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    tidewell::apply_tidewell_style(app);

    const QString rigsim = options->rigsim.empty() ? QString::fromUtf8(TIDEWELL_RIGSIM_PATH)
                                                   : QString::fromStdString(options->rigsim);
    tidewell::soak::SoakRun run(*options, rigsim);
    return run.run();
}
