// Turning a finished recording into what the operator shares: samples normalised to 0.95 of
// full scale, a 16-bit PCM mono WAV file in memory, its Base64 text and the three-line
// clipboard text, plus the recorder's status and log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

inline constexpr std::string_view kShareBeginMarker = "[FTDX10_AUDIO_WAV_BASE64]";
inline constexpr std::string_view kShareEndMarker = "[/FTDX10_AUDIO_WAV_BASE64]";
inline constexpr std::size_t kWavHeaderBytes = 44;

// When the peak magnitude is above 0.001 every sample is divided by it, multiplied by 0.95
// and clipped to ±1; then each is multiplied by 32767 and cut toward zero. Samples that
// are not finite count as 0, so a broken input block cannot poison the whole recording.
std::vector<std::int16_t> normalise_to_pcm16(std::span<const float> samples);

// RIFF/WAVE, one channel, 16-bit little-endian PCM at `rate`, a format and a data chunk
// only (44-byte header). Throws std::length_error past the format's 4 GB limit.
std::vector<std::uint8_t> wav_pcm16_mono(std::span<const std::int16_t> pcm, std::uint32_t rate);

// RFC 4648 Base64, standard alphabet, "=" padding, one line.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The marker line, the Base64 line and the closing marker line, joined by "\n", with no
// line break after the last.
std::string recording_share_text(std::string_view base64);

struct FinishedRecording {
    std::string base64;  // of the WAV file
    std::size_t wav_bytes = 0;
    double seconds = 0.0;
    std::string status;    // "Done: {seconds}s ({kb} KB) — click Copy"
    std::string log_line;  // "Recording complete: {seconds}s, {bytes} bytes WAV"
};

// Normalises, encodes and describes a recording at `rate`; empty when nothing was
// recorded. A rate below 1 counts as 1 for the duration.
std::optional<FinishedRecording> finish_recording(std::span<const float> samples, int rate);

}  // namespace tidewell
