// The mouse wheel over the window: the page scrolls a tenth of the visible height per
// notch wherever the pointer is, and sliders, combo boxes and spin boxes take the wheel
// only once the operator has clicked into them.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QWindow>

#include "app/page_wheel.h"
#include "app_fixture.h"

namespace tidewell::testing {
namespace {

class PageWheelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.start_and_settle();
        h.show_active(1600, 700);  // short, so the page has room to scroll
        scroll = h.widget<QScrollArea>("mainScroll");
        ASSERT_TRUE(scroll);
        page = scroll->verticalScrollBar();
        step = scroll->viewport()->height() / 10;
        ASSERT_GT(page->maximum(), 2 * step) << "the page must have room to scroll";
    }

    // Scrolls the page so that `widget` stays in view while the page moves down by up to
    // `notches` steps, and returns the page's position.
    int show_widget(QWidget* widget, int notches = 3) {
        const int travel = notches * step;
        const int top = widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
        page->setValue(std::clamp(top - travel - 20, 0, page->maximum() - travel));
        QApplication::processEvents();
        return page->value();
    }

    // One turn of the wheel with the pointer over the middle of `widget`, delivered to the
    // window as the system delivers it.
    void turn(QWidget* widget, int delta) {
        TidewellApp& app = h.app();
        const QPoint at = widget->mapTo(&app, widget->rect().center());
        QWheelEvent wheel(at, app.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app.windowHandle(), &wheel);
        QApplication::processEvents();
    }

    // No radio: nothing but the wheel moves the controls.
    AppHarness h{AppOptions().with_ports({})};
    QScrollArea* scroll = nullptr;
    QScrollBar* page = nullptr;
    int step = 0;
};

TEST_F(PageWheelTest, PageScrollsATenthPerNotchAndUnfocusedControlsStayPut) {
    auto* volume = h.widget<QSlider>("volumeSlider");
    auto* band = h.widget<QComboBox>("scanBandCombo");
    auto* pause = h.widget<QSpinBox>("scanPauseSpin");
    auto* plain = h.widget<QWidget>("quickDATA");  // a button takes no wheel
    ASSERT_TRUE(volume && band && pause && plain);
    const struct {
        QWidget* over;
        std::function<int()> value;  // the control's value; 0 for the button
    } cases[] = {
        {plain, [] { return 0; }},
        {volume, [volume] { return volume->value(); }},
        {band, [band] { return band->currentIndex(); }},
        {pause, [pause] { return pause->value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over->objectName().toStdString());
        const int start = show_widget(c.over);
        const int value = c.value();
        turn(c.over, -120);  // towards the operator: down
        EXPECT_EQ(page->value(), start + step);
        turn(c.over, -240);  // two notches at once
        EXPECT_EQ(page->value(), start + 3 * step);
        turn(c.over, 360);  // away from the operator: up
        EXPECT_EQ(page->value(), start);
        EXPECT_EQ(c.value(), value) << "the control must not take the wheel";
        EXPECT_FALSE(c.over->hasFocus()) << "the wheel must not give focus";
    }
}

// At either end of the page a turn further that way moves nothing, so no control is
// carried away from under the pointer: one the turn were handed on to would change.
TEST_F(PageWheelTest, AtEitherEndOfThePageUnfocusedControlsStillIgnoreTheWheel) {
    const auto value_of = [](QWidget* control) -> std::string {
        if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            return std::to_string(slider->value());
        }
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            return combo->currentText().toStdString();
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text().toStdString();
        return {};
    };
    for (const bool at_top : {true, false}) {
        SCOPED_TRACE(at_top ? "at the top, turned up" : "at the bottom, turned down");
        const int end = at_top ? 0 : page->maximum();
        page->setValue(end);
        QApplication::processEvents();
        int turned_over = 0;
        for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
            if (PageWheel::value_control(control) != control || !control->isVisible() ||
                !control->isEnabled()) {
                continue;
            }
            const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            if (!scroll->viewport()->rect().contains(shown)) continue;
            SCOPED_TRACE(control->objectName().toStdString());
            const std::string before = value_of(control);
            turn(control, at_top ? 120 : -120);
            EXPECT_EQ(page->value(), end);
            EXPECT_EQ(value_of(control), before) << "the control took the wheel";
            ++turned_over;
        }
        EXPECT_GT(turned_over, 0) << "no control in view to show anything";
    }
}

TEST_F(PageWheelTest, AFocusedControlTakesTheWheelAndThePageHoldsStill) {
    auto* volume = h.widget<QSlider>("volumeSlider");
    auto* band = h.widget<QComboBox>("targetBand");
    ASSERT_TRUE(volume && band);
    const struct {
        QWidget* control;
        std::function<int()> value;
    } cases[] = {
        {volume, [volume] { return volume->value(); }},
        {band, [band] { return band->currentIndex(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        const int start = show_widget(c.control);
        c.control->setFocus(Qt::MouseFocusReason);  // the operator clicked it
        ASSERT_TRUE(c.control->hasFocus());
        const int value = c.value();
        turn(c.control, -120);
        EXPECT_EQ(page->value(), start);
        EXPECT_NE(c.value(), value);
    }
}

// The frequency readouts tune with the wheel: the page stays where it is under them, in
// either direction, focused or not (without a radio they have nothing to tune).
TEST_F(PageWheelTest, ThePageHoldsStillOverAFrequencyReadout) {
    for (const char* name : {"selectedFrequency", "unselectedFrequency"}) {
        SCOPED_TRACE(name);
        QWidget* readout = h.widget<QWidget>(name);
        ASSERT_TRUE(readout);
        // At the top of the page: scrolled down a little, it stays in view.
        page->setValue(readout->mapTo(scroll->widget(), QPoint(0, 0)).y() / 2);
        QApplication::processEvents();
        const int start = page->value();
        ASSERT_GT(start, 0) << "the page must be able to scroll both ways";
        turn(readout, -120);
        turn(readout, 240);
        EXPECT_EQ(page->value(), start);
    }
}

TEST_F(PageWheelTest, FineGrainedWheelTravelAddsUpToWholeNotches) {
    QWidget* over = h.widget<QWidget>("quickDATA");
    const int start = show_widget(over);
    for (int i = 0; i < 7; ++i) turn(over, -15);
    EXPECT_EQ(page->value(), start) << "less than a notch so far";
    turn(over, -15);
    EXPECT_EQ(page->value(), start + step);
    // Turning back starts afresh rather than paying off what was left over.
    for (int i = 0; i < 4; ++i) turn(over, -15);
    for (int i = 0; i < 8; ++i) turn(over, 15);
    EXPECT_EQ(page->value(), start);
}

}  // namespace
}  // namespace tidewell::testing
