// The "S-Meter (Live from Radio)" section: the two-colour bar with its scale, the large
// S-unit label, the raw read-out and a peak that holds the highest reading for 3 s.
// It follows every S-meter reading the window shows, a snapshot's and the fast reads', so
// the peak also catches short signals that only a fast read saw.
#pragma once

#include <string>

#include "app/app_context.h"
#include "app/bound.h"
#include "app/panel.h"

class QGroupBox;
class QLabel;

namespace tidewell {

class SMeterBar;
class SMeterTicks;

class SMeterPanel : public Panel {
  public:
    static constexpr double PEAK_HOLD_S = 3.0;

    explicit SMeterPanel(AppContext& app);

    // One reading (either poller): bar, label, raw read-out and peak.
    void _update_sm_panel(int raw);

    // Labels of the section.
    Bound<std::string> sm_label_var{"S0"};
    Bound<std::string> sm_raw_var{"raw: 0 / 255"};
    Bound<std::string> sm_peak_var{"Peak: S0"};

    int s_meter_value_raw() const { return _s_meter_value_raw; }
    int _sm_peak_raw() const { return _peak_raw; }
    double _sm_peak_ts() const { return _peak_ts; }

    QGroupBox* section() const { return _section; }
    SMeterBar* sm_canvas() const { return _bar; }
    SMeterTicks* sm_tick_canvas() const { return _ticks; }
    QLabel* sm_label() const { return _label; }

  private:
    AppContext& _app;
    QGroupBox* _section = nullptr;
    SMeterBar* _bar = nullptr;
    SMeterTicks* _ticks = nullptr;
    QLabel* _label = nullptr;

    int _s_meter_value_raw = 0;
    int _peak_raw = 0;
    double _peak_ts = 0.0;
};

}  // namespace tidewell
