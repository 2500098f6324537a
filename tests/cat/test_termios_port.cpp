// The termios port against a real pseudo-terminal: the test plays the radio on the
// master side, the port opens the slave by name as it would open a USB serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "cat/termios_port.h"
#include "cat/yaesu_cat.h"
#include "radio/errors.h"

namespace tidewell::testing {
namespace {

class PtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0) << std::strerror(errno);
        slave_name = name;
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }

    void radio_sends(const std::string& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // Everything the port sent, as far as it reached the master within `timeout`.
    std::string radio_receives(std::size_t expected, int timeout_ms = 2000) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got.size() < expected && std::chrono::steady_clock::now() < until) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, std::size_t(n));
        }
        return got;
    }

    // Reads through the port until `expected` bytes have come, or two seconds pass.
    static std::string port_reads(SerialPort& port, std::size_t expected) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < expected && std::chrono::steady_clock::now() < until) {
            got += port.read_available();
            if (got.size() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

    // Waits until the tty has input for its slave side (seen through the spare slave fd).
    void wait_for_input() {
        pollfd p{slave, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
    }

    bool master_has_data() {
        pollfd p{master, POLLIN, 0};
        return ::poll(&p, 1, 50) == 1;
    }

    int master = -1;
    int slave = -1;  // kept open so the tty lives independently of the port
    std::string slave_name;
};

std::string all_byte_values() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[std::size_t(i)] = static_cast<char>(i);
    return bytes;
}

TEST_F(PtyTest, RawModeCarriesEveryByteUnchangedBothWaysWithoutEcho) {
    auto port = open_termios_port(slave_name, 38400);
    ASSERT_TRUE(port->is_open());
    const std::string bytes = all_byte_values();

    port->write_and_drain(bytes);
    EXPECT_EQ(radio_receives(bytes.size()), bytes);

    radio_sends(bytes);
    EXPECT_EQ(port_reads(*port, bytes.size()), bytes);
    EXPECT_FALSE(master_has_data()) << "the port echoed what it received";
}

TEST_F(PtyTest, ReadAvailableReturnsOnlyWhatHasArrivedWithoutWaiting) {
    auto port = open_termios_port(slave_name, 38400);
    EXPECT_EQ(port->read_available(), "");

    radio_sends("FA014230000;");
    EXPECT_EQ(port_reads(*port, 12), "FA014230000;");
    EXPECT_EQ(port->read_available(), "");

    radio_sends("FB007");
    EXPECT_EQ(port_reads(*port, 5), "FB007");
}

TEST_F(PtyTest, DiscardInputDropsWhatWaits) {
    auto port = open_termios_port(slave_name, 38400);
    radio_sends("stale;");
    wait_for_input();
    port->discard_input();
    port->discard_output();
    EXPECT_EQ(port->read_available(), "");
}

TEST_F(PtyTest, EveryRadioBaudRateOpensAndAnOddOneIsRefused) {
    for (int baud : {4800, 9600, 19200, 38400, 57600, 115200}) {
        auto port = open_termios_port(slave_name, baud);
        EXPECT_TRUE(port->is_open()) << baud;
    }
    try {
        open_termios_port(slave_name, 12345);
        ADD_FAILURE() << "opened at 12345 baud";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "Unsupported baud rate: 12345");
    }
}

TEST_F(PtyTest, APortInUseReadsBusyUntilItIsClosed) {
    auto first = open_termios_port(slave_name, 38400);
    try {
        open_termios_port(slave_name, 38400);
        ADD_FAILURE() << "opened a port that is in use";
    } catch (const SerialError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "could not open port " + slave_name + ": " + std::strerror(EBUSY));
    }
    first->close();
    EXPECT_NO_THROW(open_termios_port(slave_name, 38400));
}

TEST_F(PtyTest, CloseIsIdempotentAndLaterCallsFail) {
    auto port = open_termios_port(slave_name, 38400);
    port->close();
    port->close();
    EXPECT_FALSE(port->is_open());
    EXPECT_THROW(port->write_and_drain("FA;"), SerialError);
    EXPECT_THROW(port->read_available(), SerialError);
}

