// The meters in the real window: both pollers' paths feed the one S-meter display and its
// peak, and a transmission on the simulated radio reaches the TX meter rows. The window is
// grabbed as an operator would see it (PNG files next to the test program) and its pixels
// are checked for the colours that matter.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include "app/app_fixture.h"
#include "meters/s_meter_canvas.h"
#include "radio/meter_scales.h"

namespace tidewell::testing {
namespace {

QString text_of(AppHarness& h, const char* name) {
    auto* label = h.widget<QLabel>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

// The window as a picture (with a close-up of each meter section beside it), and where a
// child widget sits in it.
QImage grab_window(AppHarness& h, const QString& name) {
    h.app().resize(1920, 1080);
    h.pump_for(50);
    const QImage image = h.app().grab().toImage();
    image.save(QDir::current().filePath(name + ".png"));
    for (const char* section : {"sMeterSection", "txMetersSection"}) {
        if (auto* widget = h.widget<QWidget>(section)) {
            widget->grab().save(QDir::current().filePath(name + "_" + section + ".png"));
        }
    }
    return image;
}

QColor pixel_in(const QImage& image, QWidget* window, QWidget* child, QPoint at) {
    return image.pixelColor(child->mapTo(window, at) * image.devicePixelRatio());
}

TEST(MetersInWindow, SnapshotsAndFastReadingsFeedOneSMeterPeak) {
    AppOptions options;
    options.ports = {};  // no radio: the test plays both pollers
    AppHarness h(options);
    TidewellApp& app = h.start();
    h.pump_for(300);
    ASSERT_NE(h.widget<SMeterBar>("sm_canvas"), nullptr);

    Snapshot snap;
    snap.s_meter = 150;
    app._apply_snapshot(snap);
    EXPECT_EQ(text_of(h, "sm_label"), "S9+10dB");
    EXPECT_EQ(text_of(h, "sm_peak"), "Peak (3s): S9+10dB");

    app._apply_sm_fast(50);  // the fast poller, between two snapshots
    EXPECT_EQ(text_of(h, "sm_label"), "S4");
    EXPECT_EQ(text_of(h, "sm_raw"), "raw: 50 / 255  (S9_RAW=124  step=19/10dB)");
    EXPECT_EQ(text_of(h, "sm_peak"), "Peak (3s): S9+10dB");

    h.shift_wall_time(3.1);
    app._apply_sm_fast(50);
    EXPECT_EQ(text_of(h, "sm_peak"), "Peak (3s): S4");

    // A short peak only the fast poller saw survives the next snapshot.
    app._apply_sm_fast(200);
    snap.s_meter = 60;
    app._apply_snapshot(snap);
    EXPECT_EQ(text_of(h, "sm_label"), "S4");
    EXPECT_EQ(text_of(h, "sm_peak"), "Peak (3s): S9+40dB");
    auto* bar = h.widget<SMeterBar>("sm_canvas");
    EXPECT_EQ(bar->raw(), 60);
    EXPECT_TRUE(bar->red_rect().isEmpty());

    // The snapshot path hands over the radio's number as it came; the panel limits it.
    snap.s_meter = 999;
    app._apply_snapshot(snap);
    EXPECT_EQ(text_of(h, "sm_label"), "S9+60dB");
    EXPECT_EQ(text_of(h, "sm_raw"), "raw: 255 / 255  (S9_RAW=124  step=19/10dB)");
    EXPECT_EQ(bar->raw(), 255);
}

TEST(MetersInWindow, StrongStationThenTransmissionAsTheOperatorSeesIt) {
    AppHarness h;
    TidewellApp& app = h.start();
    h.radio().set_jitter(false);
    // A strong station on VFO A's frequency: S9+40dB.
    h.radio().set_stations({{"40m contest", 7'200'000, 200, 3000}});
    ASSERT_TRUE(h.wait_initial_readouts());
    ASSERT_TRUE(h.pump_until([&] { return text_of(h, "sm_label") == "S9+40dB"; }));

    auto* bar = h.widget<SMeterBar>("sm_canvas");
    const QImage rx = grab_window(h, "meters_receive");
    const QRect green = bar->green_rect();
    const QRect red = bar->red_rect();
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(red.isEmpty());
    EXPECT_EQ(pixel_in(rx, &app, bar, green.center()), QColor("#2e7d32"));
    EXPECT_EQ(pixel_in(rx, &app, bar, red.center()), QColor("#c62828"));
    EXPECT_EQ(pixel_in(rx, &app, bar, QPoint(bar->width() - 2, 14)), QColor("#b0bec5"));

    // Key the radio: the TX meters fill from the snapshots (power 50 % reads about 83).
    h.radio().set_mox(true);
    auto* power = h.widget<QProgressBar>("tx_power_bar");
    ASSERT_NE(power, nullptr);
    ASSERT_TRUE(h.pump_until([&] { return power->value() > 0; }));
    h.pump_clock(3.0);  // a few more snapshots
    EXPECT_NEAR(power->value(), 83, 2);
    EXPECT_EQ(text_of(h, "power_meter"), QString("%1%").arg(qRound(power->value() * 100.0 / 170)));
    EXPECT_EQ(text_of(h, "swr_meter").right(6), "≈1.5:1");
    EXPECT_TRUE(text_of(h, "alc_meter").endsWith("%)"));
    EXPECT_TRUE(text_of(h, "comp_meter").endsWith("%)"));
    grab_window(h, "meters_transmit");

    // Unkey: the rows hold the transmission's peak, then drop to zero after 2 s.
    h.radio().set_mox(false);
    h.pump_clock(2.0);
    EXPECT_GT(power->value(), 0);
    h.shift_wall_time(2.5);
    ASSERT_TRUE(h.pump_until([&] { return power->value() == 0; }));
    EXPECT_EQ(text_of(h, "power_meter"), "0%");
    EXPECT_EQ(text_of(h, "swr_meter"), "—");
}

}  // namespace
}  // namespace tidewell::testing
