// The DSP panel inside the real window, over the fake sound layer: the switch that shows
// it and the saved choice, the device refresh at start, start and stop with their texts,
// the level bars, the shutdown line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <nlohmann/json.hpp>

#include "app/app_fixture.h"
#include "dsp/panel/dsp_audio_panel.h"
#include "dsp/panel/level_bar.h"
#include "dsp_panel/fake_audio_backend.h"

namespace tidewell::testing {
namespace {

// Drives the real window through its widgets and variables while FakeAudioBackend stands in for
// the sound hardware. A test builds a device list, starts an AppHarness over it, clicks controls,
// and reads the outcome from the status text, the log, the settings file and the fake's record of
// stream calls. Audio blocks arrive only when a test calls feed(), on the test's own thread, so a
// stream must have been started before and not yet stopped. What the window does with a block
// shows up later, once its event loop has run.
std::shared_ptr<FakeAudioBackend> shack_devices(double in_rate = 48000.0,
                                                double out_rate = 48000.0) {
    auto fake = std::make_shared<FakeAudioBackend>();
    // Indexes 2 and 4 are the pair the rules should choose; the mapper, the microphone and the
    // codec's speakers are there to be passed over. Only the chosen pair takes its rate from the
    // caller.
    fake->list = {
        FakeAudioBackend::device(0, "Microsoft Sound Mapper - Input", 2, 0),
        FakeAudioBackend::device(1, "Microphone (USB AUDIO CODEC)", 1, 0),
        FakeAudioBackend::device(2, "Line (USB AUDIO CODEC)", 1, 0, in_rate),
        FakeAudioBackend::device(3, "Speakers (USB AUDIO CODEC)", 0, 2),
        FakeAudioBackend::device(4, "Speakers (Realtek High Definition Audio)", 0, 2, out_rate),
    };
    return fake;
}

// Holds one window and its fake sound layer. The test keeps its own share of the fake, so the
// stream record can still be read after the window has closed.
class DspWindowTest : public ::testing::Test {
  protected:
    void start(std::shared_ptr<FakeAudioBackend> backend, std::string settings_json = "") {
        fake = backend;
        // The old window goes first: the assignment below alone would build the new harness while
        // the old one was still alive. Tests that loop over cases call start() repeatedly and rely
        // on this.
        h.reset();
        h = std::make_unique<AppHarness>(
            AppOptions().with_audio(fake).with_settings(std::move(settings_json)));
        h->start();
    }
    // The section's switch as the settings file holds it now; nothing when it is not a flag.
    std::optional<bool> saved_switch() {
        QFile file(h->settings_path());
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        // With exceptions turned off, broken JSON gives a discarded value that is not an object,
        // so an unreadable file ends as nullopt like a missing flag and does not abort the test.
        const auto saved = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!saved.is_object() || !saved.contains("dsp_panel_visible") ||
            !saved["dsp_panel_visible"].is_boolean())
            return std::nullopt;
        return saved["dsp_panel_visible"].get<bool>();
    }
    // Gives null both when no widget has that name and when it is not a LevelBar, so callers
    // assert on it before use.
    LevelBar* bar(const char* name) { return dynamic_cast<LevelBar*>(h->widget<QWidget>(name)); }
    std::string status() { return h->vars()._dsp_status_var.get(); }

