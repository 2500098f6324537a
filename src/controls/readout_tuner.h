// Sends what a VFO's frequency readout asks for to that VFO, as the operator's radio work.
// A burst of wheel notches sends the latest value only: at most one write waits and one is
// under way. Until the radio has taken the latest value the readout shows it, whatever
// the polls read meanwhile; from then the station's record shows it until the radio is
// read again, so the readout never jumps back to a frequency the radio has already left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/bound.h"
#include "controls/nudge_sender.h"

namespace tidewell {

class ReadoutTuner {
  public:
    enum class Which { Selected, Unselected };

    // `shown`: the text the readout shows, set here from the radio's values and the
    // values being sent.
    ReadoutTuner(AppContext& app, Bound<std::string>& shown, Which which);
    ~ReadoutTuner();  // stops and joins the sender
    ReadoutTuner(const ReadoutTuner&) = delete;
    ReadoutTuner& operator=(const ReadoutTuner&) = delete;

    // What the readout asks for (UI thread). A wheel turn without a link is let go
    // quietly; a key press without one gets the usual "Not connected" warning.
    void tune(std::int64_t hz, bool from_wheel);
    // A dialled or typed value the readout refused.
    void refuse(const std::string& message);

    // The radio's frequency for this readout, from each VFO view. `switched`: the
    // selected VFO changed, so a value held for the old one no longer applies.
    void show_radio(std::int64_t hz, bool switched);
    // Each record the window took in: lets go of the held value once the record shows
    // the radio took it, or at once when the link is gone.
    void follow_record(const RadioRecord& record);

    // A value is being sent or waits to be.
    bool holding() const { return _held_hz.has_value(); }
    NudgeSender& sender() { return _sender; }

    void stop() { _sender.stop(); }
    void join() { _sender.join(); }

  private:
    // The radio's VFO this readout stands for, "A" or "B", as the window knows it now.
    std::string _vfo() const;
    void _written(std::uint64_t job, std::uint64_t record_sequence);
    void _failed(std::uint64_t job, const std::string& error);
    // Shows the radio's value again: `record`'s when given, else the last one shown.
    void _release(const RadioRecord* record);

    AppContext& _app;
    Bound<std::string>& _shown;
    Which _which;
    std::optional<std::int64_t> _radio_hz;
    std::optional<std::int64_t> _held_hz;
    // The number of the latest value submitted, and the record that first showed it
    // written (once its write is done).
    std::uint64_t _awaited_job = 0;
    std::optional<std::uint64_t> _release_at;
    NudgeSender _sender;
};

}  // namespace tidewell
