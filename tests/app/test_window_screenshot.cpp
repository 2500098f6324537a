// Pictures of the window connected to the simulated radio, for a person to look at, saved
// beside the test program: tidewell_window.png, and with the long stable port name Linux
// gives the radio, tidewell_long_port_top.png and tidewell_long_port_bottom.png (the page
// scrolled to its end), and with the software-DSP section shown below the log over a
// shack's sound devices, tidewell_window_dsp.png (scrolled to the end).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include "app_fixture.h"
#include "dsp_panel/fake_audio_backend.h"

namespace tidewell::testing {
namespace {

void save_picture(TidewellApp& app, const char* name) {
    const QPixmap picture = app.grab();
    EXPECT_EQ(picture.width(), app.width());
    const QString path = QCoreApplication::applicationDirPath() + "/" + name;
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

TEST(Window, ScreenshotAfterConnecting) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    app.showNormal();
    app.resize(1600, 980);
    h.pump_for(400);  // a few log drains and layout passes
    save_picture(app, "tidewell_window.png");
}

TEST(Window, ScreenshotsWithALongPortName) {
    AppHarness h(AppOptions{}.with_ports(
        {"/dev/serial/by-id/"
         "usb-Silicon_Labs_CP2105_Dual_USB_to_UART_Bridge_Controller_01A2B3C4-if00-port0"}));
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    app.showNormal();
    app.resize(1600, 980);
    h.pump_for(400);
    save_picture(app, "tidewell_long_port_top.png");

    QScrollBar* page = h.widget<QScrollArea>("mainScroll")->verticalScrollBar();
    page->setValue(page->maximum());
    h.pump_for(200);
    save_picture(app, "tidewell_long_port_bottom.png");
}

TEST(Window, ScreenshotWithTheDspSectionShown) {
    auto sound = std::make_shared<FakeAudioBackend>();
    sound->list = {FakeAudioBackend::device(0, "Line (USB AUDIO CODEC)", 1, 0),
                   FakeAudioBackend::device(1, "Speakers (USB AUDIO CODEC)", 0, 2),
                   FakeAudioBackend::device(2, "Speakers (Realtek High Definition Audio)", 0, 2)};
    AppHarness h(AppOptions{}.with_audio(sound));
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_initial_readouts());
    app.showNormal();
    app.resize(1600, 980);
    h.pump_for(400);
    auto* shown = h.widget<QCheckBox>("dspPanelSwitch");
    ASSERT_TRUE(shown);
    shown->click();
    h.pump_for(200);

    QScrollBar* page = h.widget<QScrollArea>("mainScroll")->verticalScrollBar();
    page->setValue(page->maximum());
    h.pump_for(200);
    save_picture(app, "tidewell_window_dsp.png");
}

}  // namespace
}  // namespace tidewell::testing