    std::shared_ptr<FakeAudioBackend> fake;
    std::unique_ptr<AppHarness> h;
};

TEST_F(DspWindowTest, StartUpListsDevicesAndChoosesTheCodecLineAndThePcSpeakers) {
    start(shack_devices());
    EXPECT_TRUE(h->logged("DSP device list:"));
    EXPECT_TRUE(h->logged("  [ 2] Line (USB AUDIO CODEC)  IN ch=1  sr=48000"));
    EXPECT_TRUE(h->logged("  [ 4] Speakers (Realtek High Definition Audio)  OUT ch=2  sr=48000"));
    EXPECT_TRUE(h->logged("DSP auto-selected IN: 2: Line (USB AUDIO CODEC)"));
    EXPECT_TRUE(h->logged("DSP auto-selected OUT: 4: Speakers (Realtek High Definition Audio)"));
    EXPECT_EQ(h->vars()._dsp_audio_device.get(), "2: Line (USB AUDIO CODEC)");
    auto* in_combo = h->widget<QComboBox>("dspInCombo");
    ASSERT_NE(in_combo, nullptr);
    // The combo offers all three inputs, including the mapper and the microphone that the
    // automatic choice skips, so the operator can still pick them by hand.
    EXPECT_EQ(in_combo->count(), 3);
    EXPECT_EQ(in_combo->currentText().toStdString(), "2: Line (USB AUDIO CODEC)");
    EXPECT_EQ(h->widget<QComboBox>("dspOutCombo")->count(), 2);
    // Built, but hidden until the operator asks for it.
    auto* section = h->widget<QWidget>("dspAudioSection");
    ASSERT_NE(section, nullptr);
    // isHidden() reads the widget's own state. isVisible() would also be false just because the
    // window itself is not on screen, and would prove nothing here.
    EXPECT_TRUE(section->isHidden());
}

// A window opens with the section as it was left; anything but a saved "on" (no file, a
// file from before the switch, a value that is no flag) keeps it hidden, as it always was.
TEST_F(DspWindowTest, TheSavedChoiceOpensTheWindowWithTheSectionShownOrHidden) {
    const struct {
        const char* name;
        const char* settings;
        bool shown;
    } cases[] = {
        {"no file: the seed copy", "", false},
        {"a file from before the switch", R"({"port": "", "share_allow_ptt": false})", false},
        {"saved on", R"({"port": "", "dsp_panel_visible": true})", true},
        {"saved off", R"({"port": "", "dsp_panel_visible": false})", false},
        {"not a flag", R"({"port": "", "dsp_panel_visible": "yes"})", false},
    };
    // Each case gets a fresh window with its own settings text, so a choice saved by one case
    // cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(shack_devices(), c.settings);
        auto* box = h->widget<QCheckBox>("dspPanelSwitch");
        auto* section = h->widget<QWidget>("dspAudioSection");
        ASSERT_TRUE(box && section);
        EXPECT_TRUE(box->isVisibleTo(&h->app())) << "the switch is always there";
        EXPECT_EQ(box->isChecked(), c.shown);
        // isVisibleTo() tells whether the section would show if the window did, so the cases need
        // no window on screen.
        EXPECT_EQ(section->isVisibleTo(&h->app()), c.shown);
        h->close();
        // The "yes" case matters most here: the value is replaced by a real false, since
        // saved_switch() would give nullopt for a string left in place.
        EXPECT_EQ(saved_switch(), c.shown) << "closing writes the choice back as a flag";
    }
}

// The switch shows and hides the section as it is clicked; Set Defaults and closing save
// the choice. Hiding the section only hides controls: a running stream goes on.
TEST_F(DspWindowTest, TheSwitchShowsTheSectionAtOnceAndTheChoiceIsSaved) {
    start(shack_devices());
    TidewellApp& app = h->app();
    // The window is really shown in this test because isVisible() stays false while a parent is
    // hidden.
    app.showNormal();
    app.resize(1600, 980);
    h->pump_for(300);
    auto* box = h->widget<QCheckBox>("dspPanelSwitch");
    auto* section = h->widget<QWidget>("dspAudioSection");
    ASSERT_TRUE(box && section);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), "Show Software DSP (audio noise reduction)");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(section->isVisible());

    box->click();
    EXPECT_TRUE(section->isVisible()) << "at once, before the event loop runs";
    EXPECT_TRUE(h->widget<QWidget>("dspStartBtn")->isVisible());
    EXPECT_TRUE(h->vars().dsp_panel_visible_var.get());
    h->click("setDefaultsButton");
    ASSERT_TRUE(h->logged_prefix("Defaults saved"));
    // Comparing the optional with true also fails on nullopt, so a missing or malformed flag
    // cannot pass as saved.
    EXPECT_EQ(saved_switch(), true);

    h->click("dspStartBtn");
    ASSERT_TRUE(app.dsp_panel()->running());
    box->click();
    EXPECT_FALSE(section->isVisible());
    EXPECT_FALSE(h->widget<QWidget>("dspStartBtn")->isVisible());
    EXPECT_TRUE(app.dsp_panel()->running());
    // Still only "open" and "start": hiding the section neither stopped the stream nor opened a
    // second one.
    EXPECT_EQ(fake->log->all(), (std::vector<std::string>{"open", "start"}));

    h->close();
    // Set Defaults had stored true earlier, so false here shows that closing saves the switch's
    // current state over it.
    EXPECT_EQ(saved_switch(), false);
}

