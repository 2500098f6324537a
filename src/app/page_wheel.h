// The mouse wheel over the window. Turning it scrolls the page by a tenth of the visible
// height per notch, wherever the pointer is; on top of that the widget under the pointer
// gets the wheel as usual, with one exception: a slider, combo box or spin box takes the
// wheel only while it has the keyboard focus (the operator clicked it first). Without
// focus it never sees the wheel, so scrolling the page over the Levels sliders or the band
// box never changes the radio. A focused one takes the wheel alone and the page holds
// still, so the control stays under the pointer while it is being turned. A VFO frequency
// readout always takes the wheel (it tunes by the digit under the pointer), and the page
// never scrolls while the pointer is over one.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/wheel_notches.h"

class QScrollArea;
class QWidget;

namespace tidewell {

class PageWheel : public QObject {
  public:
    // Watches the wheel over `window` (application-wide, so it sees each turn before
    // any widget does) and scrolls `page`.
    PageWheel(QWidget* window, QScrollArea* page);
    ~PageWheel() override;

    // The slider, combo box or spin box that `widget` is or belongs to, if any.
    static QWidget* value_control(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _scroll_page(int angle_delta);

    QPointer<QWidget> _window;
    QPointer<QScrollArea> _page;
    WheelNotches _notches;
};

}  // namespace tidewell
