/*
 * Passes lines through a ring by two counters: push() fills the slot at the tail and then advances
 * it, pop() empties the slot at the head and then advances that. Each release store pairs with the
 * other side's acquire load.
 */
#include "dsp/log_ring.h"

#include <algorithm>

namespace tidewell {

bool DspLogRing::push(std::string_view line) noexcept {
    const std::uint64_t tail = _tail.load(std::memory_order_relaxed);
    // The difference of the counters is the number of lines waiting: tail 70 and head 6 make 64, a
    // full ring.
    if (tail - _head.load(std::memory_order_acquire) >= kSlots) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::size_t length = std::min(line.size(), kLineBytes);
    if (length < line.size()) {
        // Never leave half of a multi-byte character (the lines carry em dashes).
        while (length > 0 && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    Slot& slot = _slots[tail % kSlots];
    std::copy_n(line.data(), length, slot.text.data());
    slot.length = length;
    // Stored last, so the consumer never sees a slot whose text is half written.
    _tail.store(tail + 1, std::memory_order_release);
    return true;
}

bool DspLogRing::pop(std::string& line) {
    const std::uint64_t head = _head.load(std::memory_order_relaxed);
    if (head == _tail.load(std::memory_order_acquire)) return false;
    const Slot& slot = _slots[head % kSlots];
    line.assign(slot.text.data(), slot.length);
    // The slot is given back only after the copy, or the producer could overwrite it during the
    // read.
    _head.store(head + 1, std::memory_order_release);
    return true;
}

}  // namespace tidewell