// No label passes the input rule, so the first input is filled in merely to have a value, and no
// "auto-selected" line claims it as a choice.
TEST_F(DspWindowTest, OnlyMicrophonesLeaveTheFirstInputWithoutALogLine) {
    auto fake = std::make_shared<FakeAudioBackend>();
    fake->list = {FakeAudioBackend::device(0, "Microphone (USB AUDIO CODEC)", 1, 0),
                  FakeAudioBackend::device(1, "Microphone (HD Webcam)", 1, 0)};
    start(fake);
    EXPECT_EQ(h->vars()._dsp_audio_device.get(), "0: Microphone (USB AUDIO CODEC)");
    EXPECT_FALSE(h->logged_prefix("DSP auto-selected IN"));
    // A hand-made choice survives a refresh when nothing passes.
    h->vars()._dsp_audio_device.set("1: Microphone (HD Webcam)");
    // The second microphone is set by hand first because a refresh that fell back to the first
    // entry again would then be noticed.
    h->click("dspRefreshBtn");
    EXPECT_EQ(h->vars()._dsp_audio_device.get(), "1: Microphone (HD Webcam)");
}

TEST_F(DspWindowTest, DeviceQueryFailureShowsInTheStatus) {
    auto fake = shack_devices();
    fake->devices_error = "Host API not found";
    start(fake);
    EXPECT_EQ(status(), "Device query error: Host API not found");
    EXPECT_FALSE(h->logged("DSP device list:"));
}

// With 48000 Hz in and 44100 Hz out the lower rate wins, and 30 ms of it is 1323 samples, which
// holds 10 whole blocks of 128, so 1280 frames.
TEST_F(DspWindowTest, StartRunsAtTheLowerRateThenStopStopsBeforeClosing) {
    start(shack_devices(48000.0, 44100.0));
    h->click("dspStartBtn");
    ASSERT_EQ(fake->opened.size(), 1u);
    const auto& p = fake->opened[0];
    EXPECT_EQ(p.rate, 44100);
    EXPECT_EQ(p.frames_per_block, 10u * 128u);
    EXPECT_EQ(p.input_device, 2);
    EXPECT_EQ(p.output_device, 4);
    // The fake gives its devices different input and output latencies, so swapping the two fields
    // would show.
    EXPECT_DOUBLE_EQ(p.input_latency, 0.01);
    EXPECT_DOUBLE_EQ(p.output_latency, 0.02);
    EXPECT_EQ(status(), "Running  (44100 Hz)");
    EXPECT_TRUE(h->logged("DSP IN  device [2]: 'Line (USB AUDIO CODEC)' ch=1 default_sr=48000 Hz"));
    EXPECT_TRUE(h->logged(
        "DSP OUT device [4]: 'Speakers (Realtek High Definition Audio)' ch=2 default_sr=44100 Hz"));
    EXPECT_TRUE(h->logged("DSP using SR=44100 Hz (IN native=48000, OUT native=44100)"));
    EXPECT_TRUE(
        h->logged("DSP stream opened OK — IN:[2] OUT:[4]  SR=44100 Hz  blocksize=1280  "
                  "Watch 'DSP callback #1' log for signal level."));

    // A second start is ignored without a word.
    const auto before = h->log_messages().size();
    h->click("dspStartBtn");
    EXPECT_EQ(fake->opened.size(), 1u);
    EXPECT_EQ(h->log_messages().size(), before);

    // Blocks reach the chain; its first-callback line is drained into the log.
    fake->feed(0.5f, 1280);
    // A wait is needed because the handler only queues the line in the chain's log; the window
    // moves it to its own log later.
    EXPECT_TRUE(h->wait_logged_prefix("DSP callback #1: frames=1280"));

    h->click("dspStopBtn");
    // The order is the point: stop has to come before close, so the stream is halted before it is
    // released.
    EXPECT_EQ(fake->log->all(), (std::vector<std::string>{"open", "start", "stop", "close"}));
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(h->log_messages().back(), "DSP audio stopped.");
}

