// A serial port wired straight to a SimRadio, for tests that need no pseudo-terminal.
// Replies become readable at their emission time on the given Clock: with a VirtualClock
// an on-time reply is there at once and a late one only once the clock has moved on.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "cat/serial_port.h"
#include "sim/sim_radio.h"

namespace tidewell {

class SimPort : public SerialPort {
  public:
    SimPort(std::shared_ptr<SimRadio> radio, std::shared_ptr<Clock> clock);

    bool is_open() const override { return _open.load(); }
    void set_rts(bool asserted) override;
    void discard_input() override;
    void discard_output() override;
    // Throws PermissionDeniedError when the radio refuses this write, SerialError once
    // the cable is pulled (also after it is plugged back: this port belongs to the old
    // device) or after close().
    void write_and_drain(std::string_view bytes) override;
    std::string read_available() override;
    void close() noexcept override;

  private:
    void _check_usable(const char* what) const;  // caller holds _mutex

    std::shared_ptr<SimRadio> _radio;
    std::shared_ptr<Clock> _clock;
    const std::uint64_t _generation;  // the radio's plug generation when opened
    std::atomic<bool> _open{true};
    std::mutex _mutex;
    std::multimap<double, std::string> _incoming;  // bytes by the clock time they arrive
};

// Opens SimPorts of any name on the one radio. A name in `absent_names`, or any name
// while the radio is unplugged, fails as a missing device does.
PortOpener sim_port_opener(std::shared_ptr<SimRadio> radio, std::shared_ptr<Clock> clock,
                           std::vector<std::string> absent_names = {});

}  // namespace tidewell
