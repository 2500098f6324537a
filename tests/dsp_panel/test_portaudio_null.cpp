// The PortAudio layer end to end on ALSA's null device: open, start, blocks arrive, stop
// really stops the handler, close. The null device is not clocked, so the test counts
// handler calls rather than timing them. And a start that keeps the terminal quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "dsp/panel/portaudio_backend.h"

namespace tidewell::testing {
namespace {

TEST(PortAudioBackend, DuplexStreamOnTheNullDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string config = dir.filePath("asound.conf").toStdString();
    {
        std::ofstream out(config);
        out << "pcm.!default {\n    type null\n}\nctl.!default {\n    type hw\n    card 0\n}\n";
    }
    // Only this file: no real card and no sound server can take part.
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

    auto backend = make_portaudio_backend();
    if (!backend) GTEST_SKIP() << "PortAudio did not initialise";
    std::vector<AudioDeviceInfo> devices;
    ASSERT_NO_THROW(devices = backend->devices());
    const AudioDeviceInfo* duplex = nullptr;
    for (const auto& d : devices) {
        if (d.max_inputs > 0 && d.max_outputs > 0) {
            duplex = &d;
            break;
        }
    }
    if (!duplex) GTEST_SKIP() << "PortAudio found no device with input and output";

    std::atomic<int> calls{0};
    std::atomic<std::size_t> last_frames{0};
    DuplexStreamParams params;
    params.rate = 48000;
    params.frames_per_block = 1408;
    params.input_device = duplex->index;
    params.output_device = duplex->index;
    params.input_latency = duplex->low_input_latency;
    params.output_latency = duplex->low_output_latency;
    auto stream =
        backend->open_duplex(params, [&](const float*, float* out, std::size_t n, unsigned) {
            for (std::size_t i = 0; i < n; ++i) out[i] = 0.0f;
            last_frames = n;
            ++calls;
        });
    ASSERT_NE(stream, nullptr);
    stream->start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls.load() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stream->stop();
    EXPECT_GE(calls.load(), 5);
    EXPECT_EQ(last_frames.load(), 1408u);
    const int after_stop = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), after_stop);  // stop() returned only once the handler was done
    stream->close();
    stream.reset();
}

// Everything written to the process's standard error while it lives.
class StderrCapture {
  public:
    StderrCapture() : _file(std::tmpfile()) {
        std::fflush(stderr);
        _saved = ::dup(2);
        if (_file) ::dup2(::fileno(_file), 2);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        if (!_file) return "(no capture)";
        std::rewind(_file);
        std::string out;
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, _file)) > 0) out.append(buffer, n);
        std::fclose(_file);
        _file = nullptr;
        return out;
    }

  private:
    void restore() {
        if (_saved < 0) return;
        std::fflush(stderr);
        ::dup2(_saved, 2);
        ::close(_saved);
        _saved = -1;
    }
    std::FILE* _file;
    int _saved = -1;
};

// The system's own sound set-up, whatever it is: starting the sound layer and listing the
// devices prints nothing of the libraries' own (a machine without cards or without a JACK
// server used to print dozens of lines here).
TEST(PortAudioBackend, StartingAndListingPrintNothingOnTheTerminal) {
    StderrCapture capture;
    std::string failure;
    auto backend = make_portaudio_backend(&failure);
    if (backend) {
        try {
            backend->devices();
        } catch (const AudioError&) {
        }
    }
    const std::string printed = capture.text();
    EXPECT_EQ(printed, "");
    if (!backend) {
        EXPECT_FALSE(failure.empty());
    }
}

}  // namespace
}  // namespace tidewell::testing
