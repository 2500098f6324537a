/*
 * Takes float samples to shareable text without keeping state between calls. finish_recording runs
 * the chain: scale to 16-bit, wrap as a WAV file in memory, encode as Base64, then word the status
 * and log lines. Framing the result with recording_share_text is a separate step for the caller.
 */
#include "dsp/recording_encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tidewell {

namespace {

void put_text(std::vector<std::uint8_t>& out, std::string_view four_chars) {
    out.insert(out.end(), four_chars.begin(), four_chars.end());
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// std::to_chars ignores the locale, so the decimal mark is always a dot. A value too long for the
// buffer gives "?".
std::string one_decimal(double value) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::vector<std::int16_t> normalise_to_pcm16(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float s : samples) {
        // Skipping non-finite samples matters here: an infinite peak would scale each finite
        // sample to zero.
        if (std::isfinite(s)) peak = std::max(peak, std::fabs(s));
    }
    // Near-silence is left unscaled, which avoids both boosting faint noise and dividing by zero.
    const bool scale = static_cast<double>(peak) > 0.001;
    std::vector<std::int16_t> pcm;
    pcm.reserve(samples.size());
    for (float s : samples) {
        if (!std::isfinite(s)) s = 0.0f;
        // With a peak of 0.5, a sample of 0.25 becomes 0.475 and is stored as 15564.
        if (scale) s = std::clamp(s / peak * 0.95f, -1.0f, 1.0f);
        pcm.push_back(static_cast<std::int16_t>(std::trunc(s * 32767.0f)));
    }
    return pcm;
}

std::vector<std::uint8_t> wav_pcm16_mono(std::span<const std::int16_t> pcm, std::uint32_t rate) {
    // The RIFF size field counts the data plus 36 header bytes, the 44-byte header less its first
    // 8, and must fit 32 bits. For 1000 samples it holds 2036.
    constexpr std::size_t kMaxData = std::numeric_limits<std::uint32_t>::max() - 36;
    if (pcm.size() > kMaxData / 2) throw std::length_error("recording too long for a WAV file");
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(kWavHeaderBytes + data_bytes);
    put_text(out, "RIFF");
    put_u32(out, 36 + data_bytes);
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put_u32(out, 16);  // format chunk size
    put_u16(out, 1);   // PCM
    put_u16(out, 1);   // channels
    put_u32(out, rate);
    put_u32(out, rate * 2);  // bytes per second
    put_u16(out, 2);         // bytes per frame
    put_u16(out, 16);        // bits per sample
    put_text(out, "data");
    put_u32(out, data_bytes);
    // The cast keeps the two's complement bits: -2 is written as FE FF.
    for (const std::int16_t s : pcm) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters, so 44 bytes need 60.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        // Only 24 bits are in use, so the top six need no mask. Bytes 77, 97, 110 give "TWFu".
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left over gives two characters and "==", two give three and "="; the single byte 77
    // becomes "TQ==".
    if (rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string recording_share_text(std::string_view base64) {
    std::string text;
    text.reserve(kShareBeginMarker.size() + base64.size() + kShareEndMarker.size() + 2);
    text.append(kShareBeginMarker).append("\n").append(base64).append("\n").append(kShareEndMarker);
    return text;
}

std::optional<FinishedRecording> finish_recording(std::span<const float> samples, int rate) {
    if (samples.empty()) return std::nullopt;
    const std::vector<std::uint8_t> wav = wav_pcm16_mono(
        normalise_to_pcm16(samples), rate > 0 ? static_cast<std::uint32_t>(rate) : 0);
    FinishedRecording done;
    done.base64 = base64_encode(wav);
    done.wav_bytes = wav.size();
    done.seconds = static_cast<double>(samples.size()) / static_cast<double>(rate < 1 ? 1 : rate);
    const std::string seconds = one_decimal(done.seconds);
    // Whole kilobytes, rounded down: 48000 samples at 48000 Hz make 96044 bytes, shown as 1.0s and
    // 93 KB.
    done.status =
        "Done: " + seconds + "s (" + std::to_string(wav.size() / 1024) + " KB) — click Copy";
    done.log_line =
        "Recording complete: " + seconds + "s, " + std::to_string(wav.size()) + " bytes WAV";
    return done;
}

}  // namespace tidewell
