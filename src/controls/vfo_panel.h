// The "VFO Control" section: make VFO A or B the active one, swap them, copy A to B.
// Each action talks to the radio at once and then refreshes the window.
#pragma once

#include <array>
#include <string>

#include "app/app_context.h"
#include "app/panel.h"

class QPushButton;

namespace tidewell {

class VfoPanel : public Panel {
  public:
    // Pauses that give the radio time to settle after each command (seconds).
    static constexpr double SELECT_SETTLE_S = 0.1;
    static constexpr double SWAP_SETTLE_S = 0.15;
    static constexpr double COPY_SETTLE_S = 0.12;

    explicit VfoPanel(AppContext& app);

    // `which` is "A" or "B" in either case.
    void _select_vfo(const std::string& which);
    void _swap_vfos();
    void _copy_a_to_b();

    // Select A, Select B, Swap, Copy, in their order in the row.
    QPushButton* button(int column) const { return _buttons.at(column); }

  private:
    // Logs "{prefix}: {error}" and shows the "Radio error" dialog.
    void _report(const std::string& prefix, const std::string& error);
    // The outcome of a swap or copy: the line (or the error) and the refresh.
    void _finish(const ActionOutcome& outcome, const std::string& done, const std::string& failed);

    AppContext& _app;
    std::array<QPushButton*, 4> _buttons{};
};

}  // namespace tidewell
