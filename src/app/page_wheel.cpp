#include "app/page_wheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "app/frequency_readout.h"

namespace tidewell {

namespace {

// A frequency readout tunes with the wheel whether focused or not.
bool tunes_with_wheel(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const FrequencyReadout*>(w)) return true;
    }
    return false;
}

bool has_keyboard_focus(const QWidget* control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

}  // namespace

PageWheel::PageWheel(QWidget* window, QScrollArea* page)
    : _window(window), _page(page) {
    qApp->installEventFilter(this);
}

PageWheel::~PageWheel() {
    if (qApp) qApp->removeEventFilter(this);
}

QWidget* PageWheel::value_control(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // Scrollbars move views, not values: they keep the wheel.
        if (qobject_cast<QScrollBar*>(w)) return nullptr;
        if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w)) {
            return w;
        }
    }
    return nullptr;
}

bool PageWheel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !_window || !_page) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);

    // The window receives each turn once, before it is handed to the widget under the
    // pointer: decide here, where nothing has happened yet.
    if (watched == _window->windowHandle()) {
        QWidget* under = _window->childAt(wheel->position().toPoint());
        // The page holds still under a readout being tuned.
        if (tunes_with_wheel(under)) return false;
        QWidget* control = value_control(under);
        if (control && has_keyboard_focus(control)) return false;
        _scroll_page(wheel->angleDelta().y());
        return control != nullptr;
    }
    // A turn the widget under the pointer did not use reaches the page itself, which would
    // scroll a second time.
    return watched == _page->viewport() || watched == _page->verticalScrollBar();
}

void PageWheel::_scroll_page(int angle_delta) {
    const int notches = _notches.take(angle_delta);
    if (notches == 0) return;
    // Turning the wheel away from the operator (a positive delta) scrolls up.
    QScrollBar* bar = _page->verticalScrollBar();
    const int step = std::max(1, _page->viewport()->height() / 10);
    bar->setValue(bar->value() - notches * step);
}

}  // namespace tidewell
