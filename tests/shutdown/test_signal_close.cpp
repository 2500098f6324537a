// SIGINT and SIGTERM close the window through its own shutdown: the settings are saved,
// the closing line is logged and the program ends with exit code 0. In process with the
// harness's window, and once with the real program.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/app_fixture.h"
#include "app/signal_close.h"
#include "files/settings_file.h"

namespace tidewell::testing {
namespace {

nlohmann::json read_json(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

struct Signal {
    const char* name;
    int number;
};
void PrintTo(const Signal& value, std::ostream* out) {
    *out << value.name;
}
const Signal kSignals[] = {{"Sigterm", SIGTERM}, {"Sigint", SIGINT}};

class SignalClosesTheWindow : public ::testing::TestWithParam<Signal> {};

TEST_P(SignalClosesTheWindow, ThroughItsOwnShutdown) {
    AppHarness h;
    h.start();
    ASSERT_TRUE(h.wait_logged("Connected to /dev/ttySIM0 at 38400 baud", 15000));
    SignalClose signal_close(&h.app());
    ASSERT_TRUE(signal_close.installed());
    h.vars().tx_offset_var.set(1750);

    ::raise(GetParam().number);
    ASSERT_TRUE(h.pump_until([&] { return h.app().is_shut_down(); }, 3000));
    EXPECT_FALSE(h.app().cat().is_connected());
    EXPECT_EQ(read_json(h.settings_path()).value("tx_offset", 0), 1750);
    EXPECT_EQ(h.log_messages().back(), "DSP audio stopped.");
    EXPECT_FALSE(h.app().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalClosesTheWindow, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// A modal dialog keeps its own event loop running: the signal answers it with its cancel
// choice, so the window can close and the program end.
TEST(SignalClose, EndsAnOpenModalDialogFirst) {
    AppHarness h(AppOptions().with_ports({}));
    h.start_and_settle();
    SignalClose signal_close(&h.app());
    QMessageBox box(QMessageBox::Question, "Power off", "Send CAT Power Off to the radio?",
                    QMessageBox::Yes | QMessageBox::No, &h.app());
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    QElapsedTimer timer;
    timer.start();
    const int answer = box.exec();  // returns only once something ends the dialog
    EXPECT_NE(answer, QMessageBox::Yes);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(h.pump_until([&] { return h.app().is_shut_down(); }, 3000));
}

// The handlers are put back as they were, so a later signal is not sent to a pipe that
// no longer exists.
TEST(SignalClose, RestoresThePreviousHandlers) {
    test_application();
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        QWidget window;
        SignalClose signal_close(&window);
        struct sigaction during {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The real program, with its data folder beside a copy of the executable.
class RealProgram : public ::testing::TestWithParam<Signal> {};

TEST_P(RealProgram, EndsWithExitCodeZeroAndSavedSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("tidewell");
    ASSERT_TRUE(QFile::copy(TIDEWELL_PATH, program));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    const QString settings = dir.filePath("Tidewell_Settings.json");
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"tx_offset": 1750, "baud": "19200"})");
    }
    // No sound card or sound server takes part: ALSA sees only a null device.
    const QString alsa = dir.filePath("asound.conf");
    {
        QFile file(alsa);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pcm.!default {\n    type null\n}\n");
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ALSA_CONFIG_PATH", alsa);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(5000));

    // The automatic connect runs from the event loop, so by then the handlers are in.
    const QString log = dir.filePath("rig_log.csv");
    QElapsedTimer waited;
    waited.start();
    bool running = false;
    while (!running && waited.elapsed() < 30000) {
        process.waitForFinished(50);
        ASSERT_EQ(process.state(), QProcess::Running) << "the program ended by itself";
        for (const auto& row : read_csv_rows(log)) {
            if (row.size() > 2 && row[2].rfind("Auto-connect", 0) == 0) running = true;
        }
    }
    ASSERT_TRUE(running) << "the program never got going";

    ::kill(static_cast<pid_t>(process.processId()), GetParam().number);
    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(process.waitForFinished(10000));
    std::printf("[ close ] real program on %s: %lld ms\n", GetParam().name,
                static_cast<long long>(closing.elapsed()));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const auto saved = read_json(settings);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.size(), kSettingCount) << "saved whole on closing";
    EXPECT_EQ(saved.value("tx_offset", 0), 1750);
    EXPECT_EQ(saved.value("baud", ""), "19200");
    const auto rows = read_csv_rows(log);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.back().size(), 3u);
    EXPECT_EQ(rows.back()[2], "DSP audio stopped.");
}

INSTANTIATE_TEST_SUITE_P(Signals, RealProgram, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewell::testing
