// The rigctld server in the running window, against plain socket clients: it and the
// XML-RPC server listen on loopback only; a client reads back its own writes; the client
// cap, a hundred clients at once, silent and non-reading clients never hold the window or
// the other clients; a radio keyed by a client is unkeyed when the client falls silent
// (after the program's own 15 s) or disconnects, the server is switched off or the window
// closes; while the radio is away clients get errors, not stale data, and keep their
// connection until it is back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "sharing_fixture.h"
#include "sim/sim_habits.h"

namespace tidewell::testing {
namespace {

// The addresses the system has a TCP socket listening on, by port, as its socket tables
// (/proc/net/tcp and tcp6) list them; nothing when they cannot be read.
std::optional<std::map<int, std::set<std::string>>> listening_addresses() {
    std::map<int, std::set<std::string>> out;
    for (const bool v6 : {false, true}) {
        std::ifstream table(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        if (!table) {
            if (v6) continue;  // a system without IPv6
            return std::nullopt;
        }
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state != "0A") continue;  // listening
            const auto colon = local.find(':');
            const std::string hex = local.substr(0, colon);
            // Each 32-bit word of the address is printed as the number it holds in memory.
            unsigned char bytes[16] = {};
            for (std::size_t word = 0; word * 8 < hex.size() && word < 4; ++word) {
                const auto value = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
                std::memcpy(bytes + word * 4, &value, 4);
            }
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, text, sizeof text);
            out[std::stoi(local.substr(colon + 1), nullptr, 16)].insert(text);
        }
    }
    return out;
}

// The window live on the simulated radio, with the rigctld server on a free port.
class SharingServer : public ::testing::Test {
  protected:
    void start(AppOptions options = {}) {
        h = std::make_unique<AppHarness>(std::move(options));
        h->start();
        ASSERT_TRUE(h->pump_until([&] { return h->vars().selected_freq_var.get() != "-"; }))
            << "the first snapshot";
        port = free_port();
        h->app().sharing().configure(ShareProtocol::Rigctld, true, port);
        ASSERT_TRUE(h->pump_until([&] { return listening_with(0); }))
            << h->app().sharing_status(ShareProtocol::Rigctld);
    }
    bool listening_with(int clients) {
        return h->app().sharing_status(ShareProtocol::Rigctld) ==
               "rigctld: listening on 127.0.0.1:" + std::to_string(port) + ", " +
                   std::to_string(clients) + (clients == 1 ? " client" : " clients");
    }
    void allow_ptt() { h->app().sharing().set_allow_ptt(true); }
    bool radio_keyed() { return h->radio().state().mox; }

    std::unique_ptr<AppHarness> h;
    int port = 0;
};

TEST_F(SharingServer, ListensOnLoopbackOnlyOnBothFamilies) {
    start();
    EXPECT_TRUE(h->wait_logged("Radio sharing: rigctld server listening on 127.0.0.1:" + std::to_string(port) +
                          " and [::1]:" + std::to_string(port)));
    const int xmlrpc_port = free_port();
    h->app().sharing().configure(ShareProtocol::XmlRpc, true, xmlrpc_port);
    ASSERT_TRUE(h->wait_logged_prefix("Radio sharing: XML-RPC server listening on 127.0.0.1:"));
    RawClient v4(port), v6(port, true);
    ASSERT_TRUE(v4.connected());
    ASSERT_TRUE(v6.connected());
    EXPECT_EQ(v6.ask(*h, "v"), "VFOA\n");
    EXPECT_TRUE(h->pump_until([&] { return listening_with(2); }));
    // What the system itself has listening, whatever interfaces this machine has: a
    // listener on a wildcard address would take clients from the network too.
    const auto listeners = listening_addresses();
    if (!listeners) GTEST_SKIP() << "the system's socket tables cannot be read";
    for (const int p : {port, xmlrpc_port}) {
        EXPECT_EQ(listeners->at(p), (std::set<std::string>{"127.0.0.1", "::1"})) << "port " << p;
    }
}

// The program's own limits, as an operator gets them: a client that keys the radio and
// then falls silent holds it for 15 s of clock time and no longer, and the log says so.
TEST_F(SharingServer, WithTheProgramsOwnLimitsASilentClientLosesPttAfter15Seconds) {
    start(AppOptions().with_time_scale(10.0));
    allow_ptt();
    RawClient c(port);
    const double asked_at = h->clock().now();
    ASSERT_EQ(c.ask(*h, "T 1"), "RPRT 0\n");
    ASSERT_TRUE(radio_keyed());
    bool early = false;
    ASSERT_TRUE(h->pump_until(
        [&] {
            const bool keyed = radio_keyed();
            // Read after the radio: an unkey seen here happened before this moment.
            if (!keyed && h->clock().now() < asked_at + 15.0) early = true;
            return !keyed;
        },
        10000))
        << "still keyed after 100 s of clock time";
    EXPECT_FALSE(early) << "unkeyed before 15 s of silence";
    ASSERT_TRUE(h->wait_logged_prefix("Radio sharing: radio unkeyed — rigctld client 127.0.0.1:"));
    const auto row = h->find_row("Radio sharing: radio unkeyed — rigctld client 127.0.0.1:");
    EXPECT_TRUE(row->details.ends_with(" sent nothing for 15 s while holding PTT")) << row->details;
    EXPECT_FALSE(c.peer_closed()) << "only unkeyed, still connected";
}

