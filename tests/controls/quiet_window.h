// The real window with its link connected by hand and no pollers: a snapshot is read and
// applied only when the test asks (_refresh_all), so nothing moves the controls behind the
// test's back. Plus the mouse as the operator uses it on a slider.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <atomic>
#include <memory>
#include <string>

#include "app/app_fixture.h"

namespace tidewell::testing {

class QuietWindow {
  public:
    QuietWindow() : h(no_ports()) {
        h.start();
        // Past the start-up readout, which finds no link and leaves the window alone.
        h.wait_logged("Initial startup refresh skipped: radio not connected.");
        connect_link();
        h.radio().clear_received();
    }

    // Through the station, as the window's own connect does, so the station's record
    // tells the window the link is up and the refreshes it reads are shown.
    void connect_link() {
        auto opened = std::make_shared<std::atomic<bool>>(false);
        h.app().station().connect("/dev/ttySIM0", 38400, true,
                                  [opened](const WorkOutcome&) { opened->store(true); });
        h.pump_until([opened] { return opened->load(); }, 5000);
    }

    // Changes the radio as its own front panel would (the command is not the window's).
    void radio_does(const std::string& commands) {
        h.radio().reply_to(commands);
        h.radio().clear_received();
    }

    AppHarness h;

  private:
    // No port to choose, so the automatic connect skips and no poller starts.
    static AppOptions no_ports() {
        AppOptions options;
        options.ports.clear();
        return options;
    }
};

inline void send_mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void press(QWidget* widget, QPoint pos) {
    send_mouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}
inline void move_held(QWidget* widget, QPoint pos) {
    send_mouse(widget, QEvent::MouseMove, pos, Qt::LeftButton);
}
inline void release(QWidget* widget, QPoint pos) {
    send_mouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

inline QPoint handle_centre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.subControls = QStyle::SC_All;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// A point on the groove well away from the handle.
inline QPoint groove_point(QSlider* slider) {
    const QPoint handle = handle_centre(slider);
    const int x = handle.x() < slider->width() / 2 ? slider->width() - 4 : 4;
    return {x, handle.y()};
}

}  // namespace tidewell::testing
