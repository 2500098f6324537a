// Serves a SimRadio on a pseudo-terminal, so a real serial client (Tidewell's termios
// link, or a terminal program) can talk to it. A hang-up closes the pseudo-terminal as an
// unplugged USB adapter would vanish; a return opens a fresh one. What the radio does by
// itself (a band recall landing, auto-information lines) happens at its moment, with or
// without input from the client.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_radio.h"

namespace tidewell {

struct PtyOptions {
    // When set, kept as a symlink to the current slave, so a client can reopen the same
    // path after a hang-up and return. Removed while unplugged and at the end.
    std::string link_path;
    bool verbose = false;  // one stderr line per CAT command served
    bool quiet = false;    // no acknowledgement lines for control commands
    // Told every slave path opened after the first (on "return").
    std::function<void(const std::string& slave_path)> announce;
};

class PtyServer {
  public:
    PtyServer(std::shared_ptr<SimRadio> radio, PtyOptions options);
    ~PtyServer();

    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens a new raw pseudo-terminal and points the link at it; returns the slave path.
    // Throws std::runtime_error when the system refuses.
    std::string open();
    // Closes the pseudo-terminal: the client's reads and writes fail; pending replies are lost.
    void hang_up();
    bool is_up() const { return _master >= 0; }

    // Serves until stop_fd becomes readable (or reaches its end). Control lines are read
    // from control_fd until its end; -1 means none.
    void run(int control_fd, int stop_fd);

  private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void _serve_input();
    void _schedule(TimePoint now, std::vector<Emission> emissions);
    void _flush_due(TimePoint now);
    void _control_input(int fd, bool& open);
    void _control_line(const std::string& line);
    void _point_link();
    void _remove_link();
    int _poll_timeout_ms(TimePoint now) const;

    std::shared_ptr<SimRadio> _radio;
    PtyOptions _options;
    int _master = -1;
    int _slave = -1;  // held open so the line keeps its raw settings between clients
    std::string _slave_path;
    std::multimap<TimePoint, std::string> _scheduled;  // replies not yet due
    std::string _unsent;                               // due but not yet taken by the pty
    std::string _control_buffer;
};

}  // namespace tidewell
