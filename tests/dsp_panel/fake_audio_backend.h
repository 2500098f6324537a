// A sound layer without sound: a fixed device list, streams whose handler the test calls
// block by block, and a capture that returns a ramp. Failures can be switched on.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/panel/audio_backend.h"

namespace tidewell::testing {

struct FakeAudioLog {
    std::mutex mutex;
    std::vector<std::string> events;  // "open", "start", "stop", "close"
    void add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return events;
    }
};

class FakeAudioStream : public AudioStream {
  public:
    FakeAudioStream(std::shared_ptr<FakeAudioLog> log, AudioBlockHandler handler, bool fail_start)
        : _log(std::move(log)), handler(std::move(handler)), _fail_start(fail_start) {}
    void start() override {
        _log->add("start");
        if (_fail_start) throw AudioError("start refused");
        running = true;
    }
    void stop() override {
        _log->add("stop");
        running = false;
    }
    void close() override { _log->add("close"); }

    std::shared_ptr<FakeAudioLog> _log;
    AudioBlockHandler handler;
    bool _fail_start;
    bool running = false;
};

class FakeAudioBackend : public AudioBackend {
  public:
    static AudioDeviceInfo device(int index, std::string name, int ins, int outs,
                                  double rate = 48000.0) {
        return {index, std::move(name), ins, outs, rate, 0.01, 0.02};
    }

    std::vector<AudioDeviceInfo> devices() override {
        if (!devices_error.empty()) throw AudioError(devices_error);
        return list;
    }
    std::unique_ptr<AudioStream> open_duplex(const DuplexStreamParams& params,
                                             AudioBlockHandler handler) override {
        log->add("open");
        if (!open_error.empty()) throw AudioError(open_error);
        opened.push_back(params);
        auto stream = std::make_unique<FakeAudioStream>(log, std::move(handler), fail_start);
        last_stream = stream.get();
        return stream;
    }
    std::vector<float> capture(int device, int rate, std::size_t frames) override {
        captured_device = device;
        captured_rate = rate;
        if (!capture_error.empty()) throw AudioError(capture_error);
        std::vector<float> out(frames);
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = 0.2f * static_cast<float>(i % 100) / 100.0f;
        return out;
    }

    // Runs one block through the open stream's handler, as the audio thread would, with
    // the stream's status flags; returns what the handler wrote out.
    std::vector<float> feed(float level, std::size_t n, unsigned status = 0) {
        std::vector<float> in(n, level), out(n, 0.0f);
        last_stream->handler(in.data(), out.data(), n, status);
        return out;
    }

    std::vector<AudioDeviceInfo> list;
    std::string devices_error, open_error, capture_error;
    bool fail_start = false;
    std::vector<DuplexStreamParams> opened;
    FakeAudioStream* last_stream = nullptr;
    std::shared_ptr<FakeAudioLog> log = std::make_shared<FakeAudioLog>();
    int captured_device = -1;
    int captured_rate = 0;
};

}  // namespace tidewell::testing