// The audio thread never waits for the window: lines that find the chain's log full are
// dropped, counted, and told once when the stream stops.
TEST_F(DspWindowTest, ChainLogLinesThatDidNotFitAreCountedAtTheStop) {
    start(shack_devices());
    h->click("dspStartBtn");
    // Without the window draining: 70 overflow lines and callbacks #1, #10 and #50, 73
    // lines for a log of 64.
    for (int i = 0; i < 70; ++i) fake->feed(0.5f, 1408, 0x2);
    // No event loop runs between the 70 blocks and this click, so nothing has been drained: 73
    // lines against room for 64 leaves 9 dropped.
    h->click("dspStopBtn");
    const std::string told =
        "DSP: 9 chain log lines were dropped while the stream ran (the window could not keep "
        "up).";
    const auto messages = h->log_messages();
    ASSERT_GE(messages.size(), 2u);
    // The count comes just before the closing line, which stays the last message of a run.
    EXPECT_EQ(messages[messages.size() - 2], told);
    EXPECT_EQ(messages.back(), "DSP audio stopped.");
    EXPECT_EQ(h->find_row("DSP: 9 chain")->event, "DSP");

    // A later run that loses nothing says nothing.
    h->click("dspStartBtn");
    fake->feed(0.5f, 1408);
    h->click("dspStopBtn");
    // Still one after two runs: the count starts again with the new stream and is not carried over
    // from the earlier loss.
    EXPECT_EQ(h->count_logged(told), 1);
    EXPECT_FALSE(h->logged_prefix("DSP: 0 chain"));
}

// Every switch and slider of the panel reaches the value the audio thread reads, and the
// hum frequency is taken when the stream starts.
TEST_F(DspWindowTest, PanelControlsReachTheChainSettings) {
    start(shack_devices());
    // This is the chain's own settings object, the one the handler uses, so the checks below see
    // what the audio side sees and not a copy held by the panel.
    DspSettings& s = h->app().dsp_panel()->chain().settings();

    const struct {
        const char* check;
        std::atomic<bool>& flag;
    } switches[] = {{"dspHumCheck", s.hum},
                    {"dspDnrCheck", s.dnr},
                    {"dspNotchCheck", s.notch},
                    {"dspNbCheck", s.nb},
                    {"dspToneCheck", s.tone}};
    for (const auto& sw : switches) {
        SCOPED_TRACE(sw.check);
        auto* box = h->widget<QCheckBox>(sw.check);
        ASSERT_NE(box, nullptr);
        // The switch must start on, or the first click would turn it on and the two checks after
        // it would be reversed.
        ASSERT_TRUE(sw.flag.load());
        box->click();
        EXPECT_FALSE(sw.flag.load());
        box->click();
        EXPECT_TRUE(sw.flag.load());
    }

    const struct {
        const char* slider;
        std::atomic<double>& value;
        double at_low;
        double at_high;
    } sliders[] = {{"dspDnrSlider", s.dnr_alpha, 0.5, 0.99},
                   {"dspNbSlider", s.nb_threshold, 2.0, 20.0},
                   {"dspToneSlider", s.tone_threshold_db, 6.0, 40.0},
                   {"dspGainSlider", s.output_gain, 0.1, 3.0},
                   {"dspBoostSlider", s.pc_boost, 0.5, 4.0}};
    for (const auto& sl : sliders) {
        SCOPED_TRACE(sl.slider);
        auto* slider = h->widget<QSlider>(sl.slider);
        ASSERT_NE(slider, nullptr);
        // Going to both ends checks the whole scale, and ensures at least one real change, as
        // QSlider emits valueChanged only when its value differs.
        slider->setValue(slider->minimum());
        // A slider holds whole steps that are scaled to a double, so the result is compared with a
        // tolerance.
        EXPECT_NEAR(sl.value.load(), sl.at_low, 1e-9);
        slider->setValue(slider->maximum());
        EXPECT_NEAR(sl.value.load(), sl.at_high, 1e-9);
    }
    h->vars()._dsp_notch_rate_var.set(0.02);  // a settings value without a control
    EXPECT_EQ(s.notch_rate.load(), 0.02);

    h->widget<QComboBox>("dspHumCombo")->setCurrentText("50");
    // The combo differs from the sliders here: a new hum frequency stays in the panel and reaches
    // the chain with the next start.
    EXPECT_EQ(s.hum_hz.load(), 60.0);  // not while stopped
    h->click("dspStartBtn");
    EXPECT_EQ(s.hum_hz.load(), 50.0);
}

