// The three diagnostic switches of the "Log" section (CAT traffic, TX meters, poll
// heartbeat) and the "Clear Log" button, with the lines they add to the message log. The
// receive/transmit change lines are logged whatever the switches say.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "cat/snapshot.h"

class QPushButton;
class QWidget;

namespace tidewell {

// "CAT >> FA;" or "CAT >> FA;  << FA014074000;"
std::string cat_traffic_line(const std::string& sent, const std::string& reply);

class DiagLog {
  public:
    static constexpr double TX_LOG_INTERVAL_S = 1.5;
    static constexpr double HEARTBEAT_INTERVAL_S = 5.0;

    // Builds the four buttons into `button_row`; `clear_display` empties the screen log.
    DiagLog(AppContext& app, QWidget* button_row, std::function<void()> clear_display);
    ~DiagLog();
    DiagLog(const DiagLog&) = delete;
    DiagLog& operator=(const DiagLog&) = delete;

    void _toggle_log_tx_meters();
    void _toggle_log_cat_traffic();
    void _toggle_log_heartbeat();

    void _log_tx_meter_block(const Snapshot& snap);
    void _log_tx_state_from_snapshot(const Snapshot& snap, bool force = false);
    void _log_poll_heartbeat();

    // Shutdown, before the link closes: no exchange starts a CAT line from now on.
    void remove_cat_hook();

    bool log_tx_meters() const { return _log_tx_meters; }
    bool log_cat_traffic() const { return _log_cat_traffic; }
    bool log_heartbeat() const { return _log_heartbeat; }

  private:
    void _show_switch(QPushButton* button, const char* off_text, bool on);

    AppContext& _app;
    QPushButton* _log_tx_btn = nullptr;
    QPushButton* _log_cat_btn = nullptr;
    QPushButton* _log_hb_btn = nullptr;
    QPushButton* _log_clear_btn = nullptr;

    bool _log_tx_meters = false;
    bool _log_cat_traffic = false;
    bool _log_heartbeat = false;
    double _tx_debug_last_log_ts = 0.0;
    double _tx_state_last_log_ts = 0.0;
    double _poll_heartbeat_ts = 0.0;
    std::optional<bool> _last_tx_active;
};

}  // namespace tidewell
