/*
 * Turns device rates and a hum frequency into whole sample counts; each result depends on the
 * arguments alone, and unusable input gives a fallback, a floor, zero or an empty result.
 */
#include "dsp/stream_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tidewell {

bool readable_sample_rate(std::optional<double> rate) {
    // The upper bound keeps the later casts to int within range.
    return rate && std::isfinite(*rate) && *rate >= 1.0 && *rate < static_cast<double>(INT_MAX);
}

int stream_sample_rate(std::optional<double> in_default_rate,
                       std::optional<double> out_default_rate) {
    if (!readable_sample_rate(in_default_rate) || !readable_sample_rate(out_default_rate)) {
        return kFallbackSampleRate;
    }
    const int in = static_cast<int>(std::trunc(*in_default_rate));
    const int out = static_cast<int>(std::trunc(*out_default_rate));
    return in == out ? in : std::min(in, out);
}

std::size_t stream_block_size(int rate) {
    // Widened first, since rate * 30 can overflow an int. 44100 gives 1323, then 1280 below.
    const long long samples = rate > 0 ? static_cast<long long>(rate) * 30 / 1000 : 0;
    const long long rounded = samples / 128 * 128;
    return static_cast<std::size_t>(rounded < 256 ? 256 : rounded);
}

std::optional<std::size_t> hum_delay_samples(int rate, double hum_hz) {
    if (rate < 1 || !std::isfinite(hum_hz) || hum_hz <= 0.0) return std::nullopt;
    const double d = std::nearbyint(static_cast<double>(rate) / hum_hz);
    if (!(d >= 1.0) || d > static_cast<double>(rate)) return std::nullopt;
    return static_cast<std::size_t>(d);
}

std::size_t live_recording_capacity(int rate, std::size_t block) {
    if (rate < 1 || block == 0) return 0;
    const std::size_t wanted = static_cast<std::size_t>(rate) * 4;
    // Rounds up to whole blocks: 176400 samples in blocks of 1280 become 138 blocks, 176640.
    return (wanted + block - 1) / block * block;
}

}  // namespace tidewell