// A client that keys the radio and goes away unkeys it, in either protocol: no client
// program of Debian's needed.
TEST_F(SharingServer, AClientThatKeyedTheRadioUnkeysItByDisconnecting) {
    start();
    allow_ptt();
    const int xmlrpc_port = free_port();
    h->app().sharing().configure(ShareProtocol::XmlRpc, true, xmlrpc_port);
    ASSERT_TRUE(h->wait_logged_prefix("Radio sharing: XML-RPC server listening on 127.0.0.1:"));
    const std::string body =
        "<?xml version=\"1.0\"?><methodCall><methodName>rig.set_ptt</methodName><params><param><value>"
        "<i4>1</i4></value></param></params></methodCall>";
    struct Case {
        const char* protocol;
        int port;
        std::string key;
        std::string keyed;  // how the answer ends
    };
    const Case cases[] = {
        {"rigctld", port, "T 1\n", "RPRT 0\n"},
        {"XML-RPC", xmlrpc_port,
         "POST /RPC2 HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         "<value></value></param></params></methodResponse>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        RawClient client(c.port);
        client.send(c.key);
        ASSERT_TRUE(h->pump_until([&] {
            client.drain();
            return client.received().ends_with(c.keyed);
        })) << client.received();
        ASSERT_TRUE(radio_keyed());
        client.close();
        EXPECT_TRUE(h->pump_until([&] { return !radio_keyed(); }));
        const std::string unkeyed = "Radio sharing: radio unkeyed — " + std::string(c.protocol) + " client 127.0.0.1:";
        ASSERT_TRUE(h->wait_logged_prefix(unkeyed));
        EXPECT_TRUE(h->find_row(unkeyed)->details.ends_with(" disconnected while holding PTT"));
    }
}

TEST_F(SharingServer, AClientReadsBackItsOwnWriteAndTheWindowFollows) {
    start();
    RawClient c(port);
    EXPECT_EQ(c.ask(*h, "F 14074000.000000"), "RPRT 0\n");
    EXPECT_EQ(c.ask(*h, "f"), "14074000\n") << "at once, before any snapshot";
    EXPECT_EQ(h->radio().state().hz[VFO_A], 14'074'000);
    EXPECT_EQ(c.ask(*h, "M PKTUSB -1"), "RPRT 0\n");
    EXPECT_EQ(c.ask(*h, "m", 2), "PKTUSB\n0\n");
    EXPECT_TRUE(h->pump_until([&] { return h->vars().selected_freq_var.get() == "14.074000"; }));
    EXPECT_TRUE(h->pump_until([&] { return h->vars().selected_mode_var.get() == "DATA-U"; }));
}

TEST_F(SharingServer, AHundredClientsAtOnceGetTheCapNotAHang) {
    start();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<RawClient>(port, i % 2 == 1));
    int served = 0, refused = 0;
    ASSERT_TRUE(h->pump_until(
        [&] {
            served = refused = 0;
            for (auto& c : clients) {
                c->drain();
                if (c->peer_closed()) {
                    ++refused;
                } else if (c->received().empty()) {
                    ++served;  // accepted and waiting for a request
                }
            }
            return refused == 100 - 16;
        },
        5000))
        << refused << " refused";
    for (auto& c : clients) {
        if (c->peer_closed()) {
            EXPECT_EQ(c->received(), "RPRT -14\n");
        } else {
            EXPECT_EQ(c->ask(*h, "f"), "7200000\n");
        }
    }
    EXPECT_TRUE(listening_with(16));
    EXPECT_TRUE(h->wait_logged_prefix("Radio sharing: refused "));
}

TEST_F(SharingServer, AClientThatNeverReadsIsCutOffOthersStayServed) {
    start();
    RawClient reader(port), busy(port, false, 4096);
    EXPECT_EQ(reader.ask(*h, "f"), "7200000\n");
    // It asks and asks but never reads: cut off once its unread answers pile up.
    std::string lots;
    for (int i = 0; i < 4096; ++i) lots += "f\n";
    EXPECT_TRUE(h->pump_until(
        [&] {
            busy.send_some(lots);
            return busy.peer_closed();
        },
        10000));
    EXPECT_TRUE(h->pump_until([&] { return listening_with(1); }));
    EXPECT_EQ(reader.ask(*h, "t"), "0\n");
}

