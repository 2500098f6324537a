// tidewell-rigsim: a simulated FTDX-10 on a pseudo-terminal, for running Tidewell and its
// end-to-end tests without a radio.
//
// The first line on stdout is the slave path to open (38400 8N1 or any other speed: the
// line is raw and ignores it). After a "return" the new slave path follows on a line of
// its own. SIGINT or SIGTERM ends the tool cleanly with exit status 0.
//
// Options:
//   --link PATH    keep PATH as a symlink to the current slave; it disappears while the
//                  cable is pulled and points at the new slave after "return"
//   --seed N       seed of the S-meter and meter jitter (default 1)
//   --no-jitter    exact readings: the noise floor, the station shapes, fixed meters
//   --verbose      a stderr line per CAT command served, and per control command
//   --quiet        no start-up line on stderr
//   --help         this text and the control commands
//
// Control channel: stdin, one command per line; its end only means no more commands.
//   silent on|off          swallow every command: no reply, no effect
//   error all|off|CMD      answer "?;" to everything / to nothing more / to commands
//                          starting with CMD ("error SM0")
//   stray on|off           stray bytes (some >= 0x80) around every reply
//   stray before|after HEX choose those bytes ("stray before 3F3B" puts "?;" in front)
//   split on|off|MS        second half of every reply MS ms later (on = 150 ms)
//   double on|off          every reply twice
//   late MS                every reply MS ms late (0 = on time)
//   rm6zero on|off         RM6 reads 0 while the bare RM still reads the meter
//   faults off             clear every fault
//   hangup / return        pull the USB cable (the pty closes) / plug it back (a new pty)
//   power off|on           switch the radio off (it answers nothing) or on
//   mox on|off, ptt on|off key the transmitter by CAT (TX1) or by microphone (TX2)
//   jitter on|off, seed N  the randomness of the readings
//   status, help           print the state / the command list on stderr
// A refused write (permission denied) cannot be produced through a pseudo-terminal; the
// in-process port offers it.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "sim/pty_server.h"
#include "sim/rigsim_control.h"
#include "sim/sim_radio.h"

namespace {

int g_stop_write = -1;

void on_stop_signal(int) {
    const char byte = 's';
    [[maybe_unused]] const auto ignored = ::write(g_stop_write, &byte, 1);
}

constexpr std::string_view USAGE =
    "Usage: tidewell-rigsim [--link PATH] [--seed N] [--no-jitter] [--verbose] [--quiet]\n"
    "\n"
    "Serves a simulated Yaesu FTDX-10 on a pseudo-terminal. The first line on stdout is\n"
    "the slave path to open; after \"return\" the new path follows on its own line.\n"
    "SIGINT or SIGTERM ends it (exit status 0).\n"
    "\n"
    "  --link PATH   keep PATH as a symlink to the current slave (removed while unplugged)\n"
    "  --seed N      seed of the S-meter and meter jitter (default 1)\n"
    "  --no-jitter   exact readings\n"
    "  --verbose     a stderr line per CAT command served and per control command\n"
    "  --quiet       no start-up line on stderr\n"
    "\n";

struct Options {
    tidewell::PtyOptions pty;
    unsigned long long seed = 1;
    bool jitter = true;
};

// Returns -1 to go on, or the exit status.
int parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE.data(), stdout);
            std::fputs(tidewell::CONTROL_HELP.data(), stdout);
            return 0;
        } else if (arg == "--link" && has_value) {
            options.pty.link_path = argv[++i];
        } else if (arg == "--seed" && has_value) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0') {
                std::fprintf(stderr, "tidewell-rigsim: --seed takes a whole number\n");
                return 2;
            }
        } else if (arg == "--no-jitter") {
            options.jitter = false;
        } else if (arg == "--verbose") {
            options.pty.verbose = true;
        } else if (arg == "--quiet") {
            options.pty.quiet = true;
        } else {
            std::fprintf(stderr, "tidewell-rigsim: unknown option %s\n\n%s", argv[i], USAGE.data());
            return 2;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parse(argc, argv, options); status >= 0) return status;

    int stop_pipe[2];
    if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("tidewell-rigsim: pipe");
        return 1;
    }
    g_stop_write = stop_pipe[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of a terminal, reading the control channel must not stop
    // the tool: the read fails instead, which ends the control channel.
    std::signal(SIGTTIN, SIG_IGN);

    auto radio = std::make_shared<tidewell::SimRadio>(options.seed);
    radio->set_jitter(options.jitter);
    options.pty.announce = [](const std::string& path) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    };

    try {
        tidewell::PtyServer server(radio, options.pty);
        const std::string path = server.open();
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        if (!options.pty.quiet) {
            std::fprintf(stderr, "tidewell-rigsim: serving the radio on %s%s%s\n", path.c_str(),
                         options.pty.link_path.empty() ? "" : " via ",
                         options.pty.link_path.c_str());
        }
        server.run(STDIN_FILENO, stop_pipe[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tidewell-rigsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
