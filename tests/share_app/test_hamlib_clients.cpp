// End to end, in real time: Debian's Hamlib client rigctl, through Hamlib's network rigctl
// backend and through its FLRig backend, against the window on the real termios link to
// tidewell-rigsim over a pseudo-terminal. It reads the radio, tunes it, and is refused PTT until the operator
// allows it; the radio it keys is unkeyed when rigctl vanishes and when the TX time-out
// runs out.
#include <gtest/gtest.h>

#include <QSpinBox>
#include <regex>

#include "hamlib_client.h"
#include "sharing_fixture.h"
#include "radio/meter_scales.h"
#include "support/rigsim_process.h"

namespace tidewell::testing {
namespace {

// The window on tidewell-rigsim, live, with one sharing server on a free port.
class PtyWindow {
  public:
    explicit PtyWindow(ShareProtocol protocol)
        : _link(_dir.filePath("ttyFTDX10").toStdString()),
          _sim({"--link", _link, "--no-jitter"}),
          _protocol(protocol) {
        _sim.stdout_line();
        test_application();
        _app = std::make_unique<TidewellApp>(
            real_port_environment(_dir.path(), _link, std::make_shared<RecordingDialogs>()));
        port = free_port();
    }
    ~PtyWindow() {
        // A failure on a loaded machine is easier to read with what the window went through.
        if (::testing::Test::HasFailure())
            for (const auto& line : log()) std::cerr << "  log: " << line << "\n";
        close();
    }

    bool start() {
        if (!pump_until([&] { return _app->vars().selected_freq_var.get() != "-"; }, 15000)) return false;
        _app->sharing().configure(_protocol, true, port);
        return pump_until([&] { return _app->sharing_status(_protocol).starts_with(
                                        std::string(protocol_name(_protocol)) + ": listening"); },
                          5000);
    }
    void close() {
        if (_app) _app->close();
        _app.reset();
    }

