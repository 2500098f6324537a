// A serial port wired straight to a SimRadio, for tests that need no pseudo-terminal.
// Replies become readable at their emission time on the given Clock: with a VirtualClock
// an on-time reply is there at once and a late one only once the clock has moved on. The
// rest of a split reply also waits for a read after the one that took its first half, so
// the split does not depend on how promptly a thread of a busy machine gets to read. What
// the radio sends by itself (auto information) is collected from it on every read, at
// the moment it went out on the clock.
#pragma once

#include <atomic>
#include <cstdint>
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
    // Bytes on their way in. Pieces that follow another piece of the same reply wait
    // for the take (read or discard) after the one that took that piece.
    struct Piece {
        double due;        // clock time they arrive
        std::uint64_t id;  // names the piece for the one it releases
        std::string bytes;
        std::uint64_t ready_from;  // first take that may deliver them (NEVER: not yet)
        std::uint64_t follower;    // id of the piece waiting for this one, 0 for none
    };
    static constexpr std::uint64_t NEVER = ~std::uint64_t{0};

    // Caller holds _mutex.
    void _check_usable(const char* what) const;
    void _queue(Piece piece);
    std::string _take();

    std::shared_ptr<SimRadio> _radio;
    std::shared_ptr<Clock> _clock;
    const std::uint64_t _generation;  // the radio's plug generation when opened
    std::atomic<bool> _open{true};
    std::mutex _mutex;
    std::vector<Piece> _incoming;  // by due time, then by id
    std::uint64_t _next_id = 1;
    std::uint64_t _takes = 0;
};

// Opens SimPorts of any name on the one radio. A name in `absent_names`, or any name
// while the radio is unplugged, fails as a missing device does.
PortOpener sim_port_opener(std::shared_ptr<SimRadio> radio, std::shared_ptr<Clock> clock,
                           std::vector<std::string> absent_names = {});

}  // namespace tidewell