// Also shows that 48000 is not replaced by the 44100 fallback; 1440 samples per 30 ms hold 11
// whole blocks of 128.
TEST_F(DspWindowTest, EqualRatesUseThatRate) {
    start(shack_devices(48000.0, 48000.0));
    h->click("dspStartBtn");
    ASSERT_EQ(fake->opened.size(), 1u);
    EXPECT_EQ(fake->opened[0].rate, 48000);
    EXPECT_EQ(fake->opened[0].frames_per_block, 11u * 128u);
}

TEST_F(DspWindowTest, RefusalsAndFailuresLeaveTheDspStopped) {
    struct Case {
        const char* what;
        // Runs after the window is up and before the click on start, so a case can spoil either
        // the fake or the window's chosen values.
        std::function<void(FakeAudioBackend&, AppVars&)> arrange;
        std::string status;
        std::string logged;
        // 1 when the sound layer was reached, 0 when the panel refused before that. A failed open
        // counts as 1 because the fake records "open" before it throws.
        std::size_t opens;
    };
    const std::vector<Case> cases = {
        {"no IN device", [](FakeAudioBackend&, AppVars& v) { v._dsp_audio_device.set(""); },
         "Select devices", "DSP: select audio IN and OUT devices first.", 0},
        {"label without index",
         [](FakeAudioBackend&, AppVars& v) { v._dsp_out_device.set("Speakers: x"); },
         "Select devices", "DSP: select audio IN and OUT devices first.", 0},
        {"open fails", [](FakeAudioBackend& f, AppVars&) { f.open_error = "Device unavailable"; },
         "Error: Device unavailable", "DSP start error: Device unavailable", 1},
        {"start fails", [](FakeAudioBackend& f, AppVars&) { f.fail_start = true; },
         "Error: start refused", "DSP start error: start refused", 1},
        {"unusable hum frequency",
         [](FakeAudioBackend&, AppVars& v) { v._dsp_hum_freq_var.set("abc"); },
         "Error: hum frequency 'abc' is not usable",
         "DSP start error: hum frequency 'abc' is not usable", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(shack_devices());
        c.arrange(*fake, h->vars());
        h->click("dspStartBtn");
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(h->logged(c.logged));
        // Reduces the record to reached or not reached, since a start that fails leaves several
        // events and not one.
        EXPECT_EQ(fake->log->all().size() > 0 ? 1u : 0u, c.opens);
        EXPECT_FALSE(h->logged_prefix("DSP stream opened OK"));
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        if (c.what == std::string("start fails")) {
            // The stream that would not start is closed, never left open.
            EXPECT_EQ(fake->log->all().back(), "close");
        }
        h->close();
    }
}

// The label still yields index 9, so the panel does not refuse it as it does a label without a
// number. The rate lookup fails, the fallback rate applies and opening is attempted all the same.
TEST_F(DspWindowTest, VanishedDeviceFallsBackTo44100) {
    start(shack_devices());
    h->vars()._dsp_audio_device.set("9: gone");
    h->click("dspStartBtn");
    EXPECT_TRUE(h->logged("DSP: could not query device details: Invalid device index 9"));
    EXPECT_TRUE(h->logged("DSP SR detection failed — defaulting to 44100 Hz"));
    ASSERT_EQ(fake->opened.size(), 1u);
    EXPECT_EQ(fake->opened[0].rate, 44100);
}

TEST_F(DspWindowTest, LevelBarsFollowTheLatestBlockAndTurnRedAbove0_9) {
    start(shack_devices());
    h->click("dspStartBtn");
    LevelBar* in = bar("dspVuIn");
    ASSERT_NE(in, nullptr);
    // A width of 256 makes the expected pixels easy to derive: 0.9375 * 256 is 240, and 0.9 * 256
    // is 230.4, which is cut to 230.
    in->resize(256, LevelBar::HEIGHT);
    fake->feed(0.9375f, 1408);
    ASSERT_TRUE(h->pump_until([&] { return in->bar_width() == 240; }));
    EXPECT_EQ(in->bar_colour(), QColor("#ef5350"));
    fake->feed(0.9f, 1408);
    ASSERT_TRUE(h->pump_until([&] { return in->bar_width() == 230; }));
    // 0.9 itself stays green; red needs a level above it, as with 0.9375 before.
    EXPECT_EQ(in->bar_colour(), QColor("#43a047"));
    h->click("dspStopBtn");
    // Stopping empties the bar at once, without another pass of the event loop, so the last level
    // does not linger.
    EXPECT_EQ(in->bar_width(), 0);
}

TEST_F(DspWindowTest, ShutdownLogsTheStopLastAndClosesARunningStream) {
    start(shack_devices());
    h->click("dspStartBtn");
    h->close();
    EXPECT_EQ(fake->log->all().back(), "close");
    // The rows are read after close() so that whatever the shutdown itself writes is included, and
    // the stop line must still be the last.
    const auto rows = h->log_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().details, "DSP audio stopped.");
    EXPECT_EQ(rows.back().event, "INFO");
}

