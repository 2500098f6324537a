// The "Split" section: split on with a transmit offset, split off, swap receive and
// transmit while keeping split, re-apply the offset, and the receive clarifier ("XFC").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_context.h"
#include "app/panel.h"

class QPushButton;
class QSpinBox;

namespace tidewell {

// Receive and transmit frequencies, in that order.
using RxTx = std::pair<std::int64_t, std::int64_t>;

class SplitPanel : public Panel {
  public:
    // Lowest transmit frequency the offset may produce.
    static constexpr std::int64_t TX_FLOOR_HZ = 1'800'000;

    explicit SplitPanel(AppContext& app);

    // "On" green / "Off" plain while split is on, the reverse while off; follows the
    // split state the window shows.
    void _refresh_split_buttons(bool is_on);
    void _on_split_on();
    void _on_split_off();
    void _toggle_split();
    void _apply_tx_offset();
    void _toggle_xfc();

  private:
    void _build();
    // The offset as a whole number, or nothing when the field does not hold one.
    std::optional<std::int64_t> _read_offset() const;
    void _show_freqs(std::int64_t rx_hz, std::int64_t tx_hz);
    void _show_split(bool on);

    AppContext& _app;
    QPushButton* _split_on_btn = nullptr;
    QPushButton* _split_off_btn = nullptr;
    QSpinBox* _offset_spin = nullptr;
    // The bound values outlive the section; their listeners check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "+1000", "-250", "+0": an offset with its sign always written.
std::string signed_offset_text(std::int64_t offset_hz);
// Receive plus offset, never below the floor and never wrapping around.
std::int64_t split_tx_frequency(std::int64_t rx_hz, std::int64_t offset_hz);

}  // namespace tidewell
