/*
 * Builds log text piece by piece in a FixedLine that the caller owns. The two format functions
 * clear the line first and then chain appends, all of which end in append(), the one place that
 * writes and cuts. The view they return points into that same line, so it holds only until the
 * line is next changed.
 */
#include "dsp/chain_messages.h"

#include <algorithm>
#include <charconv>

namespace tidewell {

FixedLine& FixedLine::append(std::string_view text) noexcept {
    // _length never exceeds kCapacity, so the subtraction cannot wrap; with 238 bytes used, a
    // 5-byte text gets n = 2.
    std::size_t n = std::min(text.size(), kCapacity - _length);
    // text[n] is the first byte left out, and it is in range because n < size. An em dash (E2 80
    // 94) with 2 bytes of room steps back over 94 and 80 to n = 0, so nothing of it is written.
    if (n < text.size()) {
        // Cut before a whole character, never inside one.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::copy_n(text.data(), n, _text.data() + _length);
    _length += n;
    return *this;
}

FixedLine& FixedLine::append_unsigned(std::uint64_t value) noexcept {
    // A 64-bit value has at most 20 decimal digits, so the conversion cannot run out of room and
    // ec needs no check.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

FixedLine& FixedLine::append_hex(std::uint64_t value) noexcept {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, 16);
    return append("0x").append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

FixedLine& FixedLine::append_fixed(double value, int decimals) noexcept {
    // Correctly rounded from the exact binary value, like printf's %.4f, but without the
    // C library's locale and its possible allocation for long numbers.
    char digits[360];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // The largest double has 309 digits before the point: with sign, point and 4 decimals it takes
    // 315 of the 360 characters. Only a far larger number of decimals ends in "?".
    if (ec != std::errc()) return append("?");
    return append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool is_diagnostic_callback(std::uint64_t count) noexcept {
    // Zero needs its own test because 0 % 500 is 0 too.
    return count == 1 || count == 10 || count == 50 || (count != 0 && count % 500 == 0);
}

std::string_view format_callback_line(FixedLine& line, std::uint64_t count, std::size_t frames,
                                      float input_peak) noexcept {
    const double peak = input_peak;
    line.clear();
    line.append("DSP callback #").append_unsigned(count);
    line.append(": frames=").append_unsigned(frames).append(" level=");
    if (peak < 0.001) {
        line.append("SILENCE — check Windows mixer level for Line (USB AUDIO CODEC)");
    } else if (peak < 0.05) {
        line.append("very low (").append_fixed(peak, 4);
        line.append(") — check Windows Volume Mixer and radio USB AF level in radio MENU");
    } else {
        line.append("OK (").append_fixed(peak, 4).append(")");
    }
    return line.view();
}

std::string_view format_stream_status_line(FixedLine& line, unsigned flags) noexcept {
    static constexpr struct {
        unsigned bit;
        std::string_view words;
    } kNames[] = {
        {kInputUnderflow, "input underflow"},   {kInputOverflow, "input overflow"},
        {kOutputUnderflow, "output underflow"}, {kOutputOverflow, "output overflow"},
        {kPrimingOutput, "priming output"},
    };
    line.clear();
    line.append("DSP stream status: ");
    bool first = true;
    // Bits named in the table are cleared from this copy, so what is left has no words: flags 0x21
    // gives "input underflow, flags 0x20".
    unsigned unknown = flags;
    for (const auto& name : kNames) {
        if ((flags & name.bit) == 0) continue;
        if (!first) line.append(", ");
        line.append(name.words);
        first = false;
        unknown &= ~name.bit;
    }
    if (unknown != 0) {
        if (!first) line.append(", ");
        line.append("flags ").append_hex(unknown);
    }
    return line.view();
}

}  // namespace tidewell
