// The window as a screen reader and a keyboard-only operator meet it: every control has a
// name of its own (never its section's title or the value it shows), the read-outs are
// named and carry their value, Tab visits the controls in reading order, and the
// shortcuts stay on Ctrl or Alt, away from the transmitter and the power switch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <map>
#include <set>

#include "app/elided_widgets.h"
#include "app/shortcuts.h"
#include "app_fixture.h"

namespace tidewell::testing {
namespace {

bool interactive(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::EditableText:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Tree:
            return true;
        default:
            return false;
    }
}

// What the control shows as its value, which its name must not merely repeat.
QString shown_value(QWidget* widget) {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return spin->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        return QString::number(slider->value());
    }
    return {};
}

QString section_title(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* box = qobject_cast<QGroupBox*>(up)) return box->title();
    }
    return {};
}

// Every interactive control of the window as the accessibility tree holds it, hidden
// sections included, with the name a screen reader would say.
void collect_controls(QAccessibleInterface* node, QWidget* window,
                      std::vector<std::pair<QWidget*, QString>>& out) {
    if (!node) return;
    auto* widget = qobject_cast<QWidget*>(node->object());
    // A combo box's open list is a window of its own and is read with the box.
    if (widget && widget->window() != window) return;
    if (widget && interactive(node->role())) out.emplace_back(widget, node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i) collect_controls(node->child(i), window, out);
}

void show_dsp_section(AppHarness& h, bool shown) {
    auto* box = h.widget<QCheckBox>("dspPanelSwitch");
    ASSERT_TRUE(box);
    if (box->isChecked() != shown) box->click();
    h.pump_for(200);
}

TEST(WindowAccess, EveryControlHasANameOfItsOwn) {
    AppHarness h(AppOptions{}.with_ports({}));
    TidewellApp& app = h.start_and_settle();
    app.showNormal();
    h.pump_for(200);

    std::vector<std::pair<QWidget*, QString>> controls;
    collect_controls(QAccessible::queryAccessibleInterface(&app), &app, controls);
    ASSERT_FALSE(controls.empty());
    std::map<QString, QString> named;  // name -> object name of the first control with it
    for (const auto& [widget, name] : controls) {
        SCOPED_TRACE(widget->objectName().toStdString() + " named \"" + name.toStdString() +
                     "\"");
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_NE(name, section_title(widget));
        const QString value = shown_value(widget);
        if (!value.isEmpty()) {
            EXPECT_NE(name, value);
        }
        const auto [first, fresh] = named.emplace(name, widget->objectName());
        EXPECT_TRUE(fresh) << "the same name as " << first->second.toStdString();
    }

    // The levels were all called "Levels"; each slider now says what it sets.
    std::set<QString> level_names;
    for (const char* slider : {"volumeSlider", "sqlSlider", "powerSlider", "micGainSlider",
                               "rfGainSlider"}) {
        QWidget* widget = h.widget<QWidget>(slider);
        ASSERT_TRUE(widget) << slider;
        level_names.insert(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name));
    }
    EXPECT_EQ(level_names.size(), 5u);
}

TEST(WindowAccess, ReadoutsAreNamedAndCarryTheirValue) {
    AppHarness h(AppOptions{}.with_ports({}));
    TidewellApp& app = h.start_and_settle();
    app.showNormal();
    h.pump_for(200);
    app.vars().scan_status_var.set("Scanning 14.074 MHz");

    for (const char* readout : {"connectionStatus", "radioWaitStatus", "sm_label", "power_meter",
                                "volumeReadout", "splitStatusLabel", "scanStatusLabel",
                                "dspStatusLabel"}) {
        SCOPED_TRACE(readout);
        auto* label = h.widget<QLabel>(readout);
        ASSERT_TRUE(label);
        auto* elided = qobject_cast<ElidedLabel*>(label);
        const QString shown = elided ? elided->full_text() : label->text();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(label);
        const QString name = node->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty());
        if (!shown.isEmpty()) {
            EXPECT_NE(name, shown);
        }
        EXPECT_EQ(node->text(QAccessible::Description), shown);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h.widget<QLabel>("scanStatusLabel"))
                  ->text(QAccessible::Description),
              "Scanning 14.074 MHz");
}

// Where a control sits: its column, the top of its section's place in the column, and
// its rectangle inside that section.
struct Place {
    int column;
    int section_top;
    QWidget* section;
    QRect rect;
};

Place place_of(QWidget* widget) {
    QWidget* slot = widget;
    while (slot && slot->objectName() != QLatin1String("sectionSlot")) slot = slot->parentWidget();
    EXPECT_TRUE(slot) << widget->objectName().toStdString() << " lies in no section";
    if (!slot) return {};
    QWidget* column = slot->parentWidget();
    return {column->objectName() == QLatin1String("rightColumn") ? 1 : 0, slot->y(), slot,
            QRect(widget->mapTo(slot, QPoint(0, 0)), widget->size())};
}

// True when `b` comes after `a` in reading order.
bool reads_after(const Place& a, const Place& b) {
    if (a.column != b.column) return a.column < b.column;
    if (a.section != b.section) return a.section_top < b.section_top;
    const bool below = b.rect.top() >= a.rect.top();
    const bool same_row_right = b.rect.top() <= a.rect.bottom() && b.rect.left() > a.rect.left();
    return below || same_row_right;
}