TEST(DspWithoutSoundLayer, PanelExistsRefusesToStartAndStillLogsTheStop) {
    AppHarness h;  // no sound layer
    h.start();
    EXPECT_EQ(h.vars()._dsp_status_var.get(), "Sound library not installed");
    EXPECT_FALSE(h.logged("DSP device list:"));
    h.click("dspStartBtn");
    EXPECT_TRUE(h.logged_prefix("DSP unavailable"));
    h.click("dspStopBtn");
    EXPECT_EQ(h.vars()._dsp_status_var.get(), "Stopped");
    // The stop line is written even though no stream ever ran, and closing writes it again, hence
    // two at the end.
    EXPECT_EQ(h.count_logged("DSP audio stopped."), 1);
    h.close();
    EXPECT_EQ(h.count_logged("DSP audio stopped."), 2);
    EXPECT_EQ(h.log_messages().back(), "DSP audio stopped.");
}

TEST(DspWithoutSoundLayer, ASoundLayerThatFailedToStartIsReportedOnce) {
    AppOptions options;
    // Stands for a sound layer that was tried and failed, which earns an error row; the second
    // harness has no failure text and must stay silent.
    options.audio_failure = "Unanticipated host error";
    AppHarness h(options);
    h.start_and_settle();
    const std::string line = "Sound library could not start: Unanticipated host error";
    EXPECT_EQ(h.count_logged(line), 1);
    EXPECT_EQ(h.find_row("Sound library")->event, "ERROR");

    AppHarness quiet;  // never tried: nothing to report
    quiet.start_and_settle();
    EXPECT_FALSE(quiet.logged_prefix("Sound library"));
}

}  // namespace
}  // namespace tidewell::testing
