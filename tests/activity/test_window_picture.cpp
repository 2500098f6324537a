// The activity picture on its own: before any reading, and what a new reading makes it
// repaint (one column while a sweep goes on, everything when a sweep begins).
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <memory>

#include "activity/activity_samples.h"
#include "activity/activity_view.h"
#include "app/app_fixture.h"

namespace tidewell::testing {
namespace {

// Collects what the widget is asked to repaint.
class PaintRecorder : public QObject {
  public:
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

class ActivityPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        test_application();
        view = std::make_unique<ActivityView>(store);
        view->resize(640, view->sizeHint().height());
        view->show_band("40m", 7'000'000, 7'300'000);
        view->show();
        QCoreApplication::processEvents();
        view->installEventFilter(&recorder);
    }

    ActivityChange add(std::int64_t hz, int raw, bool sweep_start) {
        const ActivityChange change = store.add_scan(scan_run(), scan_step(hz, raw, sweep_start));
        view->reading_added("40m", ReadingSource::Scan, change);
        return change;
    }

    QRegion repainted() {
        recorder.painted = QRegion();
        QCoreApplication::processEvents();
        return recorder.painted;
    }

    ActivityStore store;
    std::unique_ptr<ActivityView> view;  // made once the test's QApplication exists
    PaintRecorder recorder;
};

TEST_F(ActivityPicture, NoReadingShowsTheBandsRangeAndSaysSo) {
    EXPECT_EQ(view->axis().lo_hz(), 7'000'000);
    EXPECT_EQ(view->axis().hi_hz(), 7'300'000);
    EXPECT_EQ(view->axis().columns(), view->spectrum_rect().width());
    const std::string middle = view->describe(view->spectrum_rect().center());
    EXPECT_TRUE(middle.starts_with("7.1") && middle.ends_with(" MHz  — no reading")) << middle;
    EXPECT_EQ(view->describe(QPoint(2, 2)), "") << "outside the plots";
    const QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST_F(ActivityPicture, RepaintsOnlyWhatANewReadingChanged) {
    add(7'000'000, 20, true);
    add(7'001'000, 20, false);
    repainted();

    // A reading in the middle of a sweep: its column of the bars and of the newest row.
    add(7'150'000, 150, false);
    const QRegion one = repainted();
    const int x = view->spectrum_rect().left() + view->axis().column_of(7'150'000);
    EXPECT_TRUE(one.contains(QPoint(x, view->spectrum_rect().center().y())));
    EXPECT_TRUE(one.contains(QPoint(x, view->waterfall_rect().top())));
    EXPECT_LE(one.boundingRect().width(), 3);

    // A weaker reading in a column that already has a stronger one changes nothing.
    add(7'150'000, 40, false);
    EXPECT_TRUE(repainted().isEmpty());

    // A new sweep moves every row of the waterfall down: all of it is repainted.
    add(7'000'000, 20, true);
    const QRegion all = repainted();
    EXPECT_TRUE(all.contains(view->waterfall_rect()));
    EXPECT_TRUE(all.contains(view->spectrum_rect()));
}

TEST_F(ActivityPicture, TheVfoMarkRepaintsWhereItWasAndWhereItGoes) {
    view->set_vfo_hz(7'050'000);
    repainted();
    view->set_vfo_hz(7'250'000);
    const QRegion moved = repainted();
    const int y = view->spectrum_rect().center().y();
    EXPECT_TRUE(moved.contains(
        QPoint(view->spectrum_rect().left() + view->axis().column_of(7'050'000), y)));
    EXPECT_TRUE(moved.contains(
        QPoint(view->spectrum_rect().left() + view->axis().column_of(7'250'000), y)));
    EXPECT_FALSE(moved.contains(
        QPoint(view->spectrum_rect().left() + view->axis().column_of(7'150'000), y)));
}

}  // namespace
}  // namespace tidewell::testing
