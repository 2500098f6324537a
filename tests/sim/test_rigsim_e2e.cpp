// End to end: the real tidewell-rigsim process on a pseudo-terminal, the real termios link,
// in real time. Control lines go in on the tool's stdin, as an operator or script would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cat/yaesu_cat.h"
#include "radio/errors.h"

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;

// The tool as a child process with its stdin and stdout on pipes.
class Rigsim {
  public:
    explicit Rigsim(std::vector<std::string> args) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            static std::string path = RIGSIM_PATH;
            argv.push_back(path.data());
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        _stdin = in[1];
        _stdout = out[0];
    }

    ~Rigsim() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        close_stdin();
        if (_stdout >= 0) ::close(_stdout);
    }

    // The next line on the tool's stdout, or "" when none comes within the time.
    std::string line(std::chrono::milliseconds within = 5000ms) {
        const auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            const auto end = _buffer.find('\n');
            if (end != std::string::npos) {
                std::string text = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left <= 0ms) return "";
            pollfd p{_stdout, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(_stdout, buf, sizeof buf);
            if (n <= 0) {
                _eof = true;
                return "";
            }
            _buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    void control(const std::string& text) {
        const std::string bytes = text + "\n";
        ASSERT_EQ(::write(_stdin, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void close_stdin() {
        if (_stdin >= 0) ::close(_stdin);
        _stdin = -1;
    }

    // Everything the tool still writes to stdout until it closes it.
    std::string rest() {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!_eof && std::chrono::steady_clock::now() < until) {
            pollfd p{_stdout, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(_stdout, buf, sizeof buf);
            if (n <= 0) _eof = true;
            if (n > 0) _buffer.append(buf, static_cast<std::size_t>(n));
        }
        std::string text;
        text.swap(_buffer);
        return text;
    }

    // Sends the signal and returns the exit status, or -1 when the tool did not end in time
    // or did not exit normally.
    int stop(int signal = SIGTERM) {
        ::kill(_pid, signal);
        return wait_exit();
    }

    int wait_exit() {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

  private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::string _buffer;
    bool _eof = false;
};

// Control lines take effect asynchronously, and on a loaded machine a reply can miss the
// link's 60 ms read: wait until the condition holds. A failed read counts as not yet.
bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
        try {
            if (condition()) return true;
        } catch (const Error&) {
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The pseudo-terminal opened the plain way, as a terminal program would: every byte the
// radio sends is seen, unsolicited ones included.
class RawLine {
  public:
    explicit RawLine(const std::string& path)
        : _fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~RawLine() {
        if (_fd >= 0) ::close(_fd);
    }
    bool is_open() const { return _fd >= 0; }

    void send(const std::string& bytes) {
        ASSERT_EQ(::write(_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything received until `done` holds for it, or the time is up.
    std::string receive_until(const std::function<bool(const std::string&)>& done,
                              std::chrono::milliseconds within = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + within;
        std::string got;
        while (!done(got) && std::chrono::steady_clock::now() < until) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(_fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

  private:
    int _fd;
};

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

TEST(RigsimEndToEnd, ServesTheLinkOverAPseudoTerminal) {
    Rigsim sim({"--quiet"});
    const std::string path = sim.line();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;

    YaesuCAT cat;  // termios port, steady clock
    cat.connect(path, 38400);
    EXPECT_TRUE(eventually([&] { return cat.get_id() == "0761"; }));
    EXPECT_TRUE(eventually([&] { return cat.get_vfo_a() == 7'200'000; }));
    EXPECT_TRUE(eventually([&] { return cat.get_vfo_b() == 14'230'000; }));
    EXPECT_TRUE(eventually([&] { return cat.get_mode("A") == "LSB"; }));
    cat.set_vfo_a(7'150'000);
    EXPECT_TRUE(eventually([&] { return cat.get_s_meter() >= 124; }));
    EXPECT_TRUE(eventually([&] { return cat.get_busy(); }));
    EXPECT_TRUE(eventually([&] {
        const Snapshot snap = cat.status_snapshot();
        return snap.vfo_a == 7'150'000 && snap.radio_id == "0761";
    }));

    sim.control("silent on");
    EXPECT_TRUE(eventually([&] { return cat.get_id().empty(); }));
    sim.control("silent off");
    EXPECT_TRUE(eventually([&] { return cat.get_id() == "0761"; }));

    sim.control("stray on");
    sim.control("mox on");
    EXPECT_TRUE(eventually([&] { return cat.get_tx(); }));  // stray bytes cleaned by the link

    cat.disconnect();
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(RigsimEndToEnd, HangUpAndReturnKeepTheLinkPath) {
    char dir_template[] = "/tmp/rigsim-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string link = std::string(dir_template) + "/ftdx10";

    Rigsim sim({"--quiet", "--link", link});
    const std::string first = sim.line();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(exists(link));

    YaesuCAT cat;
    cat.connect(link, 38400);
    EXPECT_TRUE(eventually([&] { return cat.get_id() == "0761"; }));

    sim.control("hangup");
    EXPECT_TRUE(eventually([&] { return !exists(link); }));
    EXPECT_THROW(cat.get_id(), SerialError);
    EXPECT_THROW(cat.connect(link, 38400), SerialError);

    sim.control("return");
    const std::string second = sim.line();
    EXPECT_TRUE(second.starts_with("/dev/pts/")) << second;
    ASSERT_TRUE(exists(link));
    cat.connect(link, 38400);
    EXPECT_TRUE(eventually([&] { return cat.get_id() == "0761"; }));

    // The end of the control channel is not the end of the service.
    sim.close_stdin();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(eventually([&] { return cat.get_vfo_a() == 7'200'000; }));

    cat.disconnect();
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_FALSE(exists(link));
    ::rmdir(dir_template);
}

TEST(RigsimEndToEnd, RealisticRadioRefusesAndReportsByItself) {
    Rigsim sim({"--quiet", "--realistic", "--habit-seed", "3"});
    const std::string path = sim.line();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    RawLine line(path);
    ASSERT_TRUE(line.is_open());

    // CW leaves the microphone gain unanswerable; auto information, left on, reports the
    // mode change by itself, in front of the refusal, behind it or cut into it.
    line.send("MD03;MG;");
    const std::string mode_line = "MD03;";
    std::string got = line.receive_until([&](const std::string& text) {
        return text.find(mode_line) != std::string::npos && text.size() >= 7;
    });
    ASSERT_NE(got.find(mode_line), std::string::npos) << got;
    got.erase(got.find(mode_line), mode_line.size());
    EXPECT_EQ(got, "?;");

    // The operator turns the dial: the line comes with no command from the client.
    sim.control("dial +100");
    EXPECT_EQ(line.receive_until([](const std::string& text) { return text.size() >= 12; }),
              "FA007200100;");

    // Switched back to the plain radio, the microphone gain reads again.
    sim.control("realistic off");
    std::this_thread::sleep_for(100ms);
    line.send("MG;");
    EXPECT_EQ(line.receive_until([](const std::string& text) { return text.size() >= 6; }),
              "MG050;");
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(RigsimEndToEnd, HelpListsOptionsAndControlCommands) {
    Rigsim sim({"--help"});
    const std::string text = sim.rest();
    for (const char* word : {"--link", "--seed", "--quiet", "--verbose", "--realistic",
                             "--refuse-reads", "silent on|off", "hangup", "late MS", "dial HZ"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(sim.wait_exit(), 0);
}

}  // namespace
}  // namespace tidewell::testing
