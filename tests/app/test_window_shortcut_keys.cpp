// The shortcuts pressed as keys, through Qt's shortcut map as a keyboard would reach it:
// each press clicks its button once wherever the focus rests, so no two controls share a
// key (an ambiguous key clicks nothing) and no field swallows one while the operator
// types.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <map>

#include "app/shortcuts.h"
#include "app_fixture.h"

namespace tidewell::testing {
namespace {

TEST(WindowShortcutKeys, EachPressClicksItsButtonOnceWhereverTheFocusRests) {
    AppHarness h(AppOptions{}.with_ports({}));
    h.start_and_settle();
    ASSERT_TRUE(h.show_active());

    std::map<std::string, int> clicks;
    for (const ButtonShortcut& entry : button_shortcuts()) {
        auto* button = h.widget<QAbstractButton>(entry.button);
        ASSERT_TRUE(button) << entry.button;
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [&clicks, name = std::string(entry.button)] { ++clicks[name]; });
    }

    // A button, the read-only log, the frequency readout (which takes the arrow keys), a
    // text field and a spin box (which take editing keys of their own).
    for (const char* focus_name : {"powerButton", "logText", "selectedFrequency",
                                   "memoryNameEdit", "txOffsetSpin"}) {
        SCOPED_TRACE(focus_name);
        for (const ButtonShortcut& entry : button_shortcuts()) {
            SCOPED_TRACE(entry.button);
            auto* button = h.widget<QAbstractButton>(entry.button);
            ASSERT_TRUE(button->isEnabled() && button->isVisible());
            auto* focus = h.widget<QWidget>(focus_name);
            ASSERT_TRUE(focus);
            focus->setFocus(Qt::OtherFocusReason);
            h.pump_for(20);
            ASSERT_EQ(QApplication::focusWidget(), focus);

            clicks.clear();
            QTest::keyClick(focus, entry.keys.key(), entry.keys.keyboardModifiers());
            // A shortcut clicks the way animateClick does: the release comes a moment later.
            h.pump_until([&] { return clicks[entry.button] > 0; }, 2000);
            h.settle_actions();
            h.dialogs().clear();
            EXPECT_EQ(clicks[entry.button], 1)
                << QKeySequence(entry.keys).toString().toStdString() << " did not click it";
            for (const auto& [name, count] : clicks) {
                if (name != entry.button) {
                    EXPECT_EQ(count, 0) << name << " was clicked too";
                }
            }
        }
    }
}

}  // namespace
}  // namespace tidewell::testing
