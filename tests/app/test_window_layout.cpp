// The window's frame at the operator's usual size: where it opens, the two equal columns
// whatever texts they show, the spacing inside each section, and the software-DSP section
// shown below the log with everything still in reach.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QStyle>

#include "app/elided_widgets.h"
#include "app/window_geometry.h"
#include "app_fixture.h"

namespace tidewell::testing {
namespace {

// The stable name Linux gives the radio's Enhanced port.
const std::string LONG_PORT =
    "/dev/serial/by-id/"
    "usb-Silicon_Labs_CP2105_Dual_USB_to_UART_Bridge_Controller_01A2B3C4-if00-port0";

TEST(WindowGeometry, SizeMinimumAndPlaceFollowTheScreen) {
    const struct {
        int screen_w, screen_h;
        WindowGeometry expected;  // x, y, width, height, min width, min height
    } cases[] = {
        {1920, 1080, {160, 50, 1600, 980, 1380, 860}},   // roomy: full size, centred
        {1660, 1040, {30, 30, 1600, 980, 1380, 860}},    // exactly 60 spare each way
        {2561, 1441, {480, 230, 1600, 980, 1380, 860}},  // odd spare rounds down
        {1600, 1000, {30, 30, 1540, 940, 1380, 860}},    // the screen less 60
        {1366, 768, {30, 30, 1306, 708, 1306, 708}},     // laptop: the minimum follows
        {1024, 700, {30, 0, 964, 700, 964, 700}},        // height floor fills the screen
        {800, 600, {0, 0, 900, 700, 900, 700}},          // larger than the screen: at 0
    };
    for (const auto& c : cases) {
        const WindowGeometry g = compute_window_geometry(c.screen_w, c.screen_h);
        const auto& e = c.expected;
        SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h));
        EXPECT_EQ(g.x, e.x);
        EXPECT_EQ(g.y, e.y);
        EXPECT_EQ(g.width, e.width);
        EXPECT_EQ(g.height, e.height);
        EXPECT_EQ(g.min_width, e.min_width);
        EXPECT_EQ(g.min_height, e.min_height);
    }
}

// The window shown at the operator's usual size, after layout has settled.
void show_at(AppHarness& h, int width, int height) {
    TidewellApp& app = h.app();
    app.showNormal();
    app.resize(width, height);
    h.pump_for(300);
}

// Ticks the switch below the log that shows the software-DSP section, as the operator
// does, and lets the layout settle.
void show_dsp_section(AppHarness& h) {
    auto* box = h.widget<QCheckBox>("dspPanelSwitch");
    ASSERT_TRUE(box);
    box->click();
    ASSERT_TRUE(h.widget<QWidget>("dspAudioSection")->isVisible());
    h.pump_for(300);
}

// The rectangle of `widget` in the coordinates of `ancestor`.
QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Checks that the two columns share the visible width equally and that every visible
// widget of each lies whole inside its column: nothing is cut off or out of reach.
void expect_columns_whole(AppHarness& h) {
    auto* scroll = h.widget<QScrollArea>("mainScroll");
    auto* left = h.widget<QWidget>("leftColumn");
    auto* right = h.widget<QWidget>("rightColumn");
    ASSERT_TRUE(scroll && left && right);
    const QWidget* viewport = scroll->viewport();
    const QRect visible = viewport->rect();
    const QRect left_rect = rect_in(left, viewport);
    const QRect right_rect = rect_in(right, viewport);

    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_LE(std::abs(left_rect.width() - right_rect.width()), 1)
        << left_rect.width() << " vs " << right_rect.width();
    EXPECT_EQ(left_rect.left(), visible.left());
    EXPECT_LE(right_rect.right(), visible.right());
    EXPECT_GE(right_rect.left(), left_rect.right());

    for (QWidget* column : {left, right}) {
        const QRect column_rect = rect_in(column, viewport);
        for (QWidget* w : column->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(column) || w->isWindow()) continue;
            const QRect r = rect_in(w, viewport);
            EXPECT_TRUE(column_rect.contains(r.left(), column_rect.top()) &&
                        column_rect.contains(r.right(), column_rect.top()))
                << w->metaObject()->className() << " '" << w->objectName().toStdString()
                << "' spans x " << r.left() << ".." << r.right() << " outside its column "
                << column_rect.left() << ".." << column_rect.right();
        }
    }
}

// The right column's controls an operator reaches for most, by object name or text.
void expect_right_column_controls_present(AppHarness& h) {
    auto* right = h.widget<QWidget>("rightColumn");
    ASSERT_TRUE(right);
    QStringList texts;
    for (auto* button : right->findChildren<QAbstractButton*>()) texts << button->text();
    for (const char* wanted : {"Set Band", "Set All", "AMP 2", "DATA", "RTTY", "SSB", "CW"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(wanted))) << wanted;
    }
    EXPECT_FALSE(texts.filter(QRegularExpression("^DNR")).isEmpty());
    EXPECT_TRUE(right->findChild<QLineEdit*>("scanToEdit"));
}

