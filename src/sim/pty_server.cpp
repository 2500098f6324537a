#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sim/rigsim_control.h"

namespace tidewell {

namespace {

constexpr std::size_t MAX_UNSENT = 64 * 1024;  // a client that never reads loses the rest

std::runtime_error system_failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Printable form of traffic for the verbose log.
std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// The radio is told the time as steady-clock seconds.
double seconds(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

std::chrono::steady_clock::duration span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

void say(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::fprintf(stderr, "tidewell-rigsim: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

PtyServer::PtyServer(std::shared_ptr<SimRadio> radio, PtyOptions options)
    : _radio(std::move(radio)), _options(std::move(options)) {}

PtyServer::~PtyServer() {
    hang_up();
}

std::string PtyServer::open() {
    hang_up();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw system_failure("posix_openpt");
    char name[256];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        const auto failure = system_failure("preparing the pseudo-terminal");
        ::close(master);
        throw failure;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const auto failure = system_failure(std::string("opening ") + name);
        ::close(master);
        throw failure;
    }
    // Raw line: no echo, no line editing, no CR/LF translation, every byte as it comes.
    termios settings{};
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, B38400);
        ::cfsetospeed(&settings, B38400);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    _master = master;
    _slave = slave;
    _slave_path = name;
    _point_link();
    return _slave_path;
}

void PtyServer::hang_up() {
    if (_master < 0) return;
    // The line dies before its name goes, so a client that finds the name gone also finds
    // its open port dead.
    ::close(_master);
    ::close(_slave);
    _master = -1;
    _slave = -1;
    _remove_link();
    _scheduled.clear();
    _unsent.clear();
}

void PtyServer::run(int control_fd, int stop_fd) {
    bool control_open = control_fd >= 0;
    for (;;) {
        _flush_due(std::chrono::steady_clock::now());

        std::vector<pollfd> fds;
        fds.push_back({stop_fd, POLLIN, 0});
        const std::size_t control_at = fds.size();
        if (control_open) fds.push_back({control_fd, POLLIN, 0});
        const std::size_t master_at = fds.size();
        if (_master >= 0) {
            fds.push_back(
                {_master, static_cast<short>(POLLIN | (_unsent.empty() ? 0 : POLLOUT)), 0});
        }
        const int ready =
            ::poll(fds.data(), fds.size(), _poll_timeout_ms(std::chrono::steady_clock::now()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw system_failure("poll");
        }
        if (fds[0].revents != 0) return;
        if (control_open && fds[control_at].revents != 0) _control_input(control_fd, control_open);
        // The control line may have hung up or replaced the pseudo-terminal meanwhile.
        if (master_at < fds.size() && _master == fds[master_at].fd &&
            (fds[master_at].revents & POLLIN)) {
            _serve_input();
        }
    }
}

void PtyServer::_serve_input() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(_master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // drained (EAGAIN), or nothing to read
        const auto now = std::chrono::steady_clock::now();
        std::vector<Exchange> served;
        auto emissions = _radio->handle(std::string_view(buf, static_cast<std::size_t>(n)),
                                        _options.verbose ? &served : nullptr, seconds(now));
        _schedule(now, std::move(emissions));
        for (const auto& exchange : served) {
            say(printable(exchange.command) + " -> " +
                (exchange.reply.empty() ? "(nothing)" : printable(exchange.reply)));
        }
    }
}

void PtyServer::_schedule(TimePoint now, std::vector<Emission> emissions) {
    for (auto& emission : emissions) {
        _scheduled.emplace(now + span(emission.delay), std::move(emission.bytes));
    }
}

void PtyServer::_flush_due(TimePoint now) {
    // What the radio sends by itself goes out at its moment, without any client input.
    _schedule(now, _radio->take_due(seconds(now)));
    const auto due_end = _scheduled.upper_bound(now);
    for (auto it = _scheduled.begin(); it != due_end; ++it) _unsent += it->second;
    _scheduled.erase(_scheduled.begin(), due_end);
    if (_master < 0) {
        _unsent.clear();
        return;
    }
    while (!_unsent.empty()) {
        const ssize_t n = ::write(_master, _unsent.data(), _unsent.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the pty is full; poll tells when it takes more
        _unsent.erase(0, static_cast<std::size_t>(n));
    }
    if (_unsent.size() > MAX_UNSENT) _unsent.clear();
}

void PtyServer::_control_input(int fd, bool& open) {
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // End of the control input: serve on without it.
        open = false;
        if (!_control_buffer.empty()) _control_line(_control_buffer);
        _control_buffer.clear();
        return;
    }
    _control_buffer.append(buf, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = _control_buffer.find('\n')) != std::string::npos) {
        std::string line = _control_buffer.substr(0, end);
        _control_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        _control_line(line);
    }
}

void PtyServer::_control_line(const std::string& line) {
    // Brings the radio's time up to now first, so what the line makes it do (a turn of the
    // dial reported by auto information) is timed from now.
    const auto now = std::chrono::steady_clock::now();
    _schedule(now, _radio->take_due(seconds(now)));
    const ControlResult result = apply_control_line(*_radio, line);
    try {
        if (result.action == ControlResult::Action::HangUp) hang_up();
        if (result.action == ControlResult::Action::Return && !is_up()) {
            const std::string path = open();
            if (_options.announce) _options.announce(path);
        }
    } catch (const std::exception& e) {
        say(std::string("could not plug back in: ") + e.what());
    }
    if (result.message.empty()) return;
    if (!result.ok || result.report || _options.verbose) say(result.message);
}

void PtyServer::_point_link() {
    if (_options.link_path.empty()) return;
    // A fresh link renamed over the old one, so a client never finds the path missing.
    const std::string fresh = _options.link_path + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(_slave_path.c_str(), fresh.c_str()) != 0 ||
        ::rename(fresh.c_str(), _options.link_path.c_str()) != 0) {
        throw system_failure("linking " + _options.link_path);
    }
}

void PtyServer::_remove_link() {
    if (_options.link_path.empty()) return;
    // Only our own link goes: an unplugged device leaves no node behind.
    char target[512];
    const ssize_t n = ::readlink(_options.link_path.c_str(), target, sizeof target - 1);
    if (n < 0) return;
    target[n] = '\0';
    if (_slave_path == target) ::unlink(_options.link_path.c_str());
}

int PtyServer::_poll_timeout_ms(TimePoint now) const {
    std::optional<TimePoint> next;
    if (!_scheduled.empty()) next = _scheduled.begin()->first;
    if (const auto radio_next = _radio->next_due()) {
        const TimePoint at = TimePoint(span(*radio_next));
        if (!next || at < *next) next = at;
    }
    if (!next) return -1;
    const auto wait = *next - now;
    if (wait <= TimePoint::duration::zero()) return 0;
    // Rounded up, so the reply is due when poll returns.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

}  // namespace tidewell
