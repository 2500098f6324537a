// The S-meter section on its own: the bar's two rectangles, the label and raw read-out,
// the 3-second peak, and that a reading never costs the window a new layout.
#include <gtest/gtest.h>

#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <memory>

#include "meters/meter_panel_fixture.h"
#include "meters/s_meter_canvas.h"
#include "meters/s_meter_panel.h"
#include "meters/s_meter_scale.h"
#include "radio/meter_scales.h"

namespace tidewell::testing {
namespace {

// Counts the events of one type that reach the watched widgets, and what was painted.
class EventCounter : public QObject {
  public:
    // One counter may watch several widgets; count then sums the events of all of them.
    explicit EventCounter(QEvent::Type type) : _type(type) {}
    int count = 0;
    // Union of every region painted since construction. Setting count back to 0 leaves it as it
    // is, so read it before a second round of painting.
    QRegion painted;

  protected:
    // Returns false so that the watched widget still gets the event; true would swallow it, and
    // the widget would never paint or lay out. The cast holds because the event's type has just
    // matched _type, which is Paint in that branch.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == _type) {
            ++count;
            if (_type == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

  private:
    QEvent::Type _type;
};

// Builds the panel in a shown window, so widths and heights are those the layout really gives. The
// panel must exist before show(), and processEvents() then delivers the pending layout and resize
// events.
class SMeterPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        panel = std::make_unique<SMeterPanel>(ctx);
        ctx.host->show();
        QApplication::processEvents();
    }

    // One reading at wall-clock second `t` after the start.
    void reading(int raw, double t) {
        // The clock moves first, because the panel stamps and ages its peak with the time it finds
        // during the update.
        ctx.now = start + t;
        panel->_update_sm_panel(raw);
    }

