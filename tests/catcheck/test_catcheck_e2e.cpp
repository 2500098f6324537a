// End to end: the real tidewell-catcheck program against the real tidewell-rigsim on its
// pseudo-terminal, in real time, as an owner would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/rigsim_process.h"

namespace tidewell::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string file_text(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program in its own folder (its current folder), stdout and stderr into files there.
class Catcheck {
  public:
    Catcheck(const fs::path& folder, std::vector<std::string> arguments) : _folder(folder) {
        static char path[] = CATCHECK_PATH;
        std::vector<char*> argv{path};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string out = (folder / "stdout.txt").string();
        const std::string err = (folder / "stderr.txt").string();
        _pid = ::fork();
        if (_pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            ::execv(path, argv.data());
            ::_exit(127);
        }
    }
    ~Catcheck() {
        if (_pid > 0 && !_done) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // Its exit status, or -1 when it did not end in time.
    int wait(std::chrono::seconds within = 60s) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    bool wait_for_stderr(const std::string& piece, std::chrono::seconds within = 30s) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            if (stderr_text().find(piece) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void signal(int number) { ::kill(_pid, number); }
    std::string stdout_text() const { return file_text(_folder / "stdout.txt"); }
    std::string stderr_text() const { return file_text(_folder / "stderr.txt"); }

  private:
    fs::path _folder;
    pid_t _pid = -1;
    bool _done = false;
};

class CatcheckEndToEnd : public ::testing::Test {
  protected:
    CatcheckEndToEnd() {
        folder = fs::temp_directory_path() / ("catcheck-e2e-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~CatcheckEndToEnd() override { fs::remove_all(folder); }

    // Starts the simulated radio; returns its pseudo-terminal.
    std::string start_radio(std::vector<std::string> options) {
        options.push_back("--no-jitter");
        options.push_back("--quiet");
        rigsim = std::make_unique<RigsimProcess>(std::move(options));
        return rigsim->stdout_line();
    }

    // The simulated radio's state as its "status" line gives it.
    std::string status() {
        rigsim->send("status");
        return rigsim->stderr_line_with("active, A ");
    }

    std::unique_ptr<RigsimProcess> rigsim;
    fs::path folder;
};

// A whole check with a short poll, against the radio with the real one's habits (refused
// and late replies, the slow band recall, auto information on). An earlier report in the
// folder is kept: the new one gets a number, and the program says where it is.
TEST_F(CatcheckEndToEnd, ChecksTheRadioAndLeavesItAsFound) {
    const std::string pty = start_radio({"--realistic"});
    ASSERT_FALSE(pty.empty());
    const std::string before = status();
    ASSERT_FALSE(before.empty());
    std::ofstream(folder / "tidewell-catcheck-report.txt") << "an earlier report\n";

    Catcheck tool(folder, {pty, "--poll-seconds", "1"});
    ASSERT_EQ(tool.wait(), 0) << tool.stderr_text();

    EXPECT_EQ(file_text(folder / "tidewell-catcheck-report.txt"), "an earlier report\n");
    const std::string report = file_text(folder / "tidewell-catcheck-report-2.txt");
    EXPECT_NE(tool.stdout_text().find("tidewell-catcheck-report-2.txt"), std::string::npos)
        << tool.stdout_text();
    EXPECT_NE(report.find("Port: " + pty + " at 38400 baud"), std::string::npos);
    EXPECT_NE(report.find("Exit status: 0\n"), std::string::npos);
    EXPECT_NE(report.find("  1. Meter selection: MS30 selects SWR (bare RM answers RM6…, "
                          "MS; reads MS30;); MS03 is refused\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Auto information: on (AI1;) — put back"), std::string::npos);
    EXPECT_NE(report.find("  7. \"?;\" rate while polling: 21 reads in 1 cycles"),
              std::string::npos)
        << report;
    EXPECT_NE(tool.stderr_text().find("everything is as it was found"), std::string::npos);
    EXPECT_EQ(status(), before);
}

// Ctrl+C half-way: the program puts back what it changed before it ends.
TEST_F(CatcheckEndToEnd, InterruptPutsTheRadioBack) {
    const std::string pty = start_radio({});
    ASSERT_FALSE(pty.empty());
    const std::string before = status();

    Catcheck tool(folder, {pty, "--poll-seconds", "0", "--report", "interrupted.txt"});
    ASSERT_TRUE(tool.wait_for_stderr("question 2: MD0 and MD1")) << tool.stderr_text();
    tool.signal(SIGINT);
    EXPECT_EQ(tool.wait(), 1) << tool.stderr_text();

    const std::string report = file_text(folder / "interrupted.txt");
    EXPECT_NE(report.find("Result: the check stopped early: the check was asked to stop; "
                          "everything it changed is back as it was found"),
              std::string::npos)
        << report;
    EXPECT_EQ(status(), before);
}

}  // namespace
}  // namespace tidewell::testing
