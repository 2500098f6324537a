// The chain's log lines, formatted on the audio thread into a fixed buffer: no allocation,
// no locale, nothing that can block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tidewell {

// Stream status flags with PortAudio's bit values, so the callback's flags pass unchanged.
enum StreamStatusFlag : unsigned {
    kInputUnderflow = 0x1,
    kInputOverflow = 0x2,
    kOutputUnderflow = 0x4,
    kOutputOverflow = 0x8,
    kPrimingOutput = 0x10,
};

// A line of text built in place; what does not fit is cut off.
class FixedLine {
  public:
    static constexpr std::size_t kCapacity = 240;

    FixedLine& append(std::string_view text) noexcept;
    FixedLine& append_unsigned(std::uint64_t value) noexcept;
    FixedLine& append_hex(std::uint64_t value) noexcept;
    FixedLine& append_fixed(double value, int decimals) noexcept;
    std::string_view view() const noexcept { return {_text.data(), _length}; }
    void clear() noexcept { _length = 0; }

  private:
    std::array<char, kCapacity> _text{};
    std::size_t _length = 0;
};

// The callbacks whose input level is logged: 1, 10, 50 and every multiple of 500.
bool is_diagnostic_callback(std::uint64_t count) noexcept;

// "DSP callback #{count}: frames={n} level={note}", the note chosen by the input peak.
std::string_view format_callback_line(FixedLine& line, std::uint64_t count, std::size_t frames,
                                      float input_peak) noexcept;

// "DSP stream status: {flags}", the flags in words joined by ", ".
std::string_view format_stream_status_line(FixedLine& line, unsigned flags) noexcept;

}  // namespace tidewell
