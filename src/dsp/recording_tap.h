// The live recorder's buffer. The audio thread appends every processed block while a
// recording is active; the UI thread starts and ends recordings and copies out what was
// gathered. Neither side locks: one 64-bit control word holds the active flag, a
// recording number and the committed length. The audio thread writes a block past the
// committed length and then publishes it with a compare-and-swap that fails when the UI
// ended or restarted the recording meanwhile, so the block is simply not part of it.
// The UI only ever reads below the committed length, which the audio thread never writes
// again during that recording, so the copy-out needs no waiting either.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tidewell {

class RecordingTap {
  public:
    // Makes room for `samples`, keeping what the last recording gathered. Allocates: call
    // only while no append can run (the stream is stopped).
    void reserve(std::size_t samples);
    std::size_t capacity() const noexcept { return _capacity; }

    // UI thread. Starts a new, empty recording.
    void begin() noexcept;
    // UI thread. Stops collecting; what was gathered stays until the next begin().
    void end() noexcept;
    bool active() const noexcept;
    // UI thread. A copy of the samples gathered by the current or last recording.
    std::vector<float> samples() const;
    // Blocks that did not fit into the reserved room since the last begin(), in samples
    // and in blocks.
    std::uint64_t dropped_samples() const noexcept {
        return _dropped.load(std::memory_order_relaxed);
    }
    std::uint64_t dropped_blocks() const noexcept {
        return _dropped_blocks.load(std::memory_order_relaxed);
    }

    // Audio thread. Appends one block when a recording is active; never blocks.
    void append(const float* block, std::size_t n) noexcept;

  private:
    static constexpr int kLengthBits = 40;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
    static constexpr std::uint64_t kActive = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kRecordingOne = std::uint64_t{1} << kLengthBits;
    static constexpr std::uint64_t kRecordingMask = ~(kLengthMask | kActive);

    std::unique_ptr<float[]> _data;
    std::size_t _capacity = 0;
    std::atomic<std::uint64_t> _control{0};
    std::atomic<std::uint64_t> _dropped{0};
    std::atomic<std::uint64_t> _dropped_blocks{0};
};

}  // namespace tidewell