    // Declared before panel, so it is destroyed after it, and before start, which is initialised
    // from its clock.
    FakeAppContext ctx;
    std::unique_ptr<SMeterPanel> panel;
    const double start = ctx.now;
};

// Before any reading the raw text lacks the S9_RAW part and the peak text lacks "(3s)"; the first
// update brings both.
TEST_F(SMeterPanelTest, StartsEmptyAtS0) {
    EXPECT_EQ(panel->section()->title(), "S-Meter (Live from Radio)");
    EXPECT_EQ(panel->sm_label()->text(), "S0");
    EXPECT_EQ(panel->sm_raw_var.get(), "raw: 0 / 255");
    EXPECT_EQ(panel->sm_peak_var.get(), "Peak: S0");
    EXPECT_TRUE(panel->sm_canvas()->green_rect().isEmpty());
    EXPECT_TRUE(panel->sm_canvas()->red_rect().isEmpty());
    EXPECT_EQ(panel->sm_canvas()->height(), 28);
    EXPECT_GE(panel->sm_tick_canvas()->height(), SMeterTicks::MIN_HEIGHT);
    EXPECT_EQ(panel->sm_label()->font().pointSize(), 22);
    EXPECT_TRUE(panel->sm_label()->font().bold());
}

// 62 * 9 / 124 is exactly 4.5, which rounds to the even unit, hence S4.
TEST_F(SMeterPanelTest, ReadingSetsLabelReadoutAndPeak) {
    reading(62, 0.0);
    EXPECT_EQ(panel->sm_label()->text(), "S4");
    EXPECT_EQ(panel->sm_raw_var.get(), "raw: 62 / 255  (S9_RAW=124  step=19/10dB)");
    EXPECT_EQ(panel->sm_peak_var.get(), "Peak (3s): S4");

    // Out of range readings are limited before anything shows them.
    reading(300, 0.1);
    EXPECT_EQ(panel->sm_label_var.get(), "S9+60dB");
    EXPECT_EQ(panel->sm_raw_var.get(), "raw: 255 / 255  (S9_RAW=124  step=19/10dB)");
    EXPECT_EQ(panel->s_meter_value_raw(), 255);
    reading(-7, 0.2);
    EXPECT_EQ(panel->sm_label_var.get(), "S0");
    EXPECT_EQ(panel->s_meter_value_raw(), 0);
    // The peak comes from the reading at 0.1 s. It is only 0.1 s old here, so it stays although
    // the label has already fallen to S0.
    EXPECT_EQ(panel->sm_peak_var.get(), "Peak (3s): S9+60dB");
}

TEST_F(SMeterPanelTest, BarIsGreenUpToS9AndRedAbove) {
    SMeterBar* bar = panel->sm_canvas();
    const int w = bar->width();
    // Each raw unit needs at least one pixel: on a 100-pixel bar the red part of 125 would be 1 *
    // 100 / 255 = 0, and that case would fail.
    ASSERT_GT(w, 255) << "laid out across the section";
    // Addresses, not copies: they are compared after the loop to show that the bar still uses the
    // same two rectangles.
    const QRect* green = &bar->green_rect();
    const QRect* red = &bar->red_rect();
    const QObjectList children_before = bar->children();

    const struct {
        int raw;
        bool red_part;
    } cases[] = {{0, false},  {62, false}, {124, false}, {125, true},
                 {200, true}, {255, true}, {90, false}};
    // The last case falls from 255 to 90, so a red rectangle left over from the reading before
    // would be caught.
    for (const auto& c : cases) {
        panel->_update_sm_panel(c.raw);
        const SmBarWidths expected = sm_bar_widths(c.raw, w);
        EXPECT_EQ(bar->green_rect(), QRect(0, 0, expected.green, 28)) << c.raw;
        EXPECT_EQ(bar->red_rect().isEmpty(), !c.red_part) << c.raw;
        if (c.red_part) {
            EXPECT_EQ(bar->red_rect(), QRect(expected.green, 0, expected.red, 28)) << c.raw;
            // QRect::right() is left + width - 1, so the first red column is right() + 1: no gap
            // and no overlap.
            EXPECT_EQ(bar->green_rect().right() + 1, bar->red_rect().left()) << c.raw;
        }
    }
    // The same two rectangles moved about; nothing was added to the canvas.
    EXPECT_EQ(&bar->green_rect(), green);
    EXPECT_EQ(&bar->red_rect(), red);
    EXPECT_EQ(bar->children(), children_before);
}

TEST(SMeterBarAlone, At255PixelsEachRawUnitIsOnePixel) {
    // Qt needs a QApplication before any widget is constructed.
    meter_test_app();
    SMeterBar bar;
    bar.resize(255, SMeterBar::HEIGHT);
    bar.show();
    QApplication::processEvents();
    bar.set_raw(200);
    EXPECT_EQ(bar.green_rect(), QRect(0, 0, 124, 28));
    EXPECT_EQ(bar.red_rect(), QRect(124, 0, 76, 28));
}

// No reading follows the resize, so the bar has to work out its rectangles again from the raw
// value it kept.
TEST_F(SMeterPanelTest, ResizeRedrawsBarAndTicks) {
    panel->_update_sm_panel(200);
    ctx.host->resize(ctx.host->width() + 200, ctx.host->height());
    QApplication::processEvents();
    const int w = panel->sm_canvas()->width();
    EXPECT_EQ(panel->sm_canvas()->green_rect().width(), sm_bar_widths(200, w).green);
    EXPECT_EQ(panel->sm_canvas()->red_rect().width(), sm_bar_widths(200, w).red);

    const auto& ticks = panel->sm_tick_canvas()->ticks();
    ASSERT_EQ(ticks.size(), 15u);
    EXPECT_EQ(panel->sm_tick_canvas()->width(), w) << "the scale spans the bar";
    // Index 0 is S1, so index 8 is S9. The reading of 200 lies above S9, which makes the green
    // part reach exactly that mark.
    EXPECT_EQ(ticks[8].x, panel->sm_canvas()->green_rect().width()) << "S9 tick where red starts";
}

// Every tick line is drawn from the top to half the strip, in its colour, and its label
// stands whole inside the strip, centred on the tick, below the line's end.
TEST_F(SMeterPanelTest, TickLinesReachHalfTheStripAndClearTheirLabels) {
    SMeterTicks* scale = panel->sm_tick_canvas();
    const int h = scale->height();
    const QImage pixels = scale->grab().toImage();
    ASSERT_EQ(scale->marks().size(), 15u);
    for (const auto& mark : scale->marks()) {
        SCOPED_TRACE(mark.text.toStdString());
        const int x = mark.line.x1();
        EXPECT_EQ(mark.line, QLine(x, 0, x, h / 2));
        // Row h / 2 is included because a QLine contains both its end points.
        for (int y = 0; y <= h / 2; ++y) {
            ASSERT_EQ(pixels.pixelColor(x, y), mark.colour) << "row " << y;
        }
        // At least one blank row separates line and label: with h = 30 the line ends on row 15 and
        // the ink may start on row 17.
        EXPECT_GT(mark.ink.top(), h / 2 + 1);
        EXPECT_LE(mark.ink.bottom(), h - 1);
        // QRect::center() is in whole pixels, so ink of even width has no exact middle; one pixel
        // either way is allowed.
        EXPECT_LE(std::abs(mark.ink.center().x() - x), 1);
    }
}

TEST_F(SMeterPanelTest, ReadingRepaintsOnlyTheChangedStripAndNeverRelaysOut) {
    SMeterBar* bar = panel->sm_canvas();
    panel->_update_sm_panel(50);
    // Flushes the paint for 50 before the counters are installed, so they see only what the later
    // readings cause.
    QApplication::processEvents();

    EventCounter paints(QEvent::Paint);
    bar->installEventFilter(&paints);
    EventCounter layouts(QEvent::LayoutRequest);
    ctx.host->installEventFilter(&layouts);
    panel->section()->installEventFilter(&layouts);
    const QRect label_geometry = panel->sm_label()->geometry();

    panel->_update_sm_panel(100);
    QApplication::processEvents();
    const int w = bar->width();
    // On a bar 510 pixels wide, going from 50 to 100 moves the end from 100 to 200, so only the
    // 100 columns between may be repainted, in a single event.
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(paints.painted.boundingRect(),
              QRect(w * 50 / 255, 0, w * 100 / 255 - w * 50 / 255, 28));

    // A steady reading repaints nothing; no reading anywhere on the scale asks for layout.
    paints.count = 0;
    panel->_update_sm_panel(100);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    // The labels run from "S0" to "S9+60dB". A label that asked for room to fit its text would
    // post a LayoutRequest to one of the two watched widgets.
    for (int raw : {0, 1, 62, 117, 124, 125, 199, 255, 7, 188}) panel->_update_sm_panel(raw);
    QApplication::processEvents();
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(panel->sm_label()->geometry(), label_geometry);
}

// The steps share one panel and must run in order. The 63 at 3.35 s starts a new hold, which still
// covers 3.50 s but is 3.05 s old at 6.40 s, so the reading of 0 becomes the peak.
TEST_F(SMeterPanelTest, PeakHoldsThreeSecondsThenFollows) {
    const struct {
        double t;
        int raw;
        const char* peak;
    } steps[] = {
        {0.00, 150, "Peak (3s): S9+10dB"},
        {0.15, 50, "Peak (3s): S9+10dB"},
        {1.50, 50, "Peak (3s): S9+10dB"},
        {3.00, 50, "Peak (3s): S9+10dB"},  // exactly 3 s: still held
        {3.05, 50, "Peak (3s): S4"},       // more than 3 s: the current reading, not zero
        {3.20, 50, "Peak (3s): S4"},
        {3.35, 63, "Peak (3s): S5"},  // a higher reading takes over at once
        {3.50, 0, "Peak (3s): S5"},
        {6.40, 0, "Peak (3s): S0"},
    };
    for (const auto& s : steps) {
        reading(s.raw, s.t);
        EXPECT_EQ(panel->sm_peak_var.get(), s.peak) << "t=" << s.t;
    }
}

TEST_F(SMeterPanelTest, EqualReadingRenewsTheHold) {
    reading(150, 0.0);
    reading(150, 2.5);  // renews: held until 5.5
    // Five seconds after the first 150 but only 2.5 s after the second: without the renewal the
    // peak would be gone by now.
    reading(50, 5.0);
    EXPECT_EQ(panel->sm_peak_var.get(), "Peak (3s): S9+10dB");
    EXPECT_EQ(panel->_sm_peak_raw(), 150);
    reading(50, 5.6);
    EXPECT_EQ(panel->sm_peak_var.get(), "Peak (3s): S4");
    // When the hold runs out, the current reading becomes the peak and its own time starts the
    // next hold.
    EXPECT_DOUBLE_EQ(panel->_sm_peak_ts(), start + 5.6);
}

}  // namespace
}  // namespace tidewell::testing
