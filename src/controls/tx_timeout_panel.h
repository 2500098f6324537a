// The "TX Timeout Safety" section: arms the transmit time-out, sets its length, and unkeys
// the radio once a transmission has gone on longer than that.
#pragma once

#include <optional>

#include "app/app_context.h"
#include "app/panel.h"
#include "cat/snapshot.h"

class QGroupBox;

namespace tidewell {

// The time-out the spin box offers, in seconds. A stored value outside is brought inside
// when the settings are loaded, so the time-out that protects the radio is the one shown.
inline constexpr int TX_TIMEOUT_MIN_S = 5;
inline constexpr int TX_TIMEOUT_MAX_S = 3600;

class TxTimeoutPanel : public Panel {
  public:
    explicit TxTimeoutPanel(AppContext& app);

    // Every shown snapshot: starts the transmission's clock at the first one with MOX on,
    // and unkeys (again at each snapshot, until one reads MOX off) once the time is up.
    void _apply_tx_timeout(const Snapshot& snap);

  private:
    void _build();

    AppContext& _app;
    std::optional<double> _tx_started_at;  // steady seconds of the clock
};

// The settings' time-out brought inside the spin box's range; a value moved is logged.
void clamp_loaded_tx_timeout(AppContext& app);

}  // namespace tidewell
