#include "files/utf8.h"

#include <cstring>

namespace tidewell {

namespace {

// States besides accept (0) and reject (1): how many continuation bytes are still due,
// and for the first of them the narrower range that rules out overlong forms, surrogates
// and values above U+10FFFF.
constexpr std::uint8_t kNeed1 = 2;    // 80..BF
constexpr std::uint8_t kNeed2 = 3;    // 80..BF, 80..BF
constexpr std::uint8_t kNeed3 = 4;    // 80..BF x3
constexpr std::uint8_t kAfterE0 = 5;  // A0..BF, then one more
constexpr std::uint8_t kAfterED = 6;  // 80..9F, then one more
constexpr std::uint8_t kAfterF0 = 7;  // 90..BF, then two more
constexpr std::uint8_t kAfterF4 = 8;  // 80..8F, then two more

constexpr std::uint8_t kAcceptState = 0;
constexpr std::uint8_t kRejectState = 1;

std::uint8_t step(std::uint8_t state, unsigned char byte) {
    switch (state) {
        case kAcceptState:
            if (byte < 0x80) return kAcceptState;
            if (byte >= 0xC2 && byte <= 0xDF) return kNeed1;
            if (byte == 0xE0) return kAfterE0;
            if (byte == 0xED) return kAfterED;
            if (byte >= 0xE1 && byte <= 0xEF) return kNeed2;
            if (byte == 0xF0) return kAfterF0;
            if (byte >= 0xF1 && byte <= 0xF3) return kNeed3;
            if (byte == 0xF4) return kAfterF4;
            return kRejectState;
        case kNeed1:
            return byte >= 0x80 && byte <= 0xBF ? kAcceptState : kRejectState;
        case kNeed2:
            return byte >= 0x80 && byte <= 0xBF ? kNeed1 : kRejectState;
        case kNeed3:
            return byte >= 0x80 && byte <= 0xBF ? kNeed2 : kRejectState;
        case kAfterE0:
            return byte >= 0xA0 && byte <= 0xBF ? kNeed1 : kRejectState;
        case kAfterED:
            return byte >= 0x80 && byte <= 0x9F ? kNeed1 : kRejectState;
        case kAfterF0:
            return byte >= 0x90 && byte <= 0xBF ? kNeed2 : kRejectState;
        case kAfterF4:
            return byte >= 0x80 && byte <= 0x8F ? kNeed2 : kRejectState;
        default:
            return kRejectState;
    }
}

bool all_ascii(const unsigned char* p) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool Utf8Validator::feed(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    std::uint8_t state = _state;
    while (p < end && state != kRejectState) {
        // Log text is nearly all ASCII: skip it sixteen bytes at a time.
        if (state == kAcceptState) {
            while (end - p >= 16 && all_ascii(p)) p += 16;
            if (p == end) break;
        }
        state = step(state, *p++);
    }
    _state = state;
    return state != kRejectState;
}

bool is_valid_utf8(std::string_view text) {
    Utf8Validator validator;
    return validator.feed(text.data(), text.size()) && validator.complete();
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size()) {
        // Follow one character from its first byte; stop where it goes wrong.
        std::uint8_t state = kAcceptState;
        std::size_t next = at;
        do {
            state = step(state, static_cast<unsigned char>(text[next]));
            if (state == kRejectState) break;
            ++next;
        } while (state != kAcceptState && next < text.size());

        if (state == kAcceptState) {
            out.append(text.substr(at, next - at));
        } else {
            // One replacement for the broken piece; a bad first byte is consumed itself,
            // otherwise the byte that broke the character starts the next attempt.
            out += kReplacement;
            if (next == at) ++next;
        }
        at = next;
    }
    return out;
}

}  // namespace tidewell
