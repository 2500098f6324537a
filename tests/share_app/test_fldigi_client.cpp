// End to end with Debian's fldigi (4.1), the client the XML-RPC server was made to serve
// besides Hamlib: fldigi runs on its own Xvfb display with a private HOME and a minimal
// fldigi_def.xml that points its flrig client at the window (on the simulated radio,
// LSB on 7.200 MHz), through a relay in the test that notes every call and whether its
// answer was a fault. fldigi polls six methods every 200 ms; none of its calls may fail,
// and fldigi's own XML-RPC interface must report the radio's sideband and log the
// frequency it really received on.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "share/xmlrpc/xmlrpc_value.h"
#include "sharing_fixture.h"

namespace tidewell::testing {
namespace {

const char* const kFldigi = "/usr/bin/fldigi";
const char* const kXvfb = "/usr/bin/Xvfb";

// How long fldigi polls before the calls are checked, in real seconds. FLDIGI_POLL_S
// lengthens it for a run by hand.
int poll_seconds() {
    const char* text = std::getenv("FLDIGI_POLL_S");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 6;
}

// The bodies of the complete HTTP messages at the front of `buffer`, taken off it.
std::vector<std::string> take_bodies(std::string& buffer) {
    std::vector<std::string> bodies;
    for (;;) {
        const auto head_end = buffer.find("\r\n\r\n");
        if (head_end == std::string::npos) break;
        std::string head = buffer.substr(0, head_end);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto at = head.find("content-length:");
        if (at == std::string::npos) break;
        const std::size_t length = std::stoul(head.substr(at + 15));
        if (buffer.size() < head_end + 4 + length) break;
        bodies.push_back(buffer.substr(head_end + 4, length));
        buffer.erase(0, head_end + 4 + length);
    }
    return bodies;
}

struct RelayedCall {
    std::string method;
    std::string answer;  // the reply body
    bool fault() const { return answer.find("<fault>") != std::string::npos; }
};

// Passes fldigi's connections on to the XML-RPC server, noting each call and its answer.
// Runs on the test's thread, in the event loop the test pumps.
class RecordingRelay {
  public:
    explicit RecordingRelay(int target_port) : _target_port(target_port) {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] { _accept(); });
    }
    int port() const { return _server.serverPort(); }
    const std::vector<RelayedCall>& calls() const { return _calls; }
    int count(std::string_view method) const {
        return static_cast<int>(
            std::count_if(_calls.begin(), _calls.end(),
                          [&](const RelayedCall& c) { return c.method == method; }));
    }

  private:
    struct Link {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> server;
        std::string requests, replies;
        std::deque<std::string> asked;  // methods whose answers are still to come
    };

    void _accept() {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            Link& link = _links.emplace_back();
            link.client.reset(socket);
            link.client->setParent(nullptr);
            link.server = std::make_unique<QTcpSocket>();
            link.server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(_target_port));
            QObject::connect(link.client.get(), &QTcpSocket::readyRead, [this, &link] {
                const QByteArray data = link.client->readAll();
                link.server->write(data);
                link.requests.append(data.constData(), static_cast<std::size_t>(data.size()));
                for (const std::string& body : take_bodies(link.requests)) {
                    const auto call = parse_method_call(body);
                    link.asked.push_back(std::holds_alternative<XmlRpcCall>(call)
                                             ? std::get<XmlRpcCall>(call).method
                                             : "(unreadable) " + body.substr(0, 80));
                }
            });
            QObject::connect(link.server.get(), &QTcpSocket::readyRead, [this, &link] {
                const QByteArray data = link.server->readAll();
                link.client->write(data);
                link.replies.append(data.constData(), static_cast<std::size_t>(data.size()));
                for (std::string& body : take_bodies(link.replies)) {
                    std::string method = "(unasked)";
                    if (!link.asked.empty()) {
                        method = link.asked.front();
                        link.asked.pop_front();
                    }
                    _calls.push_back({std::move(method), std::move(body)});
                }
            });
            QObject::connect(link.client.get(), &QTcpSocket::disconnected,
                             [&link] { link.server->disconnectFromHost(); });
            QObject::connect(link.server.get(), &QTcpSocket::disconnected,
                             [&link] { link.client->disconnectFromHost(); });
        }
    }

    int _target_port;
    QTcpServer _server;
    std::list<Link> _links;
    std::vector<RelayedCall> _calls;
};

