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
// The real radio's habits, all off unless chosen (see sim_habits.h):
//   --realistic            every habit, 2 % refused reads, 2 % late replies, and auto
//                          information on, as another program may have left the radio
//   --mic-refusal          MG refused while the active VFO is in CW or RTTY
//   --am-power-limit       PC above 25 W refused while the active VFO is in AM
//   --ftdx10-meter-select  MS{m}0 selects the meter, MS0{n} is refused
//   --slow-band-recall     BS lands 0.5 s later, overwriting what was sent meanwhile
//   --refuse-reads PCT     PCT % of reads answered "?;", at random
//   --late-replies PCT     PCT % of replies 300 ms late, at random
//   --habit-seed N         seed of those random choices and of where auto-information
//                          lines land (default 1)
//   --auto-info            auto information on at start (AI1)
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
//   realistic on|off       every habit and auto information on / all off
//   habit mic|amlimit|meter|bandrecall on|off   one habit on or off
//   habit seed N           restart the habits' random choices from seed N
//   refuse PCT, laterate PCT   the shares of refused reads and of late replies
//   ai on|off              auto information, as AI1;/AI0; would set it
//   dial HZ                the operator turns the main dial by HZ ("dial +100", "dial -2500")
//   mode NAME              the operator presses a mode key (LSB, USB, CW-U, AM, ...)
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
#include <vector>

#include "sim/pty_server.h"
#include "sim/rigsim_control.h"
#include "sim/rigsim_options.h"
#include "sim/sim_radio.h"

namespace {

int g_stop_write = -1;

void on_stop_signal(int) {
    const char byte = 's';
    [[maybe_unused]] const auto ignored = ::write(g_stop_write, &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    tidewell::RigsimOptions options;
    const tidewell::OptionsOutcome outcome =
        tidewell::read_rigsim_options(std::vector<std::string>(argv + 1, argv + argc), options);
    if (!outcome.serve) {
        std::fputs(outcome.text.c_str(), outcome.status == 0 ? stdout : stderr);
        return outcome.status;
    }
    tidewell::PtyOptions pty;
    pty.link_path = options.link_path;
    pty.verbose = options.verbose;
    pty.quiet = options.quiet;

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
    radio->set_habits(options.habits);
    radio->set_auto_information(options.auto_information);
    pty.announce = [](const std::string& path) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    };

    try {
        tidewell::PtyServer server(radio, pty);
        const std::string path = server.open();
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        if (!options.quiet) {
            std::fprintf(stderr, "tidewell-rigsim: serving the radio on %s%s%s\n", path.c_str(),
                         options.link_path.empty() ? "" : " via ", options.link_path.c_str());
        }
        server.run(STDIN_FILENO, stop_pipe[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tidewell-rigsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