TEST_F(PtyTest, RtsOnAPseudoTerminalFailsAsASerialError) {
    auto port = open_termios_port(slave_name, 38400);
    EXPECT_THROW(port->set_rts(true), SerialError);
    EXPECT_TRUE(port->is_open());
}

TEST_F(PtyTest, HangUpIsAnErrorNotAnEndlessStreamOfEmptyReads) {
    auto port = open_termios_port(slave_name, 38400);
    ::close(master);  // the radio's USB side vanishes
    master = -1;
    for (int i = 0; i < 3; ++i) EXPECT_THROW(port->read_available(), SerialError);
    try {
        port->write_and_drain("FA;");
        ADD_FAILURE() << "wrote to a hung-up port";
    } catch (const PermissionDeniedError&) {
        ADD_FAILURE() << "a hang-up must not look like the retryable permission error";
    } catch (const SerialError&) {
    }
    EXPECT_TRUE(port->is_open());  // closing is the owner's decision
}

TEST_F(PtyTest, StalledReaderGivesAWriteTimeout) {
    auto port = open_termios_port(slave_name, 38400);
    const std::string flood(1 << 20, 'x');  // far more than the tty buffers hold
    const auto start = std::chrono::steady_clock::now();
    try {
        port->write_and_drain(flood);
        ADD_FAILURE() << "a megabyte went into a pty nobody reads";
    } catch (const SerialError& e) {
        EXPECT_STREQ(e.what(), "Write timeout");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(TermiosPortOpen, FailuresCarryTheSystemWording) {
    try {
        open_termios_port("/dev/tidewell-no-such-port", 38400);
        ADD_FAILURE() << "opened a port that does not exist";
    } catch (const SerialError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("could not open port "
                                                     "/dev/tidewell-no-such-port: ") +
                                             std::strerror(ENOENT));
        EXPECT_EQ(dynamic_cast<const PortAccessDeniedError*>(&e), nullptr);
    }
    try {
        open_termios_port("/dev/null", 38400);
        ADD_FAILURE() << "opened something that is not a terminal";
    } catch (const SerialError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("could not open port /dev/null: ") + std::strerror(ENOTTY));
        EXPECT_EQ(dynamic_cast<const PortAccessDeniedError*>(&e), nullptr);
    }
}

// A terminal this user may not open (the usual first failure with a USB serial adapter
// before joining its group) is told apart from every other failure to open. Root may open
// anything, so the attempt runs in a child that has given root up.
TEST_F(PtyTest, APortThisUserMayNotOpenReadsAccessDenied) {
    ASSERT_EQ(::chmod(slave_name.c_str(), 0600), 0) << std::strerror(errno);
    enum Outcome { Denied = 10, OtherError, Opened, NoUnprivilegedUser };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(NoUnprivilegedUser);
        int outcome = Opened;
        try {
            open_termios_port(slave_name, 38400);
        } catch (const PortAccessDeniedError& e) {
            outcome = std::string(e.what()) == "could not open port " + slave_name + ": " +
                                                   std::strerror(EACCES)
                          ? Denied
                          : OtherError;
        } catch (const SerialError&) {
            outcome = OtherError;
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NoUnprivilegedUser) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(WEXITSTATUS(status), Denied);
}

// The whole link over a real terminal: connect (RTS refused by the pty and ignored), one
// exchange with the test answering as the radio, and a hang-up that leaves it connected.
TEST_F(PtyTest, LinkExchangesOverAPseudoTerminal) {
    YaesuCAT cat;
    cat.connect(slave_name, 38400);
    ASSERT_TRUE(cat.is_connected());

    std::thread radio([&] {
        if (radio_receives(3) == "ID;") radio_sends("ID0761;\r\n");
    });
    // A generous delay: the answering thread shares two busy cores.
    EXPECT_EQ(cat.query("ID", true, 0.5), "ID0761;");
    radio.join();

    ::close(master);
    master = -1;
    EXPECT_THROW(cat.query("FA"), SerialError);
    EXPECT_TRUE(cat.is_connected());
    cat.disconnect();
    EXPECT_FALSE(cat.is_connected());
}

}  // namespace
}  // namespace tidewell::testing
