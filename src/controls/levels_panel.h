// The "Levels" section: five sliders (volume, squelch, RF power, mic gain, RF gain) that
// send their level to the radio once the operator's hand has rested for a moment, and that
// snapshots move to the radio's own levels unless the operator is holding them. Each
// slider keeps its own drag lock and echo guard.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/bound.h"
#include "app/panel.h"

class QEvent;
class QLabel;
class QSlider;

namespace tidewell {

class LevelsPanel : public QObject, public Panel {
  public:
    // How long a slider must rest before its value goes to the radio.
    static constexpr int SEND_DELAY_MS = 120;

    explicit LevelsPanel(AppContext& app);
    ~LevelsPanel() override;

    // Change handlers: the position argument is ignored, the bound value is read instead.
    void _on_volume_slider(int value);
    void _on_sql_slider(int value);
    void _on_power_slider(int value);
    void _on_mic_slider(int value);
    void _on_rf_gain_slider(int value);

    // Fired by each slider's pending-send timer.
    void _send_volume_from_slider();
    void _send_sql_from_slider();
    void _send_power_from_slider();
    void _send_mic_from_slider();
    void _send_rf_gain_from_slider();

    // Drag locks: set while the primary mouse button is held on the slider (squelch has
    // none; it follows every snapshot).
    void _lock_volume_input();
    void _unlock_volume_input();
    void _lock_power_input();
    void _unlock_power_input();
    void _lock_mic_gain_input();
    void _unlock_mic_gain_input();
    void _lock_rf_gain_input();
    void _unlock_rf_gain_input();

    // Shown on a level the radio refuses in its present mode.
    static constexpr const char* NOT_AVAILABLE_TOOLTIP =
        "Not available in the radio's present mode: the radio refuses this level "
        "(the mic gain in CW and RTTY).";

    // Moves the sliders and read-outs to a snapshot's levels and greys refused ones.
    void _record_snapshot(const Snapshot& snap);

    enum class Level { Volume = 0, Sql, Power, Mic, RfGain };  // the rows, top to bottom
    // Whether the operator's hand holds the slider, so snapshots leave it alone.
    bool held(Level level) const;

    // Volume percent to the radio's AF gain 0..255, halves to the even neighbour.
    static int _percent_to_ag_raw(long long pct);

    // Pending-send timers (0: none).
    AfterId _volume_send_after_id = 0;
    AfterId _sql_send_after_id = 0;
    AfterId _power_send_after_id = 0;
    AfterId _mic_send_after_id = 0;
    AfterId _rf_gain_send_after_id = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Row {
        const char* name;  // object names "{name}Slider" and "{name}Readout"
        const char* label;
        int min;
        int max;
        Bound<long long>* value;
        Bound<std::string>* live;
        bool percent;   // read-out "{n}%" rather than the bare number
        bool lockable;  // held under the hand (squelch is not)
        AfterId* send_after_id;
        long long send_min;  // what the sender lets through
        long long send_max;
        bool af_gain;  // volume: percent converted to the radio's AF gain
        void (YaesuCAT::*send)(std::int64_t);
        std::optional<std::int64_t> RecordPatch::*recorded;  // the record's field (raw)
        bool RefusedLevels::*refused;  // the snapshot's mark for this level
        long long (*reading)(const Snapshot&);  // the snapshot's level in slider units
        QSlider* slider = nullptr;
        bool updating = false;  // echo guard: up while a snapshot writes `value`
        bool locked = false;    // drag lock: the operator's hand is on the slider
        QLabel* live_label = nullptr;
    };

    Row& row(Level level) { return _rows[static_cast<std::size_t>(level)]; }
    void _build();
    void _on_slider(Row& r);
    void _show_level(Row& r, long long level);
    static std::string _readout_text(const Row& r, long long level);
    void _send_from_slider(Row& r);
    Row* _row_of(QObject* slider);

    AppContext& _app;
    std::array<Row, 5> _rows;
};

}  // namespace tidewell
