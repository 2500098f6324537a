// Closing the real window at any moment: whatever is under way (a snapshot, a scan step,
// the initial readout, the sound stream, a recording, a reconnect wait, a nudge), the close
// is prompt, the settings reach the file, nothing runs afterwards and, under the address
// sanitizer, nothing freed is touched.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "app/app_fixture.h"
#include "dsp_panel/fake_audio_backend.h"
#include "files/settings_file.h"

namespace tidewell::testing {
namespace {

// A stream whose handler runs on its own thread every few milliseconds, as a sound card
// would, until stop() (which waits for the thread, as the real layer promises).
class ThreadedStream : public AudioStream {
  public:
    ThreadedStream(AudioBlockHandler handler, std::shared_ptr<std::atomic<int>> blocks)
        : _handler(std::move(handler)), _blocks(std::move(blocks)) {}
    ~ThreadedStream() override { stop(); }

    void start() override {
        _running = true;
        _thread = std::thread([this] {
            std::vector<float> in(1408, 0.1f), out(1408, 0.0f);
            while (_running) {
                _handler(in.data(), out.data(), in.size(), 0);
                ++*_blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void stop() override {
        _running = false;
        if (_thread.joinable()) _thread.join();
    }
    void close() override {}

  private:
    AudioBlockHandler _handler;
    std::shared_ptr<std::atomic<int>> _blocks;
    std::atomic<bool> _running{false};
    std::thread _thread;
};

// The shack's devices, a stream with an audio thread, and a direct capture slower than
// the real one (ten seconds of real time) unless it is told to give up: a close that
// waited for it could not pass for prompt.
class ClockedAudio : public FakeAudioBackend {
  public:
    ClockedAudio() {
        list = {device(0, "Line (USB AUDIO CODEC)", 1, 0), device(1, "Speakers (Realtek)", 0, 2)};
    }
    std::unique_ptr<AudioStream> open_duplex(const DuplexStreamParams&,
                                             AudioBlockHandler handler) override {
        return std::make_unique<ThreadedStream>(std::move(handler), blocks);
    }
    std::vector<float> capture_while(int, int rate, std::size_t frames,
                                     const std::atomic<bool>& keep_going) override {
        capturing = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (!keep_going) throw AudioError("capture given up");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        (void)rate;
        return std::vector<float>(frames, 0.1f);
    }

    std::shared_ptr<std::atomic<int>> blocks = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> capturing{false};
};

struct Moment {
    const char* name;
    double time_scale;
    // Brings the started window to the moment of closing; false if it never got there.
    std::function<bool(AppHarness&, ClockedAudio&)> arrive;
};
void PrintTo(const Moment& value, std::ostream* out) {
    *out << value.name;
}

bool connected(AppHarness& h) {
    return h.wait_logged("Connected to /dev/ttySIM0 at 38400 baud", 15000);
}

// The first readout after start: the connect one, or the start-up one when that came first.
bool read_out(AppHarness& h) {
    return h.pump_until(
        [&] {
            return h.logged("Initial connect readout loaded from radio.") ||
                   h.logged("Initial startup readout loaded from radio.");
        },
        20000);
}

bool snapshot_under_way(AppHarness& h) {
    // The pollers' snapshots begin with the VFO select read; close right after one starts.
    if (!connected(h) || !read_out(h)) return false;
    const int seen = h.count_received("VS;");
    return h.pump_until([&] { return h.count_received("VS;") > seen; }, 15000);
}

bool scan_step_under_way(AppHarness& h) {
    if (!connected(h) || !read_out(h)) return false;
    AppVars& v = h.vars();
    v.scan_from_var.set("7.000000");
    v.scan_to_var.set("7.300000");
    v.scan_step_var.set("1000");
    h.radio().clear_received();
    h.click("scanStartButton");
    // The second tune is written, so the worker is in the middle of its stepping.
    return h.pump_until(
        [&] {
            int tunes = 0;
            for (const auto& command : h.received())
                if (command.starts_with("FA0") || command.starts_with("FB0")) ++tunes;
            return tunes >= 2;
        },
        15000);
}

bool readout_under_way(AppHarness& h) {
    // The connect readout starts 150 ms after the connect and is paced over seconds, so
    // half a second after the radio's first reads it is well under way.
    if (!connected(h)) return false;
    if (!h.pump_until([&] { return h.count_received("VS;") >= 1; }, 15000)) return false;
    h.pump_for(500);
    return !h.logged("Initial connect readout loaded from radio.") &&
           !h.logged("Initial startup readout loaded from radio.");
}

bool stream_running(AppHarness& h, ClockedAudio& audio) {
    h.click("dspStartBtn");
    return h.pump_until([&] { return audio.blocks->load() > 20; }, 15000);
}

bool live_recording(AppHarness& h, ClockedAudio& audio) {
    if (!stream_running(h, audio)) return false;
    h.click("dspRecordBtn");
    return h.vars()._dsp_status_var.get() != "Stopped";
}

bool direct_recording(AppHarness& h, ClockedAudio& audio) {
    h.click("dspRecordBtn");
    return h.pump_until([&] { return audio.capturing.load(); }, 15000);
}

// The radio unplugged: the link is lost and the first retry (5 s later) has failed, so the
// next one is pending.
bool unplugged_and_retrying(AppHarness& h) {
    if (!connected(h)) return false;
    h.radio().hang_up();
    return h.wait_logged("Connection lost — will retry in 5 seconds…", 20000) &&
           h.wait_logged_prefix("Auto-connect failed", 20000);
}

// The radio stops answering: the retry opens the port again and the new pollers are in the
// middle of exchanges that will time out.
bool silent_and_reconnected(AppHarness& h) {
    if (!connected(h)) return false;
    h.radio().set_silent(true);
    return h.wait_logged("Connection lost — will retry in 5 seconds…", 20000) &&
           h.pump_until(
               [&] {
                   return h.logged_prefix("WARNING: CAT probe failed after connect") ||
                          h.logged_prefix("WARNING: Connected to port but radio returned no ID");
               },
               20000);
}

bool nudge_pending(AppHarness& h) {
    if (!connected(h) || !read_out(h)) return false;
    for (int i = 0; i < 5; ++i) h.click("nudgeUp");
    return true;
}

const Moment kMoments[] = {
    {"SnapshotUnderWay", 1.0, [](AppHarness& h, ClockedAudio&) { return snapshot_under_way(h); }},
    {"ScanStepUnderWay", 1.0, [](AppHarness& h, ClockedAudio&) { return scan_step_under_way(h); }},
    {"InitialReadoutUnderWay", 1.0,
     [](AppHarness& h, ClockedAudio&) { return readout_under_way(h); }},
    {"SoundStreamRunning", 20.0, stream_running},
    {"LiveRecording", 20.0, live_recording},
    {"DirectRecording", 20.0, direct_recording},
    {"UnpluggedAndRetrying", 20.0,
     [](AppHarness& h, ClockedAudio&) { return unplugged_and_retrying(h); }},
    {"SilentAndReconnected", 20.0,
     [](AppHarness& h, ClockedAudio&) { return silent_and_reconnected(h); }},
    {"NudgesPending", 1.0, [](AppHarness& h, ClockedAudio&) { return nudge_pending(h); }},
};

class CloseAnytime : public ::testing::TestWithParam<Moment> {};

TEST_P(CloseAnytime, IsPromptSavesTheSettingsAndLeavesNothingRunning) {
    const Moment& moment = GetParam();
    auto audio = std::make_shared<ClockedAudio>();
    AppHarness h(AppOptions().with_audio(audio).with_time_scale(moment.time_scale));
    h.start();
    ASSERT_TRUE(moment.arrive(h, *audio)) << "never reached the moment; the log:\n"
                                          << ::testing::PrintToString(h.log_messages());

    // A value the operator changed and that nothing else writes.
    h.vars().tx_timeout_seconds_var.set(123);

    QElapsedTimer timer;
    timer.start();
    h.close();
    const qint64 took = timer.elapsed();
    RecordProperty("close_ms", static_cast<int>(took));
    std::printf("[ close ] %s: %lld ms\n", moment.name, static_cast<long long>(took));
    EXPECT_LT(took, 3000) << "the window should close within about a second";

    QFile file(h.settings_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("tx_timeout_seconds", 0), 123);
    EXPECT_EQ(saved.size(), kSettingCount);

    // The closing line is the last row, and nothing is logged or sent after it.
    const auto rows = h.log_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().details, "DSP audio stopped.");
    const std::size_t heard = h.received().size();
    const int blocks = audio->blocks->load();
    h.pump_for(400);
    EXPECT_EQ(h.received().size(), heard);
    EXPECT_EQ(audio->blocks->load(), blocks);
    EXPECT_EQ(h.log_rows().size(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseAnytime, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewell::testing
