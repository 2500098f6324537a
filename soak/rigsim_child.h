// tidewell-rigsim as a child process: it serves the simulated radio on a pseudo-terminal
// behind a fixed link path, and takes fault commands on its standard input.
#pragma once

#include <QProcess>
#include <QString>
#include <cstdint>
#include <string>

namespace tidewell::soak {

class RigsimChild {
  public:
    // `realistic`: the radio gets the real FTDX-10's habits, seeded by `seed` as well.
    RigsimChild(QString program, QString link_path, std::uint64_t seed, bool realistic);
    ~RigsimChild();
    RigsimChild(const RigsimChild&) = delete;
    RigsimChild& operator=(const RigsimChild&) = delete;

    // Starts the tool and waits until its link path exists; on failure says why.
    bool start(QString& error);
    // Sends one control line (without its line end). Written by the event loop.
    void send(const std::string& line);
    bool running() const;
    qint64 pid() const;
    // Ends the tool (end of its input, then SIGTERM) and waits for it.
    void stop();

  private:
    QString _program;
    QString _link_path;
    std::uint64_t _seed;
    bool _realistic;
    QProcess _process;
};

}  // namespace tidewell::soak