// A child process that is ended when the test ends, however it ends.
class Child {
  public:
    ~Child() { stop(); }
    QProcess process;
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// fldigi's settings: its flrig client on `flrig_port`, keying through flrig, no sound card.
std::string fldigi_settings(int flrig_port) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLDIGI_DEFS>\n"
           "<MYCALL>N0CALL</MYCALL>\n<AUDIOIO>3</AUDIOIO>\n"
           "<CHKUSEHAMLIBIS>0</CHKUSEHAMLIBIS>\n<CHKUSERIGCATIS>0</CHKUSERIGCATIS>\n"
           "<CLIENT_TO_FLRIG>1</CLIENT_TO_FLRIG>\n<FLRIG_IP_ADDRESS>127.0.0.1</FLRIG_IP_ADDRESS>\n"
           "<FLRIG_IP_PORT>" +
           std::to_string(flrig_port) +
           "</FLRIG_IP_PORT>\n"
           "<FLRIG_KEYS_MODEM>1</FLRIG_KEYS_MODEM>\n<CONFIRMEXIT>0</CONFIRMEXIT>\n"
           "<CHECK_FOR_UPDATES>0</CHECK_FOR_UPDATES>\n</FLDIGI_DEFS>\n";
}

class FldigiClient : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFileInfo(kFldigi).isExecutable() || !QFileInfo(kXvfb).isExecutable())
            GTEST_SKIP() << "fldigi or Xvfb missing: scripts/install-deps.sh installs them";
    }

    // Calls a method of fldigi's own XML-RPC server; its reply body, "" when none came.
    std::string ask_fldigi(const std::string& method, const std::string& params = "") {
        const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method +
                                 "</methodName><params>" + params + "</params></methodCall>";
        RawClient c(fldigi_port);
        if (!c.connected()) return "";
        c.send("POST /RPC2 HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
        std::string buffer;
        std::vector<std::string> bodies;
        h->pump_until([&] {
            c.drain();
            buffer = c.received();
            bodies = take_bodies(buffer);
            return !bodies.empty() || c.peer_closed();
        });
        return bodies.empty() ? "" : bodies.front();
    }
    bool fldigi_says(const std::string& method, const std::string& value, int timeout_ms = 10000) {
        return h->pump_until(
            [&] { return ask_fldigi(method).find(">" + value + "<") != std::string::npos; },
            timeout_ms);
    }

    std::unique_ptr<AppHarness> h;
    int fldigi_port = 0;
};

