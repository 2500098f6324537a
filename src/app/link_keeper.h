// Bringing the radio link up and keeping it up: the port list, automatic and manual
// connects with the identity probe, the station's polling runs, and a lost link's
// reconnect loop. UI thread, apart from what the station's thread hands over.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/initial_readout.h"
#include "cat/serial_port_list.h"
#include "station/link_station.h"

namespace tidewell {

class LivePanel;
class RadioSharing;

// What opening a link found, handed from the station to the UI thread.
struct ConnectResult {
    std::string port;
    int baud = 0;
    std::exception_ptr open_error;  // the port did not open (or its set-up failed)
    bool probed = false;            // the identity probe ran
    std::string id;                 // its reply; empty when the radio said nothing
    std::string probe_error;        // the probe failed: why
    bool auto_information_was_on = false;
};

class LinkKeeper {
  public:
    // Pause between tries of the reconnect loop after a lost connection.
    static constexpr int RECONNECT_DELAY_MS = 5000;

    using ListPorts = std::function<std::vector<SerialPortEntry>()>;

    // `list_ports` gives the serial ports the system has, in its own order;
    // `save_settings` stores the window's settings after a connect and throws on a failed
    // write. The keeper hears of a lost link from the station from now on.
    LinkKeeper(AppContext& app, LinkStation& station, RadioSharing& sharing,
               InitialReadout& readout, ListPorts list_ports,
               std::function<void()> save_settings);

    // The live panel that shows the ports and the link; none before it is built.
    void set_live_panel(LivePanel* live) { _live = live; }

    void _refresh_ports();
    void _auto_connect_on_start();
    // Opens the link on the station; the outcome (log lines, dialogs, polling) arrives
    // later on the UI thread, and `then` hears whether the link is up.
    void _connect(bool autoconnect = false, std::function<void(bool connected)> then = {});
    void _on_connection_lost();
    void _schedule_reconnect();

    // Shutdown, first steps: the station polls no more, a loss notice still on its way is
    // dropped, and no connect or reconnect finishes from now on.
    void stop();

  private:
    void _start_polling();
    // The station polls no more, and a loss notice of the link it polled is dropped.
    void _stop_polling();
    void _finish_connect(const ConnectResult& result, bool autoconnect,
                         const std::function<void(bool)>& then);
    // Station thread: polling found the link gone and has stopped.
    void _on_link_lost(const std::string& error);

    AppContext& _app;
    LinkStation& _station;
    RadioSharing& _sharing;
    InitialReadout& _readout;
    ListPorts _list_ports;
    std::function<void()> _save_settings;
    LivePanel* _live = nullptr;
    // Each connect starts a new run; the loss of a link polled by an older run is no
    // longer news. `_link_run` is the UI thread's, `_polled_run` the station's.
    std::uint64_t _link_run = 0;
    std::uint64_t _polled_run = 0;
    AfterId _reconnect_after_id = 0;
    bool _stopped = false;
};

}  // namespace tidewell
