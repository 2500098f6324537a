// The POSIX serial port: raw 8N1 termios without flow control, non-blocking, so that a
// write is bounded by its time-out and a read returns only what has already arrived.
// Every call except is_open() is serialised by the caller (the link's lock).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "cat/termios_port.h"
#include "radio/errors.h"

namespace tidewell {

namespace {

// One budget for all the waits of a write_and_drain() call; it does not start again after a
// partial write.
constexpr auto WRITE_TIMEOUT = std::chrono::milliseconds(250);

std::string system_error_text(int err) {
    return std::strerror(err);
}

// The B constants are codes that need not equal the rate they stand for, so the number cannot be
// handed to termios as it is.
speed_t baud_constant(int baud) {
    switch (baud) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            throw SerialError("Unsupported baud rate: " + std::to_string(baud));
    }
}

// Owns one descriptor from construction to close(). _fd is -1 when there is none, and the port
// operations fetch it through checked_fd(), which turns use after close() into a SerialError.
// _open mirrors that state in an atomic, so is_open() can be asked from another thread without the
// link's lock.
class TermiosPort : public SerialPort {
  public:
    TermiosPort(const std::string& name, int baud) {
        // Translated before the open, so an unsupported rate throws while there is no descriptor
        // to close.
        const speed_t speed = baud_constant(baud);
        // O_NONBLOCK keeps open() from waiting for a carrier and lets a full output queue show as
        // EAGAIN; O_NOCTTY keeps the port from becoming the controlling terminal.
        _fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (_fd < 0) fail_open(name, errno);
        // flock keeps out cooperating programs (and works for root); TIOCEXCL keeps out
        // the others. A port already in use reads "busy" either way.
        if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            fail_open(name, errno == EWOULDBLOCK ? EBUSY : errno);
        }
        termios tio{};
        if (::tcgetattr(_fd, &tio) != 0) fail_open(name, errno);
        ::cfmakeraw(&tio);
        // CSIZE masks all the character size bits, so it has to be cleared before CS8 is set. With
        // CRTSCTS off the driver leaves RTS to set_rts(), and CLOCAL makes it ignore the modem
        // status lines.
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
            ::tcsetattr(_fd, TCSANOW, &tio) != 0) {
            fail_open(name, errno);
        }
        ::ioctl(_fd, TIOCEXCL);  // best effort: not every driver has it
        _open.store(true);
    }

    ~TermiosPort() override { close(); }

    bool is_open() const override { return _open.load(); }

    void set_rts(bool asserted) override {
        // TIOCMBIS and TIOCMBIC touch only the bits passed in, so DTR and the other lines keep
        // their state.
        int bits = TIOCM_RTS;
        if (::ioctl(checked_fd(), asserted ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
            throw SerialError("Could not set RTS: " + system_error_text(errno));
        }
    }

    void discard_input() override { flush(TCIFLUSH); }
    void discard_output() override { flush(TCOFLUSH); }

    void write_and_drain(std::string_view bytes) override {
        const int fd = checked_fd();
        const auto deadline = std::chrono::steady_clock::now() + WRITE_TIMEOUT;
        // The driver may take only part of the bytes: if it accepts 6 of 10, the next round offers
        // the last 4. When it takes none, the loop waits for room until the deadline.
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) throw_write_error("write failed", errno);
            wait_writable(fd, deadline);
        }
        wait_output_empty(fd, deadline);
        while (::tcdrain(fd) != 0) {
            if (errno != EINTR) throw_write_error("drain failed", errno);
        }
    }

    std::string read_available() override {
        const int fd = checked_fd();
        // A zero time-out makes this a look at the line's state, not a wait. The result is used
        // only after the read, so bytes that came in before a hang-up are still delivered first.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) < 0) throw SerialError("read failed: " + system_error_text(errno));
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) != 0) {
            throw SerialError("read failed: " + system_error_text(errno));
        }
        std::string out(static_cast<std::size_t>(waiting > 0 ? waiting : 0), '\0');
        std::size_t got = 0;
        // The buffer has the size FIONREAD reported, but the reads may give less: with 12
        // announced and 5 read before nothing more comes, the loop stops and resize() cuts the
        // text to 5.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno != EAGAIN) {
                throw SerialError("read failed: " + system_error_text(errno));
            } else {
                break;
            }
        }
        out.resize(got);
        // In raw mode an empty read is normal, so a vanished device shows only as a
        // hang-up; report it rather than returning empty reads forever.
        if (out.empty() && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            throw SerialError("read failed: the device has hung up");
        }
        return out;
    }

    void close() noexcept override {
        // Makes a second call harmless, which the destructor relies on after an explicit close().
        if (_fd < 0) return;
        _open.store(false);
        ::ioctl(_fd, TIOCNXCL);  // the flag can outlive this descriptor on some ttys
        ::close(_fd);            // also releases the flock
        // The system may give the same number to the next file opened, so it must not be kept.
        _fd = -1;
    }

  private:
    // A constructor that throws never gets its destructor run, so the descriptor is closed here.
    // The error code comes in as an argument because ::close() may change errno before the message
    // is built.
    [[noreturn]] void fail_open(const std::string& name, int err) {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
        const std::string message = "could not open port " + name + ": " + system_error_text(err);
        if (err == EACCES) throw PortAccessDeniedError(message);
        throw SerialError(message);
    }

    [[noreturn]] static void throw_write_error(const char* what, int err) {
        const std::string message = std::string(what) + ": " + system_error_text(err);
        if (err == EACCES || err == EPERM) throw PermissionDeniedError(message);
        throw SerialError(message);
    }

    static int remaining_ms(std::chrono::steady_clock::time_point deadline) {
        using namespace std::chrono;
        // A negative time-out would make poll() wait without limit, so a passed deadline counts as
        // 0. Fractions are cut off: 0.6 ms left also gives 0.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    static void wait_writable(int fd, std::chrono::steady_clock::time_point deadline) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            // The time left is worked out anew on each try, so signals cannot stretch the wait
            // past the deadline.
            ready = ::poll(&p, 1, remaining_ms(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) throw_write_error("write failed", errno);
        if (ready == 0) throw SerialError("Write timeout");
        // poll() reports these conditions even though only POLLOUT was asked for, so a positive
        // result alone does not mean there is room.
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            throw SerialError("write failed: the device has hung up");
        }
    }

    // tcdrain has no time-out of its own: wait for the driver's queue to empty within
    // the write time-out first, so a stalled device cannot hold the link for ever.
    static void wait_output_empty(int fd, std::chrono::steady_clock::time_point deadline) {
        int queued = 0;
        while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
            // The empty poll() below is a 1 ms pause between two looks at the queue.
            if (remaining_ms(deadline) == 0) throw SerialError("Write timeout");
            ::poll(nullptr, 0, 1);
        }
    }

    void flush(int queue) {
        if (::tcflush(checked_fd(), queue) != 0) {
            throw SerialError("Could not discard buffer: " + system_error_text(errno));
        }
    }

    int checked_fd() const {
        if (_fd < 0) throw SerialError("Port is not open");
        return _fd;
    }

    int _fd = -1;
    std::atomic<bool> _open{false};
};

}  // namespace

// Gives back a port that is already open and configured, or throws; there is no half-opened state
// for the caller to handle.
std::unique_ptr<SerialPort> open_termios_port(const std::string& name, int baud) {
    return std::make_unique<TermiosPort>(name, baud);
}

std::unique_ptr<SerialPort> open_system_port(const std::string& name, int baud) {
    return open_termios_port(name, baud);
}

}  // namespace tidewell