TEST_F(FldigiClient, PollsWithoutAFaultAndLogsTheFrequencyItReceivesOn) {
    // fldigi keeps real time; the window's clock runs a little faster, which only
    // shortens its start and its poll, the sharing limits being far beyond fldigi's pace.
    h = std::make_unique<AppHarness>(AppOptions().with_time_scale(4.0));
    h->start();
    ASSERT_TRUE(
        h->pump_until([&] { return h->vars().selected_freq_var.get() == "7.200000"; }, 20000));
    ASSERT_EQ(h->vars().selected_mode_var.get(), "LSB");
    h->radio().reply_to("KS033;");  // the operator's keyer speed
    const int port = free_port();
    h->app().sharing().configure(ShareProtocol::XmlRpc, true, port);
    ASSERT_TRUE(h->pump_until([&] {
        return h->app().sharing_status(ShareProtocol::XmlRpc).starts_with("XML-RPC: listening");
    }));
    h->app().sharing().set_allow_ptt(true);
    RecordingRelay relay(port);

    QTemporaryDir dir;
    const QString home = dir.filePath("home"), config = dir.filePath("config");
    QDir().mkpath(home);
    QDir().mkpath(config);
    QFile settings(config + "/fldigi_def.xml");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(fldigi_settings(relay.port()).c_str());
    settings.close();

    Child xvfb;
    xvfb.process.start(kXvfb,
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    std::string display;
    ASSERT_TRUE(h->pump_until(
        [&] {
            display += xvfb.process.readAllStandardOutput().toStdString();
            return display.find('\n') != std::string::npos;
        },
        10000))
        << "Xvfb gave no display: " << xvfb.process.readAllStandardError().toStdString();
    display.erase(display.find('\n'));

    Child fldigi;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("DISPLAY", QString::fromStdString(":" + display));
    fldigi.process.setProcessEnvironment(env);
    fldigi.process.setWorkingDirectory(dir.path());
    fldigi.process.setProcessChannelMode(QProcess::MergedChannels);
    fldigi_port = free_port();
    fldigi.process.start(
        kFldigi, {"--home-dir", home + "/", "--config-dir", config + "/", "--xmlrpc-server-port",
                  QString::number(fldigi_port), "--arq-server-port", QString::number(free_port()),
                  "--kiss-server-port-io", QString::number(free_port()), "--kiss-server-port-o",
                  QString::number(free_port())});
    const auto fldigi_output = [&] { return fldigi.process.readAll().toStdString(); };
    ASSERT_TRUE(h->pump_until([&] { return relay.count("rig.get_vfo") > 0; }, 30000))
        << "fldigi never polled: " << fldigi_output();

    // Receiving: the sideband and the logbook's frequency (the dial less the audio
    // offset in LSB), then a switch to USB at the radio and back.
    h->pump_for(poll_seconds() * 1000);
    EXPECT_TRUE(fldigi_says("main.get_wf_sideband", "LSB"));
    const std::string carrier = ask_fldigi("modem.get_carrier");
    const auto at = carrier.find("<i4>");
    ASSERT_NE(at, std::string::npos) << carrier;
    const double offset = std::stod(carrier.substr(at + 4));
    char logged[32];
    const auto [end, err] = std::to_chars(
        logged, logged + sizeof logged, (7'200'000 - offset) / 1000.0, std::chars_format::fixed, 3);
    EXPECT_TRUE(fldigi_says("log.get_frequency", std::string(logged, end)))
        << ask_fldigi("log.get_frequency");
    h->radio().set_mode_at_radio('2');
    EXPECT_TRUE(fldigi_says("main.get_wf_sideband", "USB"));
    h->radio().set_mode_at_radio('1');
    EXPECT_TRUE(fldigi_says("main.get_wf_sideband", "LSB"));

    // Transmitting: TUNE keys the radio through the server, fldigi polls the power meter.
    ask_fldigi("main.tune");
    EXPECT_TRUE(h->pump_until([&] { return h->radio().state().mox; }, 5000))
        << "TUNE keys the radio";
    EXPECT_TRUE(h->pump_until([&] { return relay.count("rig.get_pwrmeter") >= 3; }, 5000));
    ask_fldigi("main.rx");
    EXPECT_TRUE(h->pump_until([&] { return !h->radio().state().mox; }, 5000))
        << "and back to receive";
    h->pump_for(500);

    std::map<std::string, int> faults;
    for (const RelayedCall& call : relay.calls()) {
        if (!call.fault()) continue;
        const auto why = call.answer.find("faultString");
        ++faults[call.method + ": " + call.answer.substr(why == std::string::npos ? 0 : why, 160)];
    }
    EXPECT_TRUE(faults.empty()) << faults.size()
                                << " kinds of fault, the first: " << faults.begin()->first << " ("
                                << faults.begin()->second << " times)";
    for (const char* method :
         {"system.listMethods", "rig.get_xcvr", "rig.get_modes", "rig.get_bws", "rig.get_mode",
          "rig.get_sideband", "rig.get_bw", "rig.get_ptt", "rig.get_vfo", "rig.get_smeter",
          "rig.get_notch", "rig.cwio_get_wpm", "rig.set_ptt", "rig.get_pwrmeter"}) {
        EXPECT_GT(relay.count(method), 0) << method << " never called";
    }
    // About five polls of six calls a second.
    EXPECT_GT(relay.calls().size(), static_cast<std::size_t>(poll_seconds() * 10));
    for (auto call = relay.calls().rbegin(); call != relay.calls().rend(); ++call) {
        if (call->method != "rig.cwio_get_wpm") continue;
        EXPECT_NE(call->answer.find("<i4>33</i4>"), std::string::npos)
            << "the radio's keyer speed: " << call->answer;
        break;
    }

    ask_fldigi("fldigi.terminate", "<param><value><i4>0</i4></value></param>");
    h->pump_until([&] { return fldigi.process.state() == QProcess::NotRunning; }, 10000);
    if (::testing::Test::HasFailure()) std::cerr << "fldigi said: " << fldigi_output() << "\n";
}

}  // namespace
}  // namespace tidewell::testing