TEST(WindowLayout, LongPortNameElidesAndKeepsBothColumnsWhole) {
    AppHarness h(AppOptions{}.with_ports({LONG_PORT}));
    h.start_and_settle();
    ASSERT_TRUE(h.logged("Connected to " + LONG_PORT + " at 38400 baud"));
    // The usual size, then the smallest the window can be made on a usual screen.
    show_at(h, 1380, 860);
    {
        SCOPED_TRACE("1380 x 860");
        expect_columns_whole(h);
    }
    show_at(h, 1600, 980);
    expect_right_column_controls_present(h);
    expect_columns_whole(h);

    // The status is shortened in the middle; its whole text is the tooltip.
    auto* status = h.widget<ElidedLabel>("connectionStatus");
    ASSERT_TRUE(status);
    const QString whole = QString::fromStdString("Connected: " + LONG_PORT);
    EXPECT_EQ(status->full_text(), whole);
    EXPECT_NE(status->text(), whole);
    EXPECT_TRUE(status->text().startsWith("Connected: /dev")) << status->text().toStdString();
    EXPECT_TRUE(status->text().endsWith("port0")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QChar(0x2026)));
    EXPECT_EQ(status->toolTip(), whole);

    auto* port = h.widget<ElidingComboBox>("portCombo");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->currentText().toStdString(), LONG_PORT) << "the stored value is whole";
    EXPECT_NE(port->fitted_text(), port->currentText());
    EXPECT_TRUE(port->toolTip().contains(QString::fromStdString(LONG_PORT)));
}

class EveryShownTextAtOnce : public ::testing::TestWithParam<bool> {};

// Run with the software-DSP section hidden, as the window opens, and shown below the log.
TEST_P(EveryShownTextAtOnce, NeverHidesAColumn) {
    const bool dsp_shown = GetParam();
    // No port, so no snapshot overwrites what the test puts into the read-outs.
    AppHarness h(AppOptions{}.with_ports({}));
    const std::string long_name(120, 'M');
    QFile memories(QDir(h.data_dir()).filePath("rig_memories.json"));
    ASSERT_TRUE(memories.open(QIODevice::WriteOnly));
    memories.write(("{\"1\": {\"name\": \"" + long_name +
                    "\", \"band\": \"20m\", \"freq\": \"14.074000\", \"mode\": \"USB\", "
                    "\"filter\": \"FIL1\"}}")
                       .c_str());
    memories.close();
    h.start_and_settle();
    auto* memory_list = h.widget<QListWidget>("memory_list");
    ASSERT_TRUE(memory_list && memory_list->count() > 0);
    ASSERT_TRUE(memory_list->item(0)->text().contains(QString::fromStdString(long_name)));
    show_at(h, 1600, 980);
    if (dsp_shown) show_dsp_section(h);

    // Whatever lands in a widget from outside: settings, memory names, radio replies,
    // sound devices and the sound library's errors.
    const std::string long_text(160, 'W');
    AppVars& v = h.vars();
    Bound<std::string>* texts[] = {
        &v._dsp_audio_device,   &v._dsp_out_device,    &v._dsp_status_var,
        &v._dsp_hum_freq_var,
        &v.port_var,            &v.baud_var,           &v.connected_var,
        &v.selected_title_var,  &v.unselected_title_var, &v.selected_freq_var,
        &v.selected_mode_var,   &v.selected_band_var,  &v.unselected_freq_var,
        &v.unselected_mode_var, &v.unselected_band_var, &v.target_band_var,
        &v.target_freq_var,     &v.target_mode_var,    &v.target_filter_var,
        &v.fine_step_var,       &v.split_status_var,   &v.split_rf_freq_var,
        &v.split_tx_freq_var,   &v.split_xfc_var,      &v.live_volume_var,
        &v.sql_live_var,        &v.live_power_var,     &v.live_mic_var,
        &v.live_rf_gain_var,    &v.memory_slot_var,    &v.memory_name_var,
        &v.memory_band_var,     &v.memory_freq_var,    &v.memory_mode_var,
        &v.memory_filter_var,   &v.scan_band_var,      &v.scan_from_var,
        &v.scan_to_var,         &v.scan_step_var,      &v.scan_mode_var,
        &v.scan_min_s_var,      &v.scan_status_var,    &v.scan_current_var,
        &v.scan_found_var,
    };
    for (Bound<std::string>* text : texts) text->set(long_text);
    h.pump_for(300);
    expect_columns_whole(h);

    // Each read-out and choice box showing it elides it, whole in the tooltip.
    const QString whole = QString::fromStdString(long_text);
    int labels = 0, boxes = 0;
    for (auto* label : h.widget<QWidget>("mainCanvas")->findChildren<ElidedLabel*>()) {
        if (label->full_text() != whole || !label->isVisible()) continue;
        ++labels;
        EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->objectName().toStdString();
        EXPECT_EQ(label->toolTip(), whole) << label->objectName().toStdString();
    }
    for (auto* box : h.widget<QWidget>("mainCanvas")->findChildren<ElidingComboBox*>()) {
        if (box->shown_text() != whole || !box->isVisible()) continue;
        ++boxes;
        EXPECT_TRUE(box->fitted_text().contains(QChar(0x2026))) << box->objectName().toStdString();
        EXPECT_EQ(box->toolTip(), whole) << box->objectName().toStdString();
    }
    EXPECT_GE(labels, 19);
    EXPECT_GE(boxes, 10);

    show_at(h, 1380, 860);
    SCOPED_TRACE("1380 x 860");
    expect_columns_whole(h);
}

