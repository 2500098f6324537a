// The stream's shape, decided once per start: the sample rate both devices can run, the
// block the chain works on (about 30 ms), the hum comb's delay and how much a live
// recording may hold. Pure functions, so the rules are tested without a sound card.
#pragma once

#include <cstddef>
#include <optional>

namespace tidewell {

// The rate used when a device's default rate cannot be read.
inline constexpr int kFallbackSampleRate = 44100;

// The whole-number parts of the two devices' default rates: the common rate when they
// agree, else the lower one. A rate that is missing, not finite, below 1 Hz or too large
// for an int counts as unreadable, and then the fallback rate is used.
int stream_sample_rate(std::optional<double> in_default_rate,
                       std::optional<double> out_default_rate);

// True when stream_sample_rate would read this rate (not the fallback).
bool readable_sample_rate(std::optional<double> rate);

// Samples in 30 ms of the rate, whole part, rounded down to a multiple of 128, at least 256.
std::size_t stream_block_size(int rate);

// The hum comb's delay D: rate ÷ hum frequency, nearest whole number, ties to even.
// Empty when the frequency is not a positive finite number or D falls outside 1 .. rate
// (a hum below 1 Hz would only make the comb's history absurdly long).
std::optional<std::size_t> hum_delay_samples(int rate, double hum_hz);

// Room reserved for a live recording: whole blocks covering four seconds, so the three
// seconds of the recorder's timer fit with a second to spare for a late timer.
std::size_t live_recording_capacity(int rate, std::size_t block);

}  // namespace tidewell
