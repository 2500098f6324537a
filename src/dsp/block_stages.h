// The chain's stages that keep nothing from one block to the next: the noise blanker, the
// broadband noise reduction and the output step. Each works in place on one block.
#pragma once

#include <cstddef>

namespace tidewell {

// Mean of x² in double precision (several partial sums, so the loop vectorises).
double mean_square(const float* x, std::size_t n) noexcept;

// Largest magnitude in the block (0 for an empty block).
float peak_magnitude(const float* x, std::size_t n) noexcept;

// Zeroes every sample above threshold × (RMS of the block + 1e-9), impulses included in
// the RMS.
void noise_blank(float* x, std::size_t n, double threshold) noexcept;

// Soft gain from a smoothed power envelope: e starts at the block's mean power and follows
// e = α·e + (1 − α)·x²; each sample is scaled by r ÷ (r + 1) with r = |x| ÷ (√e + 1e-9)
// (0 where √e is 1e-9 or less). `envelope` is scratch room for n values.
void broadband_nr(float* x, std::size_t n, double alpha, double* envelope) noexcept;

// Scales by gain, clips to ±1.0 and returns the peak after clipping. A sample that is not a
// number becomes 0, so whatever a stage produced the device gets a valid sample.
float apply_output(float* x, std::size_t n, float gain) noexcept;

}  // namespace tidewell
