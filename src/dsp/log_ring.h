// Hands log lines from the audio thread to the UI thread without allocating or locking:
// a fixed ring of fixed-size text slots, one producer (the audio callback) and one
// consumer (the UI's log drain). A full ring drops the new line and counts it, so the
// audio thread never waits for a slow UI.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

class DspLogRing {
  public:
    static constexpr std::size_t kSlots = 64;       // two seconds of one line per block
    static constexpr std::size_t kLineBytes = 240;  // longest line we write is ~130 bytes

    // Producer side (audio thread). Copies the text, cut at a UTF-8 character boundary if
    // it is longer than a slot. Returns false when the ring is full and the line dropped.
    bool push(std::string_view line) noexcept;

    // Consumer side (UI thread): takes the oldest line, if any.
    bool pop(std::string& line);

    std::uint64_t dropped() const noexcept { return _dropped.load(std::memory_order_relaxed); }

  private:
    struct Slot {
        std::size_t length = 0;
        std::array<char, kLineBytes> text{};
    };
    std::array<Slot, kSlots> _slots{};
    // Free-running counters; slot = counter % kSlots. Each is written by one side only.
    std::atomic<std::uint64_t> _head{0};  // next line to pop (consumer)
    std::atomic<std::uint64_t> _tail{0};  // next slot to fill (producer)
    std::atomic<std::uint64_t> _dropped{0};
};

}  // namespace tidewell
