// The noise-reduction chain run by the audio callback once per block: noise blanker, hum
// comb, broadband noise reduction, auto notch and loud-tone suppressor (each switchable),
// then output gain, PC boost and clipping. It also keeps the level record for the level
// bars, queues its log lines for the UI and feeds the live recorder.
//
// One object lives as long as the DSP panel. start() builds a fresh run (allocations, FFT
// plans) and must not overlap process(); process() allocates nothing, takes no lock and
// never waits, so it is safe on the audio thread. The settings, levels, log ring and
// recording tap are shared with the UI thread through atomics only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/block_stages.h"
#include "dsp/chain_messages.h"
#include "dsp/dsp_settings.h"
#include "dsp/hum_comb.h"
#include "dsp/lms_notch.h"
#include "dsp/log_ring.h"
#include "dsp/recording_tap.h"
#include "dsp/tone_suppressor.h"

namespace tidewell {

class NoiseReductionChain {
  public:
    NoiseReductionChain();
    ~NoiseReductionChain();
    NoiseReductionChain(const NoiseReductionChain&) = delete;
    NoiseReductionChain& operator=(const NoiseReductionChain&) = delete;

    DspSettings& settings() noexcept { return _settings; }
    const DspLevels& levels() const noexcept { return _levels; }
    DspLogRing& log() noexcept { return _log; }
    RecordingTap& recording() noexcept { return _recording; }

    // A fresh run for this rate and block size (even, at least 2): hum history, notch
    // weights and window all zero, level record reset, transforms planned. Reads the hum
    // frequency from the settings; throws std::invalid_argument when it gives no usable
    // comb delay or the rate or block is unusable. Keeps the live recording's samples.
    void start(int rate, std::size_t block);
    bool started() const noexcept { return _block != 0; }
    int rate() const noexcept { return _rate; }
    std::size_t block() const noexcept { return _block; }
    std::size_t hum_delay() const noexcept { return _hum.delay(); }

    // One callback: n input samples in, n output samples out (in and out may be the same
    // buffer; a null input counts as silence). `status` carries the stream's status flags
    // (StreamStatusFlag bits). A callback longer than the block is worked through in
    // blocks; a shorter remainder skips the tone suppressor, whose transform is planned
    // for whole blocks only. Before start() the output is silence.
    void process(const float* in, float* out, std::size_t n, unsigned status = 0) noexcept;

    // Chooses the notch's 8-lane AVX2 kernel where the CPU has it (the default) or the
    // 4-lane one; both give identical bits. Returns whether the wide one is in use.
    bool use_wide_notch_kernel(bool wanted) noexcept {
        _wide_notch = _notch.use_wide_kernel(wanted);
        return _wide_notch;
    }

    // The notch state, newest first (for tests and diagnostics; not while running).
    std::array<float, LmsNotch::kTaps> notch_weights() const { return _notch.weights(); }
    std::array<float, LmsNotch::kTaps> notch_window() const { return _notch.window(); }

  private:
    void process_block(float* x, std::size_t n, const DspSettingsSnapshot& s) noexcept;

    DspSettings _settings;
    DspLevels _levels;
    DspLogRing _log;
    RecordingTap _recording;
    FixedLine _line;

    int _rate = 0;
    std::size_t _block = 0;
    std::vector<float> _x;
    std::vector<double> _envelope;
    HumComb _hum;
    LmsNotch _notch;
    std::unique_ptr<ToneSuppressor> _tone;
    bool _wide_notch = true;
};

}  // namespace tidewell
