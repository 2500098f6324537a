// The XML-RPC server in the running window, against plain socket clients: a client keeps
// its connection over many calls on either loopback family and reads back its own write;
// a broken request is answered with its HTTP error and the connection closed once that
// has gone out; the other clients are not disturbed; one beyond the cap is told the
// server is busy; the keyer speed clients poll costs the radio one read every few
// seconds; while the radio is away calls get a fault and the connection stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sharing_fixture.h"

namespace tidewell::testing {
namespace {

std::string call(std::string_view method, std::string_view value_xml = "") {
    std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>";
    body.append(method).append("</methodName>\r\n");
    if (!value_xml.empty()) body.append("<params><param><value>").append(value_xml).append("</value></param></params>");
    body += "</methodCall>\r\n";
    return "POST /RPC2 HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class XmlRpcServer : public ::testing::Test {
  protected:
    void SetUp() override {
        h = std::make_unique<AppHarness>();
        h->start();
        ASSERT_TRUE(h->pump_until([&] { return h->vars().selected_freq_var.get() != "-"; })) << "the first snapshot";
        port = free_port();
        h->app().sharing().configure(ShareProtocol::XmlRpc, true, port);
        ASSERT_TRUE(h->pump_until([&] {
            return h->app().sharing_status(ShareProtocol::XmlRpc).starts_with("XML-RPC: listening on 127.0.0.1:");
        })) << h->app().sharing_status(ShareProtocol::XmlRpc);
    }

    // Sends a request and returns what came back up to the end of the reply (an XML-RPC
    // reply, or an error reply's one-line text), "" when nothing complete came.
    std::string ask(RawClient& c, const std::string& request, std::string_view ends_with = "</methodResponse>\n") {
        const std::size_t from = c.received().size();
        c.send(request);
        h->pump_until([&] {
            c.drain();
            return c.received().substr(from).ends_with(ends_with);
        });
        const std::string got = c.received().substr(from);
        return got.ends_with(ends_with) ? got : "";
    }
    static std::string value_of(const std::string& reply) {
        const auto start = reply.find("<param>");
        const auto end = reply.find("</param>");
        return start == std::string::npos || end == std::string::npos ? reply : reply.substr(start + 7, end - start - 7);
    }

    std::unique_ptr<AppHarness> h;
    int port = 0;
};

TEST_F(XmlRpcServer, AClientKeepsItsConnectionAndReadsBackItsOwnWrite) {
    RawClient v4(port), v6(port, true);
    ASSERT_TRUE(v4.connected());
    ASSERT_TRUE(v6.connected());
    EXPECT_EQ(value_of(ask(v6, call("rig.get_vfoA"))), "<value>7200000</value>");
    EXPECT_EQ(value_of(ask(v4, call("rig.set_vfoA", "<double>14074000</double>"))), "<value></value>");
    EXPECT_EQ(value_of(ask(v4, call("rig.get_vfoA"))), "<value>14074000</value>") << "at once, before any snapshot";
    EXPECT_EQ(value_of(ask(v4, call("rig.set_modeA", "DATA-U"))), "<value><i4>1</i4></value>");
    EXPECT_EQ(value_of(ask(v4, call("rig.get_modeA"))), "<value>DATA-U</value>");
    EXPECT_TRUE(h->pump_until([&] { return h->vars().selected_mode_var.get() == "DATA-U"; }));
    EXPECT_FALSE(v4.peer_closed());
    EXPECT_FALSE(v6.peer_closed());
}

TEST_F(XmlRpcServer, ABrokenRequestGetsItsErrorAndACloseOthersStayServed) {
    RawClient other(port);
    const std::pair<std::string, std::string> cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 405 Method Not Allowed\r\n"},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.1 413 Content Too Large\r\n"},
        {"\x80\x81 binary\r\n", "HTTP/1.1 400 Bad Request\r\n"},
    };
    for (const auto& [request, status] : cases) {
        RawClient c(port);
        c.send(request);
        ASSERT_TRUE(c.wait_closed(*h)) << request;
        EXPECT_TRUE(c.received().starts_with(status)) << c.received();
        EXPECT_NE(c.received().find("Connection: close\r\n"), std::string::npos);
    }
    EXPECT_EQ(value_of(ask(other, call("rig.get_AB"))), "<value>A</value>");
}

TEST_F(XmlRpcServer, AClientBeyondTheCapIsToldTheServerIsBusy) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(std::make_unique<RawClient>(port, i % 2 == 1));
    ASSERT_TRUE(h->pump_until([&] {
        return h->app().sharing_status(ShareProtocol::XmlRpc).ends_with(", 16 clients");
    })) << h->app().sharing_status(ShareProtocol::XmlRpc);
    RawClient late(port);
    ASSERT_TRUE(late.wait_closed(*h));
    EXPECT_TRUE(late.received().starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << late.received();
    EXPECT_EQ(value_of(ask(*clients.front(), call("rig.get_AB"))), "<value>A</value>");
}

// fldigi asks for the keyer speed on every poll, five times a second: it gets the radio's
// setting, while the radio itself is asked only every few seconds.
TEST_F(XmlRpcServer, TheKeyerSpeedIsTheRadiosAndTheRadioIsAskedOnlyEveryFewSeconds) {
    RawClient c(port);
    h->radio().reply_to("KS031;");  // the operator turns the keyer knob
    ASSERT_TRUE(h->pump_until([&] { return value_of(ask(c, call("rig.cwio_get_wpm"))) == "<value><i4>31</i4></value>"; },
                              10000));
    h->radio().clear_received();
    const double from = h->clock().now();
    int polls = 0;
    while (h->clock().now() < from + 20.0) {
        EXPECT_EQ(value_of(ask(c, call("rig.cwio_get_wpm"))), "<value><i4>31</i4></value>");
        ++polls;
    }
    const double seconds = h->clock().now() - from;
    const auto received = h->radio().received();
    const auto reads = std::count(received.begin(), received.end(), std::string("KS;"));
    EXPECT_GT(polls, 20);
    EXPECT_GE(reads, 1) << "the pollers keep it up to date";
    EXPECT_LE(reads, seconds / YaesuCAT::KEYER_READ_INTERVAL_S + 1) << polls << " polls in " << seconds << " s";
}

TEST_F(XmlRpcServer, WhileTheRadioIsAwayCallsFaultAndTheConnectionStays) {
    RawClient c(port);
    EXPECT_EQ(value_of(ask(c, call("rig.get_vfoA"))), "<value>7200000</value>");
    h->radio().power_off();
    ASSERT_TRUE(h->wait_logged("Connection lost — will retry in 5 seconds…", 8000));
    EXPECT_NE(ask(c, call("rig.get_vfoA")).find("<fault>"), std::string::npos);
    EXPECT_NE(ask(c, call("rig.set_ptt", "<i4>0</i4>")).find("The radio is not connected"), std::string::npos);
    EXPECT_EQ(value_of(ask(c, call("main.get_version"))), "<value>1.4.7</value>") << "the handshake still works";
    h->radio().power_on();
    ASSERT_TRUE(h->pump_until([&] { return value_of(ask(c, call("rig.get_vfoA"))) == "<value>7200000</value>"; },
                              10000))
        << "answers resume once the link is back";
    EXPECT_FALSE(c.peer_closed());
}

}  // namespace
}  // namespace tidewell::testing