TEST_F(SharingServer, AClientThatSendsNothingIsClosedAfterTheIdleLimit) {
    SharingLimits limits;
    limits.idle_s = 20.0;  // clock seconds: one real second here
    start(AppOptions().with_sharing_limits(limits));
    RawClient silent(port), half(port);
    half.send("f");  // half a request is not a request
    EXPECT_TRUE(silent.wait_closed(*h, 5000));
    EXPECT_TRUE(half.wait_closed(*h, 5000));
    EXPECT_TRUE(h->wait_logged_prefix("Radio sharing: rigctld client 127.0.0.1:"));
    EXPECT_TRUE(h->pump_until([&] { return listening_with(0); }));
}

TEST_F(SharingServer, AKeyedRadioIsUnkeyedWhenItsClientFallsSilent) {
    // Three seconds of real time: the checks while the radio is keyed must not race the
    // silence on a loaded machine.
    AppOptions options;
    options.sharing_limits.ptt_silence_s = 60.0;
    start(std::move(options));
    RawClient c(port);
    EXPECT_EQ(c.ask(*h, "T 1"), "RPRT -9\n") << "not allowed yet";
    EXPECT_FALSE(radio_keyed());
    allow_ptt();
    EXPECT_EQ(c.ask(*h, "T 1"), "RPRT 0\n");
    EXPECT_TRUE(radio_keyed());
    EXPECT_EQ(c.ask(*h, "t"), "1\n");
    ASSERT_TRUE(h->pump_until([&] { return !radio_keyed(); }, 15000)) << "60 s of clock time";
    EXPECT_TRUE(h->wait_logged_prefix("Radio sharing: radio unkeyed — rigctld client 127.0.0.1:"));
    EXPECT_FALSE(c.peer_closed()) << "only unkeyed, still connected";
}

TEST_F(SharingServer, SwitchingTheServerOffUnkeysAndDisconnects) {
    start();
    allow_ptt();
    RawClient c(port);
    ASSERT_EQ(c.ask(*h, "T 1"), "RPRT 0\n");
    h->app().sharing().configure(ShareProtocol::Rigctld, false, port);
    EXPECT_TRUE(c.wait_closed(*h));
    EXPECT_TRUE(h->pump_until([&] { return !radio_keyed(); }));
    EXPECT_TRUE(h->pump_until([&] {
        return h->app().sharing_status(ShareProtocol::Rigctld) == "rigctld: off";
    }));
    EXPECT_TRUE(h->wait_logged_prefix("Radio sharing: radio unkeyed — rigctld client"));
    EXPECT_FALSE(RawClient(port).connected());
}

TEST_F(SharingServer, ClosingTheWindowUnkeysARadioKeyedByAClient) {
    start();
    allow_ptt();
    RawClient c(port);
    ASSERT_EQ(c.ask(*h, "T 1"), "RPRT 0\n");
    h->close();
    EXPECT_FALSE(radio_keyed());
    c.drain();
    EXPECT_TRUE(c.peer_closed());
}

TEST_F(SharingServer, WhileTheRadioIsAwayClientsGetErrorsAndKeepTheirConnection) {
    start();
    RawClient c(port);
    EXPECT_EQ(c.ask(*h, "f"), "7200000\n");
    h->radio().power_off();
    ASSERT_TRUE(h->wait_logged("Connection lost — will retry in 5 seconds…", 8000));
    EXPECT_EQ(c.ask(*h, "f"), "RPRT -6\n");
    EXPECT_EQ(c.ask(*h, "F 7100000"), "RPRT -6\n");
    EXPECT_EQ(c.ask(*h, "\\chk_vfo"), "0\n") << "the handshake still works";
    h->radio().power_on();
    ASSERT_TRUE(h->pump_until([&] { return c.ask(*h, "f") == "7200000\n"; }, 10000))
        << "answers resume once the link is back";
    EXPECT_FALSE(c.peer_closed());
}

// A refused or late read is ridden through by the link, so a client never sees it: errors
// are for a radio that is really away.
TEST_F(SharingServer, ARealisticRadioGivesClientsNoErrorsWhileTheLinkHolds) {
    start();
    h->radio().set_habits(Habits::realistic());
    RawClient c(port);
    int answers = 0;
    std::vector<std::string> errors;
    const double until = h->clock().now() + 60.0;
    while (h->clock().now() < until) {
        for (const char* command : {"f", "m", "v", "t", "s"}) {
            const std::string answer = c.ask(*h, command, command[0] == 'm' || command[0] == 's' ? 2 : 1);
            if (answer.starts_with("RPRT -") || answer.empty()) errors.push_back(command + (": " + answer));
            ++answers;
        }
        h->pump_for(20);
    }
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors.front();
    EXPECT_GT(answers, 100);
    EXPECT_FALSE(h->logged_prefix("Connection lost"));
    EXPECT_GT(h->app().cat().stats().retries, 0u) << "the habits were met";
}

}  // namespace
}  // namespace tidewell::testing
