// The recorder, the clipboard share text and the radio's USB AF level, in the real window.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/app_fixture.h"
#include "controls/quiet_window.h"
#include "dsp_panel/fake_audio_backend.h"

namespace tidewell::testing {
namespace {

std::shared_ptr<FakeAudioBackend> codec_and_speakers() {
    auto fake = std::make_shared<FakeAudioBackend>();
    fake->list = {FakeAudioBackend::device(0, "Line (USB AUDIO CODEC)", 1, 0, 48000.0),
                  FakeAudioBackend::device(1, "Speakers (Realtek)", 0, 2, 48000.0)};
    return fake;
}

std::uint32_t le32(const QByteArray& b, int at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

TEST(DspRecorder, DirectRecordingSharesAWavThatDecodesBack) {
    auto fake = codec_and_speakers();
    AppHarness h(AppOptions().with_audio(fake));
    h.start();
    h.click("dspCopyBtn");
    auto* rec_label = h.widget<QLabel>("dspRecStatusLabel");
    ASSERT_NE(rec_label, nullptr);
    EXPECT_EQ(rec_label->text().toStdString(), "No recording yet — press Record 3s first");

    h.click("dspRecordBtn");
    EXPECT_FALSE(h.widget<QPushButton>("dspRecordBtn")->isEnabled());
    ASSERT_TRUE(h.wait_logged("Recording complete: 3.0s, 288044 bytes WAV"));
    EXPECT_EQ(fake->captured_device, 0);
    EXPECT_EQ(fake->captured_rate, 48000);
    EXPECT_EQ(rec_label->text().toStdString(), "Done: 3.0s (281 KB) — click Copy");
    EXPECT_TRUE(h.widget<QPushButton>("dspRecordBtn")->isEnabled());

    h.click("dspCopyBtn");
    EXPECT_EQ(rec_label->text().toStdString(), "Copied! Paste into chat to share.");
    EXPECT_TRUE(h.logged("Recording copied to clipboard (base64 WAV)."));
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "[FTDX10_AUDIO_WAV_BASE64]");
    EXPECT_EQ(lines[2], "[/FTDX10_AUDIO_WAV_BASE64]");
    const QByteArray wav =
        QByteArray::fromBase64(lines[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_EQ(wav.size(), 288044);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(le32(wav, 24), 48000u);   // sample rate
    EXPECT_EQ(le32(wav, 40), 288000u);  // data bytes
    // The ramp's peak (0.198) is normalised to 0.95 of full scale.
    int peak = 0;
    for (int i = 44; i < wav.size(); i += 2) {
        const int v = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[i]) |
                                                static_cast<std::uint8_t>(wav[i + 1]) << 8);
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_EQ(peak, static_cast<int>(0.95f * 32767));
}

TEST(DspRecorder, RefusalsAndCaptureFailure) {
    auto fake = codec_and_speakers();
    fake->list.erase(fake->list.begin());  // no input at all
    AppHarness h(AppOptions().with_audio(fake));
    h.start();
    auto* rec_label = h.widget<QLabel>("dspRecStatusLabel");
    h.click("dspRecordBtn");
    EXPECT_EQ(rec_label->text().toStdString(), "Select Audio IN device first");
    EXPECT_EQ(fake->captured_device, -1);

    fake->list.insert(fake->list.begin(), FakeAudioBackend::device(0, "Line in", 1, 0));
    h.vars()._dsp_audio_device.set("0: Line in");
    fake->capture_error = "Input overflowed";
    h.click("dspRecordBtn");
    ASSERT_TRUE(h.pump_until([&] { return rec_label->text().startsWith("Record error"); }));
    EXPECT_EQ(rec_label->text().toStdString(), "Record error: Input overflowed");
    EXPECT_TRUE(h.widget<QPushButton>("dspRecordBtn")->isEnabled());

    AppHarness bare;  // without the sound layer
    bare.start();
    bare.click("dspRecordBtn");
    EXPECT_EQ(bare.widget<QLabel>("dspRecStatusLabel")->text().toStdString(),
              "Sound library not installed");
}

TEST(DspRecorder, LiveRecordingTakesTheChainsBlocksUntilTheTimer) {
    auto fake = codec_and_speakers();
    AppHarness h(AppOptions().with_audio(fake));
    h.start();
    h.click("dspStartBtn");
    ASSERT_EQ(fake->opened.size(), 1u);
    h.click("dspRecordBtn");
    for (int i = 0; i < 5; ++i) fake->feed(0.25f, 1408);
    ASSERT_TRUE(h.wait_logged_prefix("Recording complete: ", 6000));
    // Five blocks of 1408 samples at 48 kHz: 7040 samples, 0.1 s.
    EXPECT_TRUE(
        h.logged("Recording complete: 0.1s, " + std::to_string(44 + 7040 * 2) + " bytes WAV"));
    EXPECT_EQ(fake->captured_device, -1);  // not a direct capture
}

// A stop that comes late (a busy UI) finds more blocks than the 4 s buffer holds: the rest
// is left out and told once.
TEST(DspRecorder, BlocksPastAFullBufferAreCountedAndReportedOnce) {
    auto fake = codec_and_speakers();
    AppHarness h(AppOptions().with_audio(fake));
    h.start();
    h.click("dspStartBtn");
    h.click("dspRecordBtn");
    // The buffer holds 4 s at 48 kHz rounded up to whole blocks of 1408: 137 blocks.
    for (int i = 0; i < 140; ++i) fake->feed(0.25f, 1408);
    ASSERT_TRUE(h.wait_logged_prefix("Recording complete: 4.0s", 6000));
    const std::string line =
        "Recording: 3 blocks (4224 samples) came after the buffer was full and were left out.";
    EXPECT_EQ(h.count_logged(line), 1);
    EXPECT_EQ(h.find_row("Recording: ")->event, "DSP");
}

TEST(DspRecorder, StoppedLiveRecordingWithNoBlocksRecordsNothing) {
    auto fake = codec_and_speakers();
    AppHarness h(AppOptions().with_audio(fake));
    h.start();
    h.click("dspStartBtn");
    h.click("dspRecordBtn");
    h.click("dspStopBtn");
    auto* rec_label = h.widget<QLabel>("dspRecStatusLabel");
    ASSERT_TRUE(h.pump_until([&] { return rec_label->text().startsWith("Nothing"); }, 6000));
    EXPECT_EQ(rec_label->text().toStdString(),
              "Nothing recorded — start DSP first or check device");
}

TEST(UsbAfLevel, SetSendsThreeDigitsAndReadsTheRadioBack) {
    AppHarness h;
    h.start_and_settle();
    ASSERT_TRUE(h.app().cat().is_connected());
    auto* slider = h.widget<QSlider>("usbAfSlider");
    ASSERT_NE(slider, nullptr);
    slider->setValue(7);
    h.click("usbAfSetBtn");
    ASSERT_TRUE(h.wait_logged("USB AF Output Level set to 7 (sent: EX010307007)"));
    EXPECT_EQ(h.count_received("EX010307007;"), 1);
    ASSERT_TRUE(h.wait_logged("Radio USB AF Output Level: 7"));
    EXPECT_TRUE(h.logged("USB AF level raw reply: 'EX010307007;'"));
    EXPECT_EQ(h.widget<QLabel>("usbAfLabel")->text().toStdString(), "7");

    // The slider follows what the radio reports.
    slider->setValue(90);
    h.click("usbAfReadBtn");
    h.settle_actions();
    EXPECT_EQ(slider->value(), 7);
}

// Replies are shown in their quoted form, as everywhere else: escapes for stray bytes,
// double quotes around a reply that holds a single quote.
TEST(UsbAfLevel, OddRepliesAreLoggedInTheQuotedForm) {
    // A stray byte after the item's own line is only shown; a reply that is not the
    // item's line is shown and not read.
    const struct {
        const char* before;
        const char* after;
        const char* shown;
        bool read;
    } cases[] = {
        {"", "\x01", "'EX010307050;\\x01'", true},
        {"'", "", "\"'EX010307050;\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QuietWindow window;  // no pollers to trip over the stray bytes
        AppHarness& h = window.h;
        ASSERT_TRUE(h.app().cat().is_connected());
        h.radio().set_stray(c.before, c.after);
        h.click("usbAfReadBtn");
        h.settle_actions();
        h.radio().set_stray("", "");
        EXPECT_TRUE(h.logged(std::string("USB AF level raw reply: ") + c.shown));
        EXPECT_EQ(h.logged("Radio USB AF Output Level: 50"), c.read);
        EXPECT_EQ(h.logged(std::string("Unexpected reply to EX010307: ") + c.shown +
                           " \u2014 the EX menu code may differ on your firmware version. "
                           "Try adjusting the radio MENU manually: look for 'USB AF OUT "
                           "LEVEL'."),
                  !c.read);
    }
}

TEST(UsbAfLevel, WithoutTheRadioOnlyTheWarningShows) {
    AppHarness h(AppOptions().with_ports({}));
    h.start_and_settle();
    h.click("usbAfReadBtn");
    h.click("usbAfSetBtn");
    EXPECT_FALSE(h.logged_prefix("USB AF"));
    EXPECT_EQ(h.dialogs().shown().size(), 2u);
}

}  // namespace
}  // namespace tidewell::testing
