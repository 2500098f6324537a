// A picture of the window connected to the simulated radio, for a person to look at:
// tidewell_window.png beside the test program.
#include <gtest/gtest.h>

#include <QPixmap>

#include "app_fixture.h"

namespace tidewell::testing {
namespace {

TEST(Window, ScreenshotAfterConnecting) {
    AppHarness h;
    TidewellApp& app = h.start();
    ASSERT_TRUE(h.wait_logged("Initial connect readout loaded from radio."));
    app.showNormal();
    app.resize(1600, 980);
    h.pump_for(400);  // a few log drains and layout passes

    const QPixmap picture = app.grab();
    EXPECT_EQ(picture.width(), app.width());
    const QString path = QCoreApplication::applicationDirPath() + "/tidewell_window.png";
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

}  // namespace
}  // namespace tidewell::testing
