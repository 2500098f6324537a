// The band activity section of the connected window: its picture, what it holds, and a
// scanner run over a range for a number of whole sweeps.
#pragma once

#include <QImage>
#include <QMouseEvent>
#include <string>

#include "activity/activity_view.h"
#include "controls/controls_fixture.h"
#include "scanner/scanner_panel.h"

namespace tidewell::testing {

class ActivityTest : public ConnectedTest {
  protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure()) return;
        h.radio().set_jitter(false);
        // The first snapshot has set the scanner to the active VFO's band (40m, LSB).
        ASSERT_TRUE(wait_for([&] { return h.vars().scan_band_var.get() == "40m"; }));
        _view = h.widget<ActivityView>("activityView");
        ASSERT_NE(_view, nullptr);
    }

    ActivityView& view() { return *_view; }
    const ActivityStore& store() { return _view->store(); }
    std::size_t sweeps(const std::string& band) {
        const BandActivity* activity = store().band(band);
        return activity ? activity->sweeps.size() : 0;
    }

    // Starts a run over from..to; the level is out of reach, so no step dwells.
    void start_scan(const std::string& from, const std::string& to,
                    const std::string& step = "1000") {
        AppVars& v = h.vars();
        v.scan_from_var.set(from);
        v.scan_to_var.set(to);
        v.scan_step_var.set(step);
        v.scan_min_s_var.set("S9+40dB");
        v.scan_pause_var.set(1);
        click("scanStartButton");
    }
    // Stops the run and lets the whole refresh that follows a stop finish, so its
    // exchanges are not taken for what the test does next.
    void stop_scan() {
        click("scanStopButton");
        ASSERT_TRUE(wait_for([&] { return h.vars().scan_status_var.get() == "Idle"; }));
        h.pump_for(ScannerPanel::REFRESH_AFTER_STOP_MS + 100);
        ASSERT_TRUE(h.settle_actions());
    }

    // Scans from..to until `count` sweeps are complete, then stops and waits for idle.
    void scan_sweeps(const std::string& from, const std::string& to, const std::string& step,
                     std::size_t count) {
        const std::string band = h.vars().scan_band_var.get();
        const std::size_t before = sweeps(band);
        start_scan(from, to, step);
        // A sweep is complete once the next one has begun.
        ASSERT_TRUE(h.pump_until([&] { return sweeps(band) >= before + count + 1; }, 60000))
            << sweeps(band) << " sweeps";
        stop_scan();
    }

    // Sends a press (or a move) to the picture at `point`, as the pointer would, and lets
    // the station finish the tuning it hands over.
    void press(QPoint point) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(point),
                          view().mapToGlobal(QPointF(point)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &event);
        h.settle_actions();
    }
    void move_to(QPoint point) {
        QMouseEvent event(QEvent::MouseMove, QPointF(point), view().mapToGlobal(QPointF(point)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &event);
    }

    // The x where the picture should draw hz: the plot's left edge plus hz's share of the
    // plot's width, rounded down.
    int expected_x(std::int64_t hz) {
        const QRect plot = view().spectrum_rect();
        const auto& axis = view().axis();
        return plot.left() +
               static_cast<int>((hz - axis.lo_hz()) * plot.width() / (axis.hi_hz() - axis.lo_hz()));
    }

  private:
    ActivityView* _view = nullptr;
};

}  // namespace tidewell::testing