    bool pump_until(const std::function<bool()>& condition, int timeout_ms) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeout_ms) return false;
            pump();
        }
        return true;
    }
    void pump() {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // The radio as the simulator tells it: "on, VFO A active, A 7.200000 LSB, …, RX, …".
    std::string radio() {
        _sim.send("status");
        return _sim.stderr_line_with("VFO");
    }
    bool radio_shows(const std::string& part, int timeout_ms = 5000) {
        return pump_until([&] { return radio().find(part) != std::string::npos; }, timeout_ms);
    }
    std::vector<std::string> log() {
        std::vector<std::string> out;
        const auto rows = read_csv_rows(_dir.filePath("rig_log.csv"));
        for (std::size_t i = 1; i < rows.size(); ++i) out.push_back(rows[i].size() > 2 ? rows[i][2] : "");
        return out;
    }
    bool logged_prefix(const std::string& prefix) {
        for (const auto& line : log())
            if (line.starts_with(prefix)) return true;
        return false;
    }
    RigctlRun rigctl(int model, const QStringList& commands) {
        return run_rigctl([this] { pump(); }, model, port, commands);
    }

    TidewellApp& app() { return *_app; }
    int port = 0;

  private:
    QTemporaryDir _dir;
    std::string _link;
    RigsimProcess _sim;
    ShareProtocol _protocol;
    std::unique_ptr<TidewellApp> _app;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Each protocol with the Hamlib backend that speaks it and the words rigctl prints when
// the server refuses PTT (Hamlib's FLRig backend does not pass that fault on: nothing).
struct HamlibBackend {
    ShareProtocol protocol;
    int model;
    const char* refused;
    const char* refused_log;
    const char* unkeyed_log;
    const char* hold_log;
};

const HamlibBackend kBackends[] = {
    {ShareProtocol::Rigctld, 2, "Command rejected", "Radio sharing: PTT refused for rigctld client 127.0.0.1:",
     "Radio sharing: radio unkeyed — rigctld client 127.0.0.1:",
     "Radio sharing: PTT hold of rigctld client"},
    {ShareProtocol::XmlRpc, 4, "", "Radio sharing: PTT refused for XML-RPC client 127.0.0.1:",
     "Radio sharing: radio unkeyed — XML-RPC client 127.0.0.1:",
     "Radio sharing: PTT hold of XML-RPC client"},
};

class HamlibClient : public ::testing::TestWithParam<HamlibBackend> {
  protected:
    void SetUp() override {
        if (!have_rigctl()) GTEST_SKIP() << "rigctl missing: scripts/install-deps.sh installs libhamlib-utils";
    }
};

TEST_P(HamlibClient, ReadsAndTunesTheRadio) {
    const HamlibBackend& b = GetParam();
    PtyWindow w(b.protocol);
    ASSERT_TRUE(w.start());

    const RigctlRun read = w.rigctl(b.model, {"f", "m", "t", "l", "STRENGTH", "l", "RFPOWER"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const auto values = lines_of(read.out);
    ASSERT_GE(values.size(), 6u) << read.out << read.err;
    EXPECT_EQ(values[0], "7200000");
    EXPECT_EQ(values[1], "LSB");
    EXPECT_EQ(values[3], "0") << "PTT";
    const int strength = std::stoi(values.at(4));
    // flrig's S-meter stops at 100, 46 dB over S9.
    const int expected = strength_db(w.app().s_meter_value_raw());
    EXPECT_EQ(strength, b.protocol == ShareProtocol::XmlRpc ? std::clamp(expected, -54, 46) : expected);
    EXPECT_DOUBLE_EQ(std::stod(values.at(5)), w.app().vars().power_var.get() / 100.0) << "RFPOWER, 0 to 1";

    const RigctlRun tune = w.rigctl(b.model, {"F", "14074000", "M", "PKTUSB", "-1"});
    ASSERT_EQ(tune.exit_code, 0) << tune.err;
    EXPECT_TRUE(w.radio_shows("A 14.074000 DATA-U")) << w.radio();
    // The window shows it with its next snapshot, as if it had been done at the radio.
    EXPECT_TRUE(w.pump_until([&] { return w.app().vars().selected_mode_var.get() == "DATA-U"; }, 5000));
    EXPECT_EQ(w.app().vars().selected_freq_var.get(), "14.074000");
}

TEST_P(HamlibClient, PttRefusedUntilAllowedThenUnkeyedWhenTheClientVanishesOrTimesOut) {
    const HamlibBackend& b = GetParam();
    PtyWindow w(b.protocol);
    ASSERT_TRUE(w.start());

    const RigctlRun refused = w.rigctl(b.model, {"T", "1"});
    EXPECT_NE((refused.out + refused.err).find(b.refused), std::string::npos) << refused.out << refused.err;
    EXPECT_TRUE(w.pump_until([&] { return w.logged_prefix(b.refused_log); }, 5000));
    EXPECT_TRUE(w.radio_shows(", RX,")) << w.radio();

    w.app().sharing().set_allow_ptt(true);
    {
        RigctlSession wsjtx(b.model, w.port);
        wsjtx.command("T 1");
        ASSERT_TRUE(w.radio_shows(", TX,")) << w.radio();
        wsjtx.kill();
    }
    EXPECT_TRUE(w.radio_shows(", RX,", 3000)) << "unkeyed when the client vanished";
    EXPECT_TRUE(w.pump_until([&] { return w.logged_prefix(b.unkeyed_log); }, 5000));

    // The TX time-out covers what clients key: it watches MOX, whoever set it.
    w.app().vars().tx_timeout_seconds_var.set(5);
    w.app().vars().tx_timeout_enabled_var.set(true);
    RigctlSession wsjtx(b.model, w.port);
    wsjtx.command("T 1");
    ASSERT_TRUE(w.radio_shows(", TX,")) << w.radio();
    bool back = w.pump_until(
        [&] {
            wsjtx.command("t");  // polling as WSJT-X does keeps the hold alive
            return w.radio().find(", RX,") != std::string::npos;
        },
        15000);
    EXPECT_TRUE(back) << w.radio();
    EXPECT_TRUE(w.pump_until([&] { return w.logged_prefix(b.hold_log); }, 10000));
    EXPECT_TRUE(w.pump_until([&] { return w.logged_prefix("TX timeout hit. Returning radio to RX."); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, HamlibClient, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<HamlibBackend>& info) {
                             return info.param.protocol == ShareProtocol::Rigctld ? std::string("NetRigctl")
                                                                                  : std::string("FLRig");
                         });

}  // namespace
}  // namespace tidewell::testing
