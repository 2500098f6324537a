// End to end, in real time: the window on the real termios link to the tidewell-rigsim
// tool over a pseudo-terminal, with faults sent down the tool's control channel. Stray
// and high bytes around every reply leave the window live; a pulled cable is reported
// as a loss, and the first reconnect try after the cable is back brings it up again.
// The in-process runs pin the exact lines; this one proves the real port path.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <chrono>

#include "cat/serial_port.h"
#include "reliability_fixture.h"
#include "support/rigsim_process.h"

namespace tidewell::testing {
namespace {

bool pump_until(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return condition();
}

std::vector<std::string> messages(const QTemporaryDir& dir) {
    std::vector<std::string> out;
    const auto rows = read_csv_rows(dir.filePath("rig_log.csv"));
    for (std::size_t i = 1; i < rows.size(); ++i)
        out.push_back(rows[i].size() > 2 ? rows[i][2] : "");
    return out;
}

int count_of(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

TEST(PtyFaults, StrayBytesThenPulledCableAndBackOverTheRealPort) {
    QTemporaryDir dir;
    const DumpLogOnFailure dump([&dir] { return messages(dir); });
    const std::string link = dir.filePath("ttyFTDX10").toStdString();
    RigsimProcess sim({"--link", link, "--no-jitter"});
    const std::string first_path = sim.stdout_line();
    ASSERT_TRUE(first_path.starts_with("/dev/")) << first_path;
    ASSERT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());

    test_application();
    auto dialogs = std::make_shared<RecordingDialogs>();
    auto app = std::make_unique<TidewellApp>(real_port_environment(dir.path(), link, dialogs));
    AppVars& v = app->vars();
    const std::string connected = "Connected to " + link + " at 38400 baud";
    const std::string readout = "Initial connect readout loaded from radio.";
    const std::string startup_readout = "Initial startup readout loaded from radio.";
    const std::string lost = "Connection lost — will retry in 5 seconds…";

    // The automatic connect at start-up finds the radio, and an initial readout fills the
    // window: the connect's, or the start-up one when the connect took so long that it
    // came due first. (On a loaded machine a paced attempt of the readout may miss a
    // reply, and the next attempt is slower still.)
    ASSERT_TRUE(pump_until(
        [&] {
            const auto lines = messages(dir);
            return count_of(lines, readout) + count_of(lines, startup_readout) > 0;
        },
        20000));
    EXPECT_EQ(v.connected_var.get(), "Connected: " + link);
    LinkWatch watch(app->cat(), app->clock());
    UiWatch ui(*app);
    const auto lines_since = [&](std::size_t mark) {
        auto lines = messages(dir);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(mark));
        return lines;
    };
    // Connected, and the main poller has read `whole` fast snapshots to the end.
    const auto live_for = [&](int whole, int timeout_ms) {
        const int done = watch.snapshots_completed();
        return pump_until(
            [&] {
                return app->cat().is_connected() && watch.snapshots_completed() >= done + whole;
            },
            timeout_ms);
    };
    // A reply that missed the link's read (the tool was not scheduled in time) is rejected
    // by the snapshot, which the window rightly reports as a loss and recovers from. Only
    // such losses may come besides the one the test causes.
    const auto timing_miss = [](const std::string& line) {
        return line.starts_with("Polling stopped: Unexpected ") ||
               line.starts_with("Polling stopped: No whole number in reply");
    };

    // Garbage around every reply: bytes of 0x80 and above, CR LF. Whole snapshots read
    // through it leave the window live; stray bytes that got through would end every one.
    sim.send("stray on");
    sim.send("status");
    EXPECT_NE(sim.stderr_line_with("faults:").find("stray"), std::string::npos);
    bool clean = false;
    for (int round = 0; round < 3 && !clean; ++round) {
        ASSERT_TRUE(pump_until([&] { return app->cat().is_connected(); }, 15000));
        const std::size_t mark = messages(dir).size();
        // The first snapshot to end may have begun before the fault; the second has not.
        const bool read = live_for(2, 10000);
        const auto since = lines_since(mark);
        clean = read && count_prefix(since, "Polling stopped") == 0;
        for (const auto& line : starting_with(since, "Polling stopped"))
            EXPECT_TRUE(timing_miss(line)) << line;
    }
    ASSERT_TRUE(clean);
    EXPECT_EQ(v.connected_var.get(), "Connected: " + link);
    EXPECT_EQ(v.selected_freq_var.get(), "7.200000");
    sim.send("stray off");
    ASSERT_TRUE(live_for(1, 20000));

    // The cable is pulled: the poller's next exchange fails on the dead line, the loss is
    // reported and the link is closed.
    const std::size_t mark = messages(dir).size();
    sim.send("hangup");
    ASSERT_TRUE(pump_until([&] { return count_of(lines_since(mark), lost) == 1; }, 8000));
    EXPECT_EQ(v.connected_var.get(), "Disconnected");
    EXPECT_FALSE(app->cat().is_connected());
    auto since = lines_since(mark);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_TRUE(since[0].starts_with("Polling stopped: ")) << since[0];
    EXPECT_FALSE(timing_miss(since[0])) << "the port fails, not a reply";
    RecordProperty("hangup_error", since[0]);
    EXPECT_EQ(since[1], lost);

    // Back at once: a new pseudo-terminal behind the same name, taken by the next try.
    const std::size_t returned = messages(dir).size();
    QElapsedTimer since_return;
    since_return.start();
    sim.send("return");
    const std::string second_path = sim.stdout_line();
    EXPECT_TRUE(second_path.starts_with("/dev/")) << second_path;
    ASSERT_TRUE(pump_until([&] { return count_of(lines_since(returned), connected) == 1; },
                           LinkKeeper::RECONNECT_DELAY_MS + 3000));
    const qint64 reconnect_ms = since_return.elapsed();
    RecordProperty("reconnect_ms", static_cast<int>(reconnect_ms));
    EXPECT_LT(reconnect_ms, LinkKeeper::RECONNECT_DELAY_MS + 1500);

    // Live again, polling.
    ASSERT_TRUE(live_for(2, 30000));
    EXPECT_EQ(v.connected_var.get(), "Connected: " + link);
    EXPECT_TRUE(app->is_polling());
    since = lines_since(returned);
    const auto later_losses = starting_with(since, "Polling stopped");
    for (const auto& line : later_losses) EXPECT_TRUE(timing_miss(line)) << line;
    RecordProperty("timing_misses_after_return", static_cast<int>(later_losses.size()));
    EXPECT_EQ(count_prefix(messages(dir), "Error"), 0);
    EXPECT_TRUE(dialogs->shown().empty());
    RecordProperty("longest_ui_gap_ms", static_cast<int>(ui.longest_gap_ms()));
    EXPECT_LT(ui.longest_gap_ms(), 1500);

    watch.stop();
    QElapsedTimer closing;
    closing.start();
    app->close();
    EXPECT_LT(closing.elapsed(), 2000);
    app.reset();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tidewell::testing
