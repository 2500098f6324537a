// The tidewell-rigsim tool as a child process, for tests that go over a real
// pseudo-terminal: control lines go to its stdin; its stdout carries the pseudo-terminal
// paths (one per opening) and its stderr the answers to "status". The test program must
// define RIGSIM_PATH as the tool's path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace tidewell::testing {

class RigsimProcess {
  public:
    // `arguments` are the tool's options, e.g. {"--link", path, "--no-jitter"}.
    explicit RigsimProcess(std::vector<std::string> arguments) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            return;
        // Built before the fork: the child may only exec or exit.
        static char path[] = RIGSIM_PATH;
        std::vector<char*> argv{path};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execv(path, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        _control = in[1];
        _stdout = out[0];
        _stderr = err[0];
    }
    ~RigsimProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        for (int fd : {_control, _stdout, _stderr})
            if (fd >= 0) ::close(fd);
    }
    RigsimProcess(const RigsimProcess&) = delete;
    RigsimProcess& operator=(const RigsimProcess&) = delete;

    void send(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const auto written = ::write(_control, text.data(), text.size());
    }
    // The next stdout line (a pseudo-terminal path), or what arrived before the time-out.
    std::string stdout_line(int timeout_ms = 5000) { return line_from(_stdout, timeout_ms); }
    // The first stderr line that holds `part`, or empty text.
    std::string stderr_line_with(const std::string& part, int timeout_ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            const std::string line = line_from(_stderr, 200);
            if (line.find(part) != std::string::npos) return line;
        }
        return {};
    }

  private:
    static std::string line_from(int fd, int timeout_ms) {
        std::string text;
        if (fd < 0) return text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') return text;
            text += c;
        }
        return text;
    }

    pid_t _pid = -1;
    int _control = -1;
    int _stdout = -1;
    int _stderr = -1;
};

}  // namespace tidewell::testing
