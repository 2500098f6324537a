// The port box on a machine with the radio, another USB adapter and motherboard UARTs:
// the radio's CAT port comes first and is the one a first start connects to.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>

#include "app_fixture.h"
#include "controls/live_panel.h"

namespace tidewell::testing {
namespace {

const char* const BRIDGE = "CP2105 Dual USB to UART Bridge Controller";

// As the system lists them: UARTs first, the radio's standard port before its CAT port.
std::vector<SerialPortEntry> machine_ports() {
    return {
        {"/dev/ttyS0", "", std::nullopt, std::nullopt, std::nullopt},
        {"/dev/ttyS1", "", std::nullopt, std::nullopt, std::nullopt},
        {"/dev/ttyUSB1", BRIDGE, RADIO_USB_VENDOR, RADIO_USB_PRODUCT, 1},
        {"/dev/ttyACM0", "Arduino Uno", 0x2341, 0x0043, 0},
        {"/dev/ttyUSB0", BRIDGE, RADIO_USB_VENDOR, RADIO_USB_PRODUCT, 0},
    };
}

TEST(PortList, RadioFirstChosenWithoutASavedPortAndASavedPortStays) {
    struct Case {
        const char* what;
        std::string settings;
        std::string port;
    };
    const Case cases[] = {
        {"first start", "{}", "/dev/ttyUSB0"},
        {"saved UART", R"({"port": "/dev/ttyS1"})", "/dev/ttyS1"},
        {"saved port not plugged in", R"({"port": "/dev/ttyUSB7"})", "/dev/ttyUSB7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h(AppOptions()
                         .with_port_entries(machine_ports())
                         .with_absent_ports({"/dev/ttyUSB7"})
                         .with_settings(c.settings));
        h.start();
        ASSERT_TRUE(h.wait_logged_prefix("Auto-connect: trying "));
        EXPECT_EQ(h.vars().port_var.get(), c.port);
        EXPECT_TRUE(h.logged("Ports: /dev/ttyUSB0, /dev/ttyUSB1, /dev/ttyACM0, /dev/ttyS0, /dev/ttyS1"));
        EXPECT_TRUE(h.logged("Saved COM port: " + c.port + " — will auto-connect in 200 ms"));
        EXPECT_TRUE(h.logged("Auto-connect: trying " + c.port + " at 38400 baud…"));

        // The box offers device names (the stored values), each with its description.
        auto* combo = h.widget<QComboBox>("portCombo");
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 5);
        EXPECT_EQ(combo->itemText(0), "/dev/ttyUSB0");
        EXPECT_EQ(combo->itemData(0, Qt::ToolTipRole).toString(), BRIDGE);
        EXPECT_EQ(combo->itemText(2), "/dev/ttyACM0");
        EXPECT_EQ(combo->itemData(2, PORT_DESCRIPTION_ROLE).toString(), "Arduino Uno");
        EXPECT_FALSE(combo->itemData(4, PORT_DESCRIPTION_ROLE).isValid());
        EXPECT_EQ(combo->currentText().toStdString(), c.port == "/dev/ttyUSB7" ? "" : c.port);
        // The open list is wide enough for name and description together.
        const QString whole = QStringLiteral("/dev/ttyUSB0 \u2014 ") + BRIDGE;
        EXPECT_GE(combo->view()->sizeHintForColumn(0),
                  combo->view()->fontMetrics().horizontalAdvance(whole));
    }
}

}  // namespace
}  // namespace tidewell::testing
