// The sound layer as the DSP panel sees it: a device list, one full-duplex mono float
// stream that calls a block handler on the audio thread, and a blocking capture for the
// recorder. PortAudio is the real one; tests pass a fake.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidewell {

struct AudioDeviceInfo {
    int index = 0;  // place in the enumeration, from 0
    std::string name;
    int max_inputs = 0;
    int max_outputs = 0;
    double default_rate = 0.0;       // Hz
    double low_input_latency = 0.0;  // seconds
    double low_output_latency = 0.0;
};

struct DuplexStreamParams {
    int rate = 0;
    std::size_t frames_per_block = 0;
    int input_device = -1;
    int output_device = -1;
    double input_latency = 0.0;  // seconds
    double output_latency = 0.0;
};

// Runs on the audio thread: n input samples in, n output samples out, the stream's status
// flags (PortAudio's bit values). It must not block.
using AudioBlockHandler =
    std::function<void(const float* in, float* out, std::size_t n, unsigned status)>;

// What a sound-layer call failed with; its text is shown to the operator.
class AudioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioStream {
  public:
    virtual ~AudioStream() = default;
    virtual void start() = 0;
    // Returns only when the handler will not be called again.
    virtual void stop() = 0;
    virtual void close() = 0;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // All devices in enumeration order. Throws AudioError.
    virtual std::vector<AudioDeviceInfo> devices() = 0;
    // One mono float32 input and output channel. Throws AudioError; the handler must
    // outlive the stream.
    virtual std::unique_ptr<AudioStream> open_duplex(const DuplexStreamParams& params,
                                                     AudioBlockHandler handler) = 0;
    // Blocks until `frames` mono float32 samples were read from `device`. Throws AudioError.
    virtual std::vector<float> capture(int device, int rate, std::size_t frames) = 0;
    // The same, but gives up with an AudioError soon after `keep_going` turns false, so a
    // closing window need not wait out the recording. A layer that cannot stop early
    // simply captures.
    virtual std::vector<float> capture_while(int device, int rate, std::size_t frames,
                                             const std::atomic<bool>& keep_going) {
        (void)keep_going;
        return capture(device, rate, frames);
    }
};

// The device with this index, or an AudioError naming it.
AudioDeviceInfo find_audio_device(const std::vector<AudioDeviceInfo>& devices, int index);

}  // namespace tidewell
