#include "controls/readout_tuner.h"

#include "radio/radio_tables.h"

namespace tidewell {

ReadoutTuner::ReadoutTuner(AppContext& app, Bound<std::string>& shown, Which which)
    : _app(app),
      _shown(shown),
      _which(which),
      _sender(
          [&app](std::function<void()> unit, std::function<void()> done) {
              app._submit_operator_unit([unit = std::move(unit)](YaesuCAT&) { unit(); },
                                        std::move(done));
          },
          // On the station's thread, inside the unit: the station's own link.
          [this, &app](std::int64_t hz, const std::string& vfo, std::uint64_t job) {
              RecordPatch patch;
              if (vfo == "B") {
                  app.cat().set_vfo_b(hz);
                  patch.hz_b = hz;
              } else {
                  app.cat().set_vfo_a(hz);
                  patch.hz_a = hz;
              }
              const std::uint64_t sequence = app._lay_write(patch);
              app.post([this, job, sequence] { _written(job, sequence); });
          },
          [this, &app](const std::string& error, std::uint64_t job) {
              app.post([this, job, error] { _failed(job, error); });
          }) {}

ReadoutTuner::~ReadoutTuner() {
    _sender.stop();
    _sender.join();
}

std::string ReadoutTuner::_vfo() const {
    const bool b_active = _app.vars().active_vfo_var.get() == "B";
    const bool b = (_which == Which::Selected) == b_active;
    return b ? "B" : "A";
}

void ReadoutTuner::tune(std::int64_t hz, bool from_wheel) {
    if (from_wheel) {
        if (!_app.cat().is_connected()) return;
    } else if (!_app._require_connection()) {
        return;
    }
    // Left alone while a VFO switch is under way: which VFO is which is about to change.
    if (_app.vars()._vfo_switching) return;
    _held_hz = hz;
    _release_at.reset();
    _shown.set(hz_to_mhz_string(hz));
    _awaited_job = _sender.submit(hz, _vfo());
    if (_awaited_job == 0) _release(nullptr);  // shutting down: nothing will be sent
}

void ReadoutTuner::refuse(const std::string& message) { _app._log(message); }

void ReadoutTuner::show_radio(std::int64_t hz, bool switched) {
    _radio_hz = hz;
    if (switched && _held_hz) {
        // A value still waiting was for the other VFO's readout.
        _sender.discard_pending();
        _held_hz.reset();
        _release_at.reset();
    }
    if (!_held_hz) _shown.set(hz_to_mhz_string(hz));
}

void ReadoutTuner::follow_record(const RadioRecord& record) {
    if (!_held_hz) return;
    if (record.link != LinkState::Up) {
        _release(nullptr);
        return;
    }
    if (_release_at && record.sequence >= *_release_at) _release(&record);
}

void ReadoutTuner::_written(std::uint64_t job, std::uint64_t record_sequence) {
    // An earlier value's write: the latest is still on its way.
    if (job != _awaited_job || !_held_hz) return;
    _release_at = record_sequence;
    // The record that shows it may have come in already.
    const RadioRecord& latest = _app.record_feed().latest();
    if (latest.sequence >= record_sequence) _release(&latest);
}

void ReadoutTuner::_failed(std::uint64_t job, const std::string& error) {
    _app._log("Tune error: " + error);
    if (job == _awaited_job) _release(nullptr);
}

void ReadoutTuner::_release(const RadioRecord* record) {
    _held_hz.reset();
    _release_at.reset();
    // A record from the write on shows the value written (laid over what the radio last
    // told) or what the radio read since: the window shows it at the next reading anyway,
    // and showing it now spares a jump back to the frequency from before the write.
    if (record && record->has_reading) {
        const bool selected = _which == Which::Selected;
        const Vfo vfo = (record->active_vfo == Vfo::A) == selected ? Vfo::A : Vfo::B;
        _radio_hz = record->hz(vfo);
    }
    if (_radio_hz) _shown.set(hz_to_mhz_string(*_radio_hz));
}

}  // namespace tidewell
