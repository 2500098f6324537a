// The live panel at the top of the left column: the connection controls (power, port, baud,
// RTS, Connect, Set Defaults), the connection status, and the read-outs of the selected
// and unselected VFO.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "app/panel.h"
#include "cat/serial_port_list.h"
#include "controls/readout_tuner.h"

class QComboBox;
class QPushButton;

namespace tidewell {

class FrequencyReadout;

// Item data of the port box: what the system calls the port.
inline constexpr int PORT_DESCRIPTION_ROLE = Qt::UserRole + 1;

// What the connection buttons ask of the window, which owns the link and the settings.
struct LinkButtons {
    std::function<void()> connect;
    std::function<void()> set_defaults;
};

class LivePanel : public Panel {
  public:
    LivePanel(AppContext& app, LinkButtons buttons);

    // The ports the system has, in the order to offer them; the port box keeps the stored
    // port as its choice (or shows it as a placeholder when it is not among them).
    void set_port_choices(const std::vector<SerialPortEntry>& ports);
    // The power button reads "Radio On" while linked, "Power Off" otherwise.
    void show_link(bool connected);
    // Asks, then sends the radio CAT Power Off.
    void _power_off();

    // The VFO frequency readouts, which tune their VFO with the wheel and the keyboard.
    FrequencyReadout* selected_readout() const { return _selected_readout; }
    FrequencyReadout* unselected_readout() const { return _unselected_readout; }
    ReadoutTuner& selected_tuner() { return _selected_tuner; }
    ReadoutTuner& unselected_tuner() { return _unselected_tuner; }

    void stop_workers() override;
    void join_workers() override;

  private:
    void _build();
    // The VFO read-outs: titles, frequencies, modes and bands.
    void _show_vfos(const VfoView& view);

    AppContext& _app;
    LinkButtons _buttons;
    QPushButton* _power_btn = nullptr;
    QComboBox* _port_combo = nullptr;
    ReadoutTuner _selected_tuner;
    ReadoutTuner _unselected_tuner;
    FrequencyReadout* _selected_readout = nullptr;
    FrequencyReadout* _unselected_readout = nullptr;
};

}  // namespace tidewell
