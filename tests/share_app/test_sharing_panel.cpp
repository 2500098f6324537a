// The "Radio Sharing" section as the operator meets it: servers switched on in the
// settings start with the window, the switches and port fields move them, a port in use is
// said in the log and the status line without a dialog, the client list shows who is
// connected, what they last asked and who holds PTT, and the choices are saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QSpinBox>
#include <QTreeWidget>
#include <memory>

#include "app/elided_widgets.h"
#include "sharing_fixture.h"

namespace tidewell::testing {
namespace {

class SharingSection : public ::testing::Test {
  protected:
    void start(const std::string& settings_json, SharingLimits limits = {}) {
        AppOptions options;
        options.settings_json = settings_json;
        options.sharing_limits = limits;
        h = std::make_unique<AppHarness>(std::move(options));
        h->start();
        ASSERT_TRUE(h->pump_until([&] { return h->vars().selected_freq_var.get() != "-"; }));
    }
    template <typename T>
    T* widget(const char* name) {
        T* found = h->app().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string status_line(const char* name) {
        return widget<ElidedLabel>(name)->full_text().toStdString();
    }
    bool status_becomes(const char* name, const std::string& text) {
        return h->pump_until([&] { return status_line(name) == text; });
    }
    std::string listening(int port, int clients) {
        return "rigctld: listening on 127.0.0.1:" + std::to_string(port) + ", " +
               std::to_string(clients) + (clients == 1 ? " client" : " clients");
    }
    QTreeWidget* client_list() { return widget<QTreeWidget>("shareClientList"); }
    // A cell of the client list as it is now (the list is refilled on every report), or
    // "(none)" when there is no such line.
    QString cell(int row, int column) {
        QTreeWidgetItem* item = client_list()->topLevelItem(row);
        return item ? item->text(column) : QStringLiteral("(none)");
    }

    std::unique_ptr<AppHarness> h;
};

TEST_F(SharingSection, ASwitchedOnServerStartsWithTheWindowAndTheControlsMoveIt) {
    const int first = free_port();
    start(R"({"share_rigctld_enabled": true, "share_rigctld_port": )" + std::to_string(first) +
          "}");
    EXPECT_EQ(status_line("xmlrpcShareStatus"), "XML-RPC: off");
    ASSERT_TRUE(status_becomes("rigctldShareStatus", listening(first, 0)))
        << status_line("rigctldShareStatus");

    RawClient c(first);
    EXPECT_EQ(c.ask(*h, "f"), "7200000\n");
    ASSERT_TRUE(h->pump_until([&] { return client_list()->topLevelItemCount() == 1; }));
    EXPECT_TRUE(status_becomes("rigctldShareStatus", listening(first, 1)));
    EXPECT_TRUE(h->pump_until([&] { return cell(0, 2) == "f"; })) << "the last command";
    EXPECT_TRUE(cell(0, 0).startsWith("127.0.0.1:"));
    EXPECT_EQ(cell(0, 1), "rigctld");

    // A new port moves the server and lets its clients go.
    const int second = free_port();
    widget<QSpinBox>("rigctldSharePort")->setValue(second);
    EXPECT_TRUE(status_becomes("rigctldShareStatus", listening(second, 0)));
    EXPECT_TRUE(c.wait_closed(*h));
    EXPECT_FALSE(RawClient(first).connected());
    EXPECT_TRUE(RawClient(second).connected());

    widget<QCheckBox>("rigctldShareSwitch")->setChecked(false);
    EXPECT_TRUE(status_becomes("rigctldShareStatus", "rigctld: off"));
    EXPECT_FALSE(RawClient(second).connected());

    h->close();
    QFile saved(h->settings_path());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("\"share_rigctld_enabled\": false,"));
    EXPECT_TRUE(text.contains(("\"share_rigctld_port\": " + std::to_string(second) + ",").c_str()));
}

TEST_F(SharingSection, APortInUseIsSaidPlainlyWithoutADialog) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const std::string port = std::to_string(squatter.serverPort());
    start(R"({"share_rigctld_enabled": true, "share_rigctld_port": )" + port +
          R"(, "share_xmlrpc_port": 70000})");
    EXPECT_TRUE(status_becomes("rigctldShareStatus", "rigctld: port " + port + " is already in use"));
    EXPECT_TRUE(h->wait_logged("Radio sharing: rigctld server not started — port " + port +
                          " is already in use"));
    EXPECT_TRUE(h->dialogs().shown().empty());

    // A stored port no server can have is replaced by the default, and said so.
    EXPECT_TRUE(h->logged("Settings: share_xmlrpc_port 70000 is outside 1–65535; using 12345."));
    EXPECT_EQ(widget<QSpinBox>("xmlrpcSharePort")->value(), 12345);

    // Once the other program lets the port go, switching off and on again takes it.
    squatter.close();
    auto* toggle = widget<QCheckBox>("rigctldShareSwitch");
    toggle->setChecked(false);
    toggle->setChecked(true);
    EXPECT_TRUE(status_becomes("rigctldShareStatus", listening(std::stoi(port), 0)));
}

TEST_F(SharingSection, TheAllowSwitchGovernsClientPttAndTheListShowsTheHolder) {
    const int port = free_port();
    SharingLimits patient;  // the holder must still hold when the list is read
    patient.ptt_silence_s = 60.0;
    start(R"({"share_rigctld_enabled": true, "share_rigctld_port": )" + std::to_string(port) + "}",
          patient);
    ASSERT_TRUE(status_becomes("rigctldShareStatus", listening(port, 0)));
    RawClient c(port);
    EXPECT_EQ(c.ask(*h, "T 1"), "RPRT -9\n") << "refused until the operator allows it";

    auto* allow = widget<QCheckBox>("shareAllowPttSwitch");
    allow->setChecked(true);
    EXPECT_TRUE(h->logged("Radio sharing: PTT from clients allowed"));
    EXPECT_EQ(c.ask(*h, "T 1"), "RPRT 0\n");
    EXPECT_TRUE(h->radio().state().mox);
    EXPECT_TRUE(h->wait_logged_prefix("Radio sharing: PTT on from rigctld client 127.0.0.1:"))
        << "every keying names the client and its protocol";
    ASSERT_TRUE(h->pump_until([&] { return cell(0, 3) == "holds PTT"; }));

    allow->setChecked(false);
    EXPECT_TRUE(h->pump_until([&] { return !h->radio().state().mox; }));
    EXPECT_TRUE(h->logged("Radio sharing: PTT from clients not allowed"));
    EXPECT_TRUE(h->pump_until([&] { return cell(0, 3).isEmpty(); }));
}

}  // namespace
}  // namespace tidewell::testing
