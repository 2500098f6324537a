// UTF-8 checks for the files we write and read back: the log must stay valid UTF-8, or it
// could never be pruned again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

// Checks UTF-8 fed in pieces of any size, so a character may straddle two pieces. Rejects
// what a strict decoder rejects: stray continuation bytes, overlong forms, surrogates and
// values above U+10FFFF.
class Utf8Validator {
  public:
    // False once any invalid byte has been seen (and from then on).
    bool feed(const char* data, std::size_t size);
    // True when everything fed so far is valid and no character is left half-finished.
    bool complete() const { return _state == kAccept; }
    bool failed() const { return _state == kReject; }

  private:
    static constexpr std::uint8_t kAccept = 0;
    static constexpr std::uint8_t kReject = 1;
    std::uint8_t _state = kAccept;
};

bool is_valid_utf8(std::string_view text);

// `text` with every invalid sequence replaced by U+FFFD, one per maximal invalid piece as
// a strict decoder with replacement would do it. Valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace tidewell