INSTANTIATE_TEST_SUITE_P(WindowLayout, EveryShownTextAtOnce, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "DspShown" : "DspHidden");
                         });

TEST(WindowLayout, EverySectionHasTenPixelsOfInnerSpacing) {
    AppHarness h(AppOptions{}.with_ports({}));
    h.start_and_settle();
    show_at(h, 1600, 980);
    // Every section, the software-DSP one below the log too.
    show_dsp_section(h);

    constexpr int border = 2;  // the grooved frame
    int sections = 0;
    for (QGroupBox* box : h.widget<QWidget>("mainCanvas")->findChildren<QGroupBox*>()) {
        EXPECT_TRUE(box->isVisible()) << box->title().toStdString();
        ++sections;
        SCOPED_TRACE(box->title().toStdString());
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect frame =
            box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        ASSERT_TRUE(box->layout());
        const QRect content = box->layout()->contentsRect();
        EXPECT_EQ(content.left() - (frame.left() + border), 10);
        EXPECT_EQ(content.top() - (frame.top() + border), 10);
        EXPECT_EQ((frame.right() - border) - content.right(), 10);
        EXPECT_EQ((frame.bottom() - border) - content.bottom(), 10);
    }
    EXPECT_GE(sections, 13);
}

// With the software-DSP section shown the page grows below the log: every control of both
// columns, the section's own included, can still be scrolled whole into view, and the
// columns stay whole at the usual size and at the smallest.
TEST(WindowLayout, WithTheDspSectionShownEveryControlScrollsIntoView) {
    AppHarness h(AppOptions{}.with_ports({LONG_PORT}));
    h.start_and_settle();
    show_at(h, 1600, 980);
    auto* scroll = h.widget<QScrollArea>("mainScroll");
    ASSERT_TRUE(scroll);
    const QWidget* viewport = scroll->viewport();
    const QWidget* page = scroll->widget();

    show_dsp_section(h);
    expect_columns_whole(h);
    ASSERT_TRUE(scroll->verticalScrollBar()->maximum() > 0) << "the page scrolls";

    std::vector<QWidget*> controls;
    for (const char* column : {"leftColumn", "rightColumn"}) {
        for (QWidget* w : h.widget<QWidget>(column)->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w)) {
                controls.push_back(w);
            }
        }
    }
    // The section's controls are among them, from its first row to its last.
    for (const char* name : {"dspPanelSwitch", "dspInCombo", "dspStartBtn", "dspHumCheck",
                             "dspGainSlider", "usbAfSetBtn", "dspBoostSlider", "dspRecordBtn",
                             "dspCopyBtn"}) {
        auto* w = h.widget<QWidget>(name);
        EXPECT_TRUE(w && std::find(controls.begin(), controls.end(), w) != controls.end())
            << name;
    }
    for (QWidget* w : controls) {
        // The whole widget: ensureWidgetVisible brings only a text field's cursor into view.
        const QRect on_page = rect_in(w, page);
        scroll->ensureVisible(on_page.center().x(), on_page.center().y(),
                              on_page.width() / 2 + 1, on_page.height() / 2 + 1);
        const QRect r = rect_in(w, viewport);
        EXPECT_TRUE(viewport->rect().contains(r))
            << w->metaObject()->className() << " '" << w->objectName().toStdString()
            << "' at y " << r.top() << ".." << r.bottom() << " in a page view of height "
            << viewport->height();
    }

    show_at(h, 1380, 860);
    SCOPED_TRACE("1380 x 860");
    expect_columns_whole(h);
}

}  // namespace
}  // namespace tidewell::testing
