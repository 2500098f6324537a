/*
 * Puts PortAudio's C interface behind the backend and stream classes, turning its negative result
 * codes into AudioError. Duplex streams push blocks to a handler from PortAudio's callback, while
 * captures read blocks in the calling thread. The backend and each duplex stream share one library
 * token, and PortAudio is terminated when the last holder lets go.
 */
#include "dsp/panel/portaudio_backend.h"

#include <portaudio.h>

#include <algorithm>

#include "dsp/panel/audio_chatter.h"

namespace tidewell {
namespace {

// Only negative codes are errors; zero and above can be a plain result, such as the device count.
void check(PaError code) {
    if (code < 0) throw AudioError(Pa_GetErrorText(code));
}

// PortAudio keeps this object's address as its callback argument, so the object must not move
// while the stream is open. open() has to succeed before start().
class PortAudioStream : public AudioStream {
  public:
    PortAudioStream(std::shared_ptr<void> library, AudioBlockHandler handler)
        : _library(std::move(library)), _handler(std::move(handler)) {}
    ~PortAudioStream() override {
        // Forgotten streams still stop calling the handler before it goes away.
        if (_stream) {
            // Aborting drops pending buffers instead of waiting for them to play. The result codes
            // are ignored because a destructor must not throw.
            Pa_AbortStream(_stream);
            Pa_CloseStream(_stream);
        }
    }

    // Both directions are one channel of 32-bit floats, so in the callback a frame is a single
    // sample.
    void open(const DuplexStreamParams& p) {
        PaStreamParameters in{};
        in.device = p.input_device;
        in.channelCount = 1;
        in.sampleFormat = paFloat32;
        in.suggestedLatency = p.input_latency;
        PaStreamParameters out{};
        out.device = p.output_device;
        out.channelCount = 1;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = p.output_latency;
        check(Pa_OpenStream(&_stream, &in, &out, p.rate,
                            static_cast<unsigned long>(p.frames_per_block), paNoFlag,
                            &PortAudioStream::callback, this));
    }
    void start() override { check(Pa_StartStream(_stream)); }
    void stop() override {
        // Pa_IsStreamStopped gives 0 only for a stream not yet stopped, so a repeated stop, or one
        // after close(), does nothing.
        if (_stream && Pa_IsStreamStopped(_stream) == 0) check(Pa_StopStream(_stream));
    }
    void close() override {
        if (!_stream) return;
        PaStream* stream = _stream;
        // Cleared before the call that may throw, so the destructor cannot close the same stream
        // twice.
        _stream = nullptr;
        check(Pa_CloseStream(stream));
    }

  private:
    static int callback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags status, void* user) {
        auto* self = static_cast<PortAudioStream*>(user);
        self->_handler(static_cast<const float*>(input), static_cast<float*>(output), frames,
                       static_cast<unsigned>(status));
        // Keeps the callbacks coming; the stream ends only through stop, close or destruction.
        return paContinue;
    }

    // Declared first and so destroyed last: the library outlives the handler and the stream
    // handle.
    std::shared_ptr<void> _library;
    AudioBlockHandler _handler;
    PaStream* _stream = nullptr;
};

class PortAudioBackend : public AudioBackend {
  public:
    explicit PortAudioBackend(std::shared_ptr<void> library) : _library(std::move(library)) {}

    std::vector<AudioDeviceInfo> devices() override {
        const PaDeviceIndex count = Pa_GetDeviceCount();
        // A negative count would skip the loop and pass for an empty device list, so it is raised
        // as an error.
        check(count);
        std::vector<AudioDeviceInfo> out;
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info) throw AudioError("Invalid device index " + std::to_string(i));
            AudioDeviceInfo device;
            // The values are copied out because PortAudio owns the info structure. The loop index
            // is kept as the device's number, which is what opening a stream expects.
            device.index = i;
            device.name = info->name ? info->name : "";
            device.max_inputs = info->maxInputChannels;
            device.max_outputs = info->maxOutputChannels;
            device.default_rate = info->defaultSampleRate;
            device.low_input_latency = info->defaultLowInputLatency;
            device.low_output_latency = info->defaultLowOutputLatency;
            out.push_back(std::move(device));
        }
        return out;
    }

    std::unique_ptr<AudioStream> open_duplex(const DuplexStreamParams& params,
                                             AudioBlockHandler handler) override {
        auto stream = std::make_unique<PortAudioStream>(_library, std::move(handler));
        // If opening throws, the unique_ptr destroys the half-made stream.
        stream->open(params);
        return stream;
    }

    std::vector<float> capture(int device, int rate, std::size_t frames) override {
        // A flag that stays true, so this capture ends only when all frames are read or an error
        // is thrown.
        static const std::atomic<bool> always{true};
        return capture_while(device, rate, frames, always);
    }

    // Returns exactly `frames` samples or throws; a stopped or failed capture yields no partial
    // result.
    std::vector<float> capture_while(int device, int rate, std::size_t frames,
                                     const std::atomic<bool>& keep_going) override {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info) throw AudioError("Invalid device index " + std::to_string(device));
        PaStreamParameters in{};
        in.device = device;
        in.channelCount = 1;
        in.sampleFormat = paFloat32;
        in.suggestedLatency = info->defaultHighInputLatency;
        PaStream* stream = nullptr;
        // With no callback given, PortAudio opens the stream for blocking reads, which
        // Pa_ReadStream needs.
        check(Pa_OpenStream(&stream, &in, nullptr, rate, paFramesPerBufferUnspecified, paNoFlag,
                            nullptr, nullptr));
        std::vector<float> samples(frames);
        try {
            check(Pa_StartStream(stream));
            std::size_t done = 0;
            while (done < frames) {
                // Checked between reads of at most 4096 frames (under 0.1 s at 48 kHz).
                if (!keep_going) throw AudioError("capture stopped");
                // For 10000 frames the reads are 4096, 4096 and 1808.
                const std::size_t chunk = std::min<std::size_t>(frames - done, 4096);
                const PaError code =
                    Pa_ReadStream(stream, samples.data() + done, static_cast<unsigned long>(chunk));
                // An overflow lost samples before this read; the ones read are still good.
                if (code != paInputOverflowed) check(code);
                done += chunk;
            }
            Pa_StopStream(stream);
        } catch (...) {
            // Reached by a cleared flag as well as by a PortAudio error, so the raw stream handle
            // is closed on both paths.
            Pa_CloseStream(stream);
            throw;
        }
        Pa_CloseStream(stream);
        return samples;
    }

  private:
    std::shared_ptr<void> _library;
};

}  // namespace

std::shared_ptr<AudioBackend> make_portaudio_backend(std::string* failure) {
    quiet_audio_library_chatter();
    const PaError code = Pa_Initialize();
    if (code != paNoError) {
        if (failure) *failure = Pa_GetErrorText(code);
        return nullptr;
    }
    // Streams hold the library too, so a stream outliving the backend is still valid.
    std::shared_ptr<void> library(nullptr, [](void*) { Pa_Terminate(); });
    return std::make_shared<PortAudioBackend>(std::move(library));
}

}  // namespace tidewell
