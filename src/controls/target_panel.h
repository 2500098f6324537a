// The "Frequency / Mode / Band" section: the target fields the operator prepares for the
// VFO in use, the four Set buttons, the one-choice band change and the step nudge. The
// fields follow the radio through snapshots except while the operator is editing them
// (the target lock). The receiver-function rows sit in this section too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/panel.h"
#include "app/target_actions.h"
#include "cat/yaesu_cat.h"
#include "controls/nudge_sender.h"
#include "controls/receiver_functions.h"

class QComboBox;
class QEvent;
class QLineEdit;
class QPushButton;

namespace tidewell {

class TargetPanel : public Panel, public TargetActions {
  public:
    // Pauses between the commands of a band change (seconds).
    static constexpr double BAND_SETTLE_S = 0.15;
    static constexpr double FREQ_SETTLE_S = 0.04;

    explicit TargetPanel(AppContext& app);
    ~TargetPanel() override;

    // Focus entering a target input: snapshots stop overwriting the fields.
    void _lock_target_inputs(QEvent* event = nullptr);
    // The operator picked a band: its defaults go into the fields and, when connected,
    // to the radio.
    void _on_target_band_selected(QEvent* event = nullptr);
    void _set_target_freq();
    // What "Set Freq" does once the field has become hertz, for other ways of choosing a
    // frequency (a click on the band activity picture): the same write, message and lock.
    void _set_target_freq_hz(std::int64_t hz);
    // `then` runs on the UI thread once the outcome is shown (or at once without a link).
    void _set_target_mode(std::function<void()> then = {});
    void _set_target_band();
    void _set_target_all_now(std::function<void()> then = {});

    // What other sections ask of this one.
    void set_all(std::function<void()> then = {}) override { _set_target_all_now(std::move(then)); }
    void set_freq(std::int64_t hz) override { _set_target_freq_hz(hz); }
    void set_mode(std::function<void()> then = {}) override { _set_target_mode(std::move(then)); }
    // +1 up, -1 down, by the chosen step; the radio write happens in the background.
    void _nudge_frequency(int direction);

    // Display steps.
    void _update_mode_controls(const std::string& band);

    void stop_workers() override;
    void join_workers() override;

    QComboBox* band_combo() const { return _band_combo; }
    QComboBox* mode_combo() const { return _mode_combo; }
    QComboBox* filter_combo() const { return _filter_combo; }
    QComboBox* step_combo() const { return _step_combo; }
    QLineEdit* freq_entry() const { return _freq_entry; }
    QPushButton* up_button() const { return _up_btn; }
    QPushButton* down_button() const { return _down_btn; }
    // "Set Freq", "Set Mode", "Set Band", "Set All" by index 0 to 3.
    QPushButton* set_button(int index) const;
    ReceiverFunctions& receiver_functions() { return *_functions; }
    NudgeSender& nudge_sender() { return _nudges; }

  private:
    void _follow_radio(const VfoView& view);
    void _log_slow_recall(const YaesuCAT::BandRecall& recall, const std::string& vfo,
                          const std::string& mhz);
    void _build();
    void _act_and_release(ActionWork work, std::string success, std::function<void()> then = {});
    void _show_holding_target(const ActionOutcome& outcome);
    void _show_releasing_target(const ActionOutcome& outcome);

    AppContext& _app;
    NudgeSender _nudges;
    std::unique_ptr<ReceiverFunctions> _functions;
    QComboBox* _band_combo = nullptr;
    QComboBox* _mode_combo = nullptr;
    QComboBox* _filter_combo = nullptr;
    QComboBox* _step_combo = nullptr;
    QLineEdit* _freq_entry = nullptr;
    QPushButton* _up_btn = nullptr;
    QPushButton* _down_btn = nullptr;
    QPushButton* _set_btns[4] = {};
};

// The nudged frequency: `start_hz` moved by `step_hz` times `direction`, never below 0
// and never wrapping around.
std::int64_t nudged_hz(std::int64_t start_hz, std::int64_t step_hz, int direction);

}  // namespace tidewell
