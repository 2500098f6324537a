/*
 * Keeps samples in one preallocated buffer and lets the length bits of the control word say how
 * many are valid. reserve() comes first, then begin(), appends and end(); samples() copies out the
 * valid part.
 */
#include "dsp/recording_tap.h"

#include <algorithm>

namespace tidewell {

// Without this guarantee the atomics could take a hidden lock in the audio thread.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

void RecordingTap::reserve(std::size_t samples) {
    if (samples <= _capacity) return;
    auto data = std::make_unique<float[]>(samples);
    const std::size_t kept = _control.load(std::memory_order_acquire) & kLengthMask;
    std::copy_n(_data.get(), kept, data.get());
    _data = std::move(data);
    _capacity = samples;
}

void RecordingTap::begin() noexcept {
    const std::uint64_t old = _control.load(std::memory_order_relaxed);
    _dropped.store(0, std::memory_order_relaxed);
    _dropped_blocks.store(0, std::memory_order_relaxed);
    // A new recording number makes a publish that was under way for the old one fail.
    _control.store(kActive | ((old + kRecordingOne) & kRecordingMask), std::memory_order_release);
}

void RecordingTap::end() noexcept {
    // An atomic AND, because a plain store could undo a length published at the same moment.
    _control.fetch_and(~kActive, std::memory_order_acq_rel);
}

bool RecordingTap::active() const noexcept {
    return (_control.load(std::memory_order_acquire) & kActive) != 0;
}

std::vector<float> RecordingTap::samples() const {
    const std::size_t length = _control.load(std::memory_order_acquire) & kLengthMask;
    return std::vector<float>(_data.get(), _data.get() + length);
}

void RecordingTap::append(const float* block, std::size_t n) noexcept {
    std::uint64_t control = _control.load(std::memory_order_acquire);
    if ((control & kActive) == 0 || n == 0) return;
    const std::size_t length = control & kLengthMask;
    // Blocks go in whole or not at all: with room for 1000 and 900 used, 128 samples are dropped.
    if (n > _capacity - length) {
        _dropped.fetch_add(n, std::memory_order_relaxed);
        _dropped_blocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::copy_n(block, n, _data.get() + length);
    // Release order makes the copied samples visible to a reader that loads the new length.
    _control.compare_exchange_strong(control, control + n, std::memory_order_release,
                                     std::memory_order_relaxed);
}

}  // namespace tidewell
