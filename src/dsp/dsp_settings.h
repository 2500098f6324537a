// What the UI and the audio thread share while the stream runs: the panel's settings,
// written by the UI thread and read by the chain once per block, and the level record,
// written by the chain and read by the level bars every 60 ms. Each value is one atomic
// scalar, so neither side ever takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace tidewell {

struct DspSettings {
    std::atomic<bool> nb{true};
    std::atomic<bool> hum{true};
    std::atomic<bool> dnr{true};
    std::atomic<bool> notch{true};
    std::atomic<bool> tone{true};
    std::atomic<double> hum_hz{60.0};  // read at start only: the comb's delay is fixed per run
    std::atomic<double> dnr_alpha{0.92};
    std::atomic<double> nb_threshold{6.0};  // multiple of the block's RMS
    std::atomic<double> tone_threshold_db{20.0};
    std::atomic<double> notch_rate{0.005};
    std::atomic<double> output_gain{1.0};
    std::atomic<double> pc_boost{1.25};
};

// A plain copy of the settings, taken once at the top of each block so that every stage
// of one block sees the same values.
struct DspSettingsSnapshot {
    bool nb, hum, dnr, notch, tone;
    double dnr_alpha, nb_threshold, tone_threshold_db, notch_rate, output_gain, pc_boost;
};

DspSettingsSnapshot snapshot(const DspSettings& settings);

struct DspLevels {
    std::atomic<float> input_peak{0.0f};   // largest input magnitude of the latest block
    std::atomic<float> output_peak{0.0f};  // largest output magnitude, after clipping
    std::atomic<std::uint64_t> callbacks{0};
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace tidewell
