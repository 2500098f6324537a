// Watches the window's two pollers from outside. Both pause through the clock the window
// is given: the main poller for its poll pause after every snapshot it read, the S-meter
// poller for its own pause after every reading. A clock that notes those pauses, and
// which thread took them, counts the polls and sees two pollers of a kind alive at once,
// with no hook inside the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cat/clock.h"

namespace tidewell::soak {

class PollerWatch : public Clock {
  public:
    PollerWatch(std::shared_ptr<Clock> inner, double main_pause_s, double sm_pause_s);

    double now() const override { return _inner->now(); }
    void sleep(double seconds) override { _inner->sleep(seconds); }
    bool sleep_while(double seconds, const std::atomic<bool>& keep_running) override;

    // Snapshots the main poller read (each is followed by its pause).
    std::uint64_t polls() const { return _polls.load(); }
    std::uint64_t sm_reads() const { return _sm_reads.load(); }
    // Clock time of the latest main-poller pause, or a negative value before the first.
    double last_poll_at() const { return _last_poll_at.load(); }
    // How often a poller began while another of its kind was still alive.
    std::uint64_t overlaps() const { return _overlaps.load(); }
    std::string first_overlap() const;

  private:
    enum Role { MAIN = 0, SM = 1 };
    // The life of one poller thread as seen through its pauses.
    struct Span {
        std::uint64_t thread = 0;  // the thread's serial number
        double first = 0;
        double last = 0;
        bool pausing = false;
        bool flagged = false;  // already counted as overlapping
    };

    void _note(Role role, bool entering);

    std::shared_ptr<Clock> _inner;
    double _main_pause;
    double _sm_pause;
    double _origin;  // clock time at construction, for readable notes
    std::atomic<std::uint64_t> _polls{0};
    std::atomic<std::uint64_t> _sm_reads{0};
    std::atomic<double> _last_poll_at{-1.0};
    std::atomic<std::uint64_t> _overlaps{0};

    mutable std::mutex _mutex;
    std::vector<Span> _spans[2];
    std::string _first_overlap;
};

}  // namespace tidewell::soak
