// A multi-command action reaches the radio in one piece while everything else that talks
// to it is busy: the station's polls and fast reads, a scan and ten rigctld clients writing
// as fast as they are answered.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "share_app/sharing_fixture.h"

namespace tidewell::testing {
namespace {

TEST(UnitsUnbroken, SplitWithAnOffsetIsNeverInterleaved) {
    AppHarness h;
    h.start_and_settle();
    ASSERT_TRUE(h.wait_initial_readouts());
    const int port = free_port();
    h.app().sharing().configure(ShareProtocol::Rigctld, true, port);
    ASSERT_TRUE(h.pump_until([&] {
        return h.app().sharing_status(ShareProtocol::Rigctld).find("listening") !=
               std::string::npos;
    }));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(clients.back()->connected());
    }
    // Off the scan's 1 kHz grid, so the clients' writes are told from its steps.
    constexpr std::int64_t CLIENT_HZ = 7'100'500;
    // Each client writes its own frequency again as soon as the last write was answered.
    std::vector<std::size_t> answered(clients.size(), 0);
    const auto keep_clients_writing = [&] {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            RawClient& client = *clients[i];
            client.drain();
            const std::size_t replies = static_cast<std::size_t>(
                std::count(client.received().begin(), client.received().end(), '\n'));
            if (replies >= answered[i]) {
                client.send("F " + std::to_string(CLIENT_HZ + 10 * i) + "\n");
                answered[i] = replies + 1;
            }
        }
    };

    AppVars& v = h.vars();
    v.scan_from_var.set("7.000000");
    v.scan_to_var.set("7.300000");
    v.scan_step_var.set("1000");
    v.scan_min_s_var.set("S9+40dB");  // out of reach: the run never dwells
    h.click("scanStartButton");
    h.settle_actions();
    ASSERT_EQ(v.scan_status_var.get(), "Scanning…");

    auto* edit = h.widget<QSpinBox>("txOffsetSpin")->findChild<QLineEdit*>();
    edit->selectAll();
    edit->insert("5000");
    h.radio().clear_received();
    constexpr int ROUNDS = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        for (const char* button : {"splitOnButton", "splitOffButton"}) {
            h.click(button);
            ASSERT_TRUE(h.pump_until([&] {
                keep_clients_writing();
                return h.app().pending_actions() == 0;
            }));
        }
    }
    h.click("scanStopButton");

    // Split on with an offset: which VFO is active, its frequency, the other VFO, split.
    const auto sent = h.received();
    int splits = 0;
    int client_writes = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].starts_with("FA0071005")) ++client_writes;
        if (sent[i] != "ST1;") continue;
        ++splits;
        ASSERT_GE(i, 3u);
        EXPECT_EQ(sent[i - 3], "VS;") << "step " << i - 3 << " of the split";
        EXPECT_EQ(sent[i - 2], "FA;") << "step " << i - 2 << " of the split";
        EXPECT_TRUE(sent[i - 1].starts_with("FB")) << sent[i - 1] << " at " << i - 1;
    }
    EXPECT_EQ(splits, ROUNDS);
    EXPECT_GT(client_writes, 0) << "the clients' writes reached the radio meanwhile";
}

}  // namespace
}  // namespace tidewell::testing
