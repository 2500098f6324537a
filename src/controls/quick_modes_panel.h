// The "Quick Buttons" section: DATA, RTTY, SSB and CW, each alternating between the upper
// and the lower side of its mode family on every press and applying it through Set Mode.
#pragma once

#include <array>
#include <string>

#include "app/app_context.h"
#include "app/panel.h"

class QPushButton;

namespace tidewell {


class QuickModesPanel : public Panel {
  public:
    // Set Mode of the target section applies the chosen mode.
    explicit QuickModesPanel(AppContext& app);

    // `name` is a button's text: "DATA", "RTTY", "SSB" or "CW"; anything else is ignored.
    void _quick_mode(const std::string& name);

    // Every band allows every mode, so the buttons are always available.
    void _update_mode_controls(const std::string& band);

    const std::array<QPushButton*, 4>& _quick_btns() const { return _buttons; }

    // Next press gives the upper side; true at start-up.
    bool _data_quick_upper = true;
    bool _rtty_quick_upper = true;
    bool _ssb_quick_upper = true;
    bool _cw_quick_upper = true;

  private:
    AppContext& _app;
    std::array<QPushButton*, 4> _buttons{};
};

}  // namespace tidewell
