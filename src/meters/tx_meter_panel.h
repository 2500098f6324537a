// The "TX Meters" section: power, ALC, SWR and compression, each a label, a bar and a
// read-out. The rows show the highest reading of a transmission and keep showing it for
// 2 s after it ends, so a short over stays readable between snapshots.
#pragma once

#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/bound.h"
#include "app/panel.h"
#include "meters/tx_meter_readout.h"

class QGroupBox;
class QProgressBar;
class QWidget;

namespace tidewell {

class TxMeterPanel : public Panel {
  public:
    explicit TxMeterPanel(AppContext& app);

    // One snapshot: peak hold, bars and read-outs.
    void _update_tx_meters(const Snapshot& snap);

    // Read-outs, "0" until the first snapshot.
    Bound<std::string> power_meter_var{"0"};
    Bound<std::string> alc_meter_var{"0"};
    Bound<std::string> swr_meter_var{"0"};
    Bound<std::string> comp_meter_var{"0"};

    QGroupBox* section() const { return _section; }
    QProgressBar* tx_power_bar() const { return _power_bar; }
    QProgressBar* tx_alc_bar() const { return _alc_bar; }
    QProgressBar* tx_swr_bar() const { return _swr_bar; }
    QProgressBar* tx_comp_bar() const { return _comp_bar; }
    // No value before the first snapshot.
    const std::optional<TxPeak>& _tx_peak() const { return _peak; }

    // One row in grid row `row` of `frame`: label, bar (0..maximum) and a read-out bound
    // to `readout`. Returns the bar.
    QProgressBar* _meter_row(QWidget* frame, int row, const QString& label,
                             Bound<std::string>& readout, int maximum = 255);

  private:
    void _build_tx_meter_panel(QWidget* parent);

    AppContext& _app;
    QGroupBox* _section = nullptr;
    QProgressBar* _power_bar = nullptr;
    QProgressBar* _alc_bar = nullptr;
    QProgressBar* _swr_bar = nullptr;
    QProgressBar* _comp_bar = nullptr;
    std::optional<TxPeak> _peak;
};

}  // namespace tidewell