std::string describe(QWidget* widget) {
    return widget ? widget->objectName().toStdString() + " (" +
                        widget->accessibleName().toStdString() + ")"
                  : "nothing";
}

// Switches that show their state in their text or only in their colour keep one name; a
// screen reader hears the state as the description, which follows the radio.
TEST(WindowAccess, SwitchesKeepTheirNameAndSayTheirState) {
    AppHarness h(AppOptions{}.with_ports({}));
    h.start_and_settle();
    const auto spoken = [&](const char* object_name, QAccessible::Text part) {
        auto* widget = h.widget<QWidget>(object_name);
        QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return face ? face->text(part).toStdString() : std::string("(no such control)");
    };
    for (const bool on : {true, false}) {
        h.vars().nb_on_var.set(on);
        h.vars().dnr_on_var.set(!on);
        EXPECT_EQ(spoken("nbButton", QAccessible::Name), "Noise blanker (NB)");
        EXPECT_EQ(spoken("nbButton", QAccessible::Description), on ? "On" : "Off");
        EXPECT_EQ(spoken("dnrButton", QAccessible::Description), on ? "Off" : "On");
    }
    const char* preamps[] = {"ipoButton", "amp1Button", "amp2Button"};
    for (long long mode : {2, 0, 1}) {
        h.vars().preamp_mode_var.set(mode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(spoken(preamps[i], QAccessible::Description),
                      i == mode ? "Selected" : "Not selected")
                << preamps[i] << " with mode " << mode;
        }
    }
    for (const bool split : {true, false}) {
        h.vars().split_status_var.set(split ? "ON" : "OFF");
        EXPECT_EQ(spoken("splitOnButton", QAccessible::Description),
                  split ? "Selected" : "Not selected");
        EXPECT_EQ(spoken("splitOffButton", QAccessible::Description),
                  split ? "Not selected" : "Selected");
    }
    for (const char* state : {"On", "Off"}) {
        h.click("_log_cat_btn");
        EXPECT_EQ(spoken("_log_cat_btn", QAccessible::Name), "Log CAT Traffic");
        EXPECT_EQ(spoken("_log_cat_btn", QAccessible::Description), state);
    }
}

TEST(WindowAccess, TabVisitsEveryControlInReadingOrder) {
    AppHarness h(AppOptions{}.with_ports({}));
    TidewellApp& app = h.start_and_settle();
    ASSERT_TRUE(h.show_active());

    for (const bool dsp_shown : {false, true}) {
        SCOPED_TRACE(dsp_shown ? "software DSP shown" : "software DSP hidden");
        show_dsp_section(h, dsp_shown);

        std::set<QWidget*> reachable;
        for (QWidget* widget : app.findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
                widget->isEnabled() && !widget->focusProxy() && widget->window() == &app) {
                reachable.insert(widget);
            }
        }
        ASSERT_FALSE(reachable.empty());

        QWidget* start = h.widget<QWidget>("powerButton");
        start->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), start);
        std::vector<QWidget*> visited{start};
        for (std::size_t presses = 0; presses <= reachable.size(); ++presses) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
            QWidget* now = QApplication::focusWidget();
            if (now == start) break;
            visited.push_back(now);
        }
        ASSERT_EQ(QApplication::focusWidget(), start) << "Tab never came back to the start";

        const std::set<QWidget*> seen(visited.begin(), visited.end());
        EXPECT_EQ(seen.size(), visited.size()) << "a control was visited twice in one round";
        for (QWidget* widget : reachable) {
            EXPECT_TRUE(seen.count(widget)) << describe(widget) << " is never reached by Tab";
        }
        for (std::size_t i = 1; i < visited.size(); ++i) {
            EXPECT_TRUE(reads_after(place_of(visited[i - 1]), place_of(visited[i])))
                << describe(visited[i]) << " follows " << describe(visited[i - 1]);
        }
    }
}

TEST(WindowAccess, ShortcutsPressTheirButtonsAndNeverTransmit) {
    AppHarness h(AppOptions{}.with_ports({}));
    h.start_and_settle();
    std::set<int> taken;  // each key with its modifiers, as one number
    for (const ButtonShortcut& entry : button_shortcuts()) {
        SCOPED_TRACE(entry.button);
        auto* button = h.widget<QAbstractButton>(entry.button);
        ASSERT_TRUE(button);
        const QKeySequence keys(entry.keys);
        EXPECT_EQ(button->shortcut(), keys);
        EXPECT_TRUE(entry.keys.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))
            << "a plain key would fire while typing";
        EXPECT_TRUE(taken.insert(entry.keys.toCombined()).second) << "two buttons on the same keys";
        EXPECT_TRUE(button->toolTip().endsWith(
            " (" + keys.toString(QKeySequence::NativeText) + ")"))
            << button->toolTip().toStdString();
        // Nothing on the keyboard may power the radio off or key it.
        EXPECT_STRNE(entry.button, "powerButton");
        EXPECT_FALSE(button->text().contains("MOX", Qt::CaseInsensitive));
        EXPECT_FALSE(button->text().contains("PTT", Qt::CaseInsensitive));
    }
}

}  // namespace
}  // namespace tidewell::testing
