// The receiver-function rows of the "Frequency / Mode / Band" section: noise blanker,
// noise reduction and contour as on/off buttons, and the front end (IPO, AMP 1, AMP 2).
// Green is on, red is off; each snapshot sets the buttons' flags, and a button repaints
// only when the radio's state changes.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/bound.h"

class QPushButton;
class QWidget;

namespace tidewell {

class ReceiverFunctions {
  public:
    enum class Function { Nb = 0, Dnr, Contour };

    // Builds the two rows as children of `parent`; the owner places them.
    ReceiverFunctions(AppContext& app, QWidget* parent);

    QWidget* function_row() const { return _function_row; }
    QWidget* preamp_row() const { return _preamp_row; }

    // "{label}  ON" in green or "{label}  OFF" in red; an unknown label does nothing.
    // Follows each function's flag.
    void _refresh_dsp_button(const std::string& label, bool on);
    // The button of `mode` (0 IPO, 1 AMP 1, 2 AMP 2) green, the others red. Follows the
    // front-end mode the window shows.
    void _refresh_preamp_buttons(int mode);

    void _toggle_nb();
    void _toggle_dnr();
    void _toggle_contour_apf();
    void _set_preamp(int mode);

    QPushButton* function_button(Function f) const { return _functions.at(int(f)).button; }
    QPushButton* preamp_button(int mode) const { return _preamp_btns.at(mode); }

  private:
    struct Toggle {
        const char* label;  // in the button and the log
        Bound<bool>* flag;
        void (YaesuCAT::*send)(bool);
        std::optional<bool> RecordPatch::*recorded;  // the state record's field
        bool Snapshot::*reading;                     // what the radio reads
        QPushButton* button = nullptr;
        // What the latest click asked for while presses are still on their way, so a
        // second click before the first is done asks for the opposite of the first.
        std::optional<bool> asked = std::nullopt;
        int in_flight = 0;
    };
    void _toggle(Toggle& toggle);
    void _show_snapshot(const Snapshot& snap);

    AppContext& _app;
    std::array<Toggle, 3> _functions;
    std::array<QPushButton*, 3> _preamp_btns{};
    QWidget* _function_row = nullptr;
    QWidget* _preamp_row = nullptr;
    // The bound values outlive these rows; their listeners check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tidewell
