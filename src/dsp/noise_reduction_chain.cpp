/*
 * Prepares a run in start() and then carries each callback through it in process(). The input is
 * measured first, then worked through in pieces of at most one block: copied to a work buffer,
 * filtered in place, scaled, and handed to both the output and the recording. One settings
 * snapshot serves the whole callback, even when it spans several blocks.
 */
#include "dsp/noise_reduction_chain.h"

#include <algorithm>
#include <stdexcept>

#include "dsp/stream_rules.h"

namespace tidewell {

NoiseReductionChain::NoiseReductionChain() = default;
NoiseReductionChain::~NoiseReductionChain() = default;

void NoiseReductionChain::start(int rate, std::size_t block) {
    if (rate < 1) throw std::invalid_argument("sample rate must be positive");
    if (block < 2 || block % 2 != 0) throw std::invalid_argument("block size must be even");
    const auto delay = hum_delay_samples(rate, _settings.hum_hz.load(std::memory_order_relaxed));
    if (!delay) throw std::invalid_argument("hum frequency must be a positive number");

    // Everything is built aside first, so a failure (out of memory) leaves the old run whole.
    auto tone = std::make_unique<ToneSuppressor>(block);
    std::vector<float> x(block);
    std::vector<double> envelope(block);
    HumComb hum;
    hum.reset(*delay, block);
    LmsNotch notch;
    notch.reset(block);
    // A new LmsNotch picks its kernel by itself, so the choice made earlier has to be applied
    // again.
    notch.use_wide_kernel(_wide_notch);
    _recording.reserve(live_recording_capacity(rate, block));

    // Only moves and plain stores follow, and none of them can throw.
    _tone = std::move(tone);
    _x = std::move(x);
    _envelope = std::move(envelope);
    _hum = std::move(hum);
    _notch = std::move(notch);
    _rate = rate;
    // Nonzero from here on, which is how started() and process() know that a run exists.
    _block = block;
    _levels.input_peak.store(0.0f, std::memory_order_relaxed);
    _levels.output_peak.store(0.0f, std::memory_order_relaxed);
    _levels.callbacks.store(0, std::memory_order_relaxed);
}

void NoiseReductionChain::process(const float* in, float* out, std::size_t n,
                                  unsigned status) noexcept {
    // Both kinds of log line are built in _line, so each must be pushed before the next is
    // formatted.
    if (status != 0) _log.push(format_stream_status_line(_line, status));
    if (_block == 0) {
        if (out != nullptr) std::fill_n(out, n, 0.0f);
        return;
    }
    const DspSettingsSnapshot s = snapshot(_settings);

    const float input_peak = in != nullptr ? peak_magnitude(in, n) : 0.0f;
    _levels.input_peak.store(input_peak, std::memory_order_relaxed);
    // A separate load and store will do because process() is the only writer while a run is on.
    const std::uint64_t count = _levels.callbacks.load(std::memory_order_relaxed) + 1;
    _levels.callbacks.store(count, std::memory_order_relaxed);
    if (is_diagnostic_callback(count)) _log.push(format_callback_line(_line, count, n, input_peak));

    const float gain = static_cast<float>(s.output_gain * s.pc_boost);
    float output_peak = 0.0f;
    for (std::size_t done = 0; done < n;) {
        // With a block of 512, a callback of 1200 samples is cut into 512, 512 and 176.
        const std::size_t m = std::min(_block, n - done);
        float* x = _x.data();
        if (in != nullptr) {
            // Each piece is read in full before the same positions of out are written, which is
            // what lets in and out be one buffer.
            std::copy_n(in + done, m, x);
        } else {
            std::fill_n(x, m, 0.0f);
        }
        process_block(x, m, s);
        output_peak = std::max(output_peak, apply_output(x, m, gain));
        if (out != nullptr) std::copy_n(x, m, out + done);
        _recording.append(x, m);
        done += m;
    }
    _levels.output_peak.store(output_peak, std::memory_order_relaxed);
}

void NoiseReductionChain::process_block(float* x, std::size_t n,
                                        const DspSettingsSnapshot& s) noexcept {
    // Every stage works in place on the result of the one before. A stage that is switched off is
    // not fed, so the comb's history and the notch's window stay as they were until it is on
    // again.
    if (s.nb) noise_blank(x, n, s.nb_threshold);
    if (s.hum) _hum.process(x, n);
    if (s.dnr) broadband_nr(x, n, s.dnr_alpha, _envelope.data());
    if (s.notch) _notch.process(x, n, static_cast<float>(s.notch_rate));
    if (s.tone && n == _tone->length()) _tone->process(x, s.tone_threshold_db);
}

}  // namespace tidewell
