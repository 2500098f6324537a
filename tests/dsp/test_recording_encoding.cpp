// What a finished recording becomes: 16-bit samples, the WAV file, its Base64 text, the
// clipboard text and the recorder's status and log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dsp/recording_encoding.h"

namespace tidewell::testing {
namespace {

// Decodes independently of the encoder under test. Each letter adds 6 bits and a byte leaves once
// 8 are waiting: "Zg==" gives 25 and 32, so bits = 1632, and 1632 >> 4 = 102, the letter f. The 4
// bits left over are padding and are dropped. Any other character throws, even a line break.
std::vector<std::uint8_t> base64_decode(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const auto v = alphabet.find(c);
        if (v == std::string::npos) throw std::invalid_argument("not Base64");
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // The cast keeps the low 8 bits, so older bits still in the accumulator do no harm,
            // nor does their overflow at the top.
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Only the top byte needs the cast: the others fit in an int after shifting, but a byte of
    // 0x80 or more shifted by 24 would not. The caller must make sure that four bytes are there.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::string text_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

TEST(NormaliseToPcm16, ScalesToNinetyFivePercentOfThePeakAndCutsTowardZero) {
    const struct {
        std::vector<float> in;
        std::vector<std::int16_t> out;
    } cases[] = {
        // Peak 0.5: scaled by 1.9, the loudest sample is 0.95 × 32767 = 31128.65 -> 31128.
        {{0.5f, -0.5f, 0.25f, -0.1f}, {31128, -31128, 15564, -6225}},
        // Peak 0.0005 is not above 0.001: stored as it is, 0.0005 × 32767 = 16.4 -> 16.
        {{0.0005f, -0.0005f, 0.0002f}, {16, -16, 6}},
        // Exactly silent.
        {{0.0f, 0.0f}, {0, 0}},
        // A large peak is scaled down the same way.
        {{4.0f, -2.0f}, {31128, -15564}},
        // Samples that are not numbers count as 0, also for the peak.
        {{std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity()},
         {0, 31128, 0}},
    };
    // The fourth sample of the first case shows the cut toward zero: -0.1 × 1.9 × 32767 = -6225.7
    // becomes -6225, where rounding would give -6226. In the last case, an infinity counted as the
    // peak would scale 0.5 down to nothing.
    for (const auto& c : cases) EXPECT_EQ(normalise_to_pcm16(c.in), c.out);
}

TEST(WavPcm16Mono, HeaderFieldsAndLittleEndianSamples) {
    for (const std::uint32_t rate : {48000u, 44100u}) {
        // 0x1234 has two different bytes, so a swapped order shows, and the negative values check
        // two's complement: -32767 is 0x8001, stored as 01 80.
        const std::vector<std::int16_t> pcm = {1, -1, 0x1234, -32767, 32767};
        const auto wav = wav_pcm16_mono(pcm, rate);
        ASSERT_EQ(wav.size(), 44u + 10u);
        EXPECT_EQ(text_at(wav, 0), "RIFF");
        // The RIFF size leaves out its own tag and size field, so it is the file length minus 8.
        EXPECT_EQ(u32_at(wav, 4), 36u + 10u);
        EXPECT_EQ(text_at(wav, 8), "WAVE");
        EXPECT_EQ(text_at(wav, 12), "fmt ");
        EXPECT_EQ(u32_at(wav, 16), 16u);
        EXPECT_EQ(u16_at(wav, 20), 1u);  // PCM
        EXPECT_EQ(u16_at(wav, 22), 1u);  // mono
        EXPECT_EQ(u32_at(wav, 24), rate);
        // Bytes per second: one channel of two bytes per sample. The next field is the size of one
        // such frame.
        EXPECT_EQ(u32_at(wav, 28), rate * 2);
        EXPECT_EQ(u16_at(wav, 32), 2u);
        EXPECT_EQ(u16_at(wav, 34), 16u);
        EXPECT_EQ(text_at(wav, 36), "data");
        EXPECT_EQ(u32_at(wav, 40), 10u);
        EXPECT_EQ(std::vector<std::uint8_t>(wav.begin() + 44, wav.end()),
                  (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x01, 0x80, 0xFF,
                                             0x7F}));
    }
    // No samples still give a complete header.
    EXPECT_EQ(wav_pcm16_mono({}, 8000).size(), 44u);
}

TEST(Base64, Rfc4648TestVectors) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},  // the two last letters of the alphabet
    };
    for (const auto& c : cases) {
        // Char may be signed, but the conversion to uint8_t wraps, so "\xfb" arrives as 251.
        const std::vector<std::uint8_t> bytes(c.in.begin(), c.in.end());
        EXPECT_EQ(base64_encode(bytes), c.out) << c.in;
    }
}

TEST(FinishRecording, ThreeSecondsAt48kHzGiveTheExpectedFileTextsAndShareText) {
    std::vector<float> samples(3 * 48000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i)));
    }
    const auto done = finish_recording(samples, 48000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->wav_bytes, 44u + 288000u);
    EXPECT_DOUBLE_EQ(done->seconds, 3.0);
    // 288044 ÷ 1024 = 281.3, shown as whole KB.
    EXPECT_EQ(done->status, "Done: 3.0s (281 KB) — click Copy");
    EXPECT_EQ(done->log_line, "Recording complete: 3.0s, 288044 bytes WAV");

    const std::string share = recording_share_text(done->base64);
    const auto first_break = share.find('\n');
    const auto second_break = share.find('\n', first_break + 1);
    // One check covers both breaks: if the first is missing, first_break + 1 wraps to 0 and the
    // second search fails as well.
    ASSERT_NE(second_break, std::string::npos);
    EXPECT_EQ(share.find('\n', second_break + 1), std::string::npos);  // exactly three lines
    EXPECT_EQ(share.substr(0, first_break), "[FTDX10_AUDIO_WAV_BASE64]");
    EXPECT_EQ(share.substr(second_break + 1), "[/FTDX10_AUDIO_WAV_BASE64]");
    // Takes only what lies between the two breaks. The decoder throws on anything outside the
    // alphabet, so this also proves that the middle line is pure Base64.
    const auto wav = base64_decode(share.substr(first_break + 1, second_break - first_break - 1));
    EXPECT_EQ(wav, wav_pcm16_mono(normalise_to_pcm16(samples), 48000));
    EXPECT_EQ(u32_at(wav, 24), 48000u);
}

TEST(FinishRecording, RateAndDurationEdges) {
    const std::vector<float> block(1280 * 103, 0.1f);  // a live recording's whole blocks
    const auto at_44k = finish_recording(block, 44100);
    ASSERT_TRUE(at_44k);
    // The file has 2 × 131840 + 44 = 263724 bytes, which is 257.5 KB: the size is cut to 257,
    // while the 2.99 seconds are rounded to 3.0.
    EXPECT_EQ(at_44k->status, "Done: 3.0s (257 KB) — click Copy");  // 131840 samples, 2.99 s
    EXPECT_EQ(u32_at(base64_decode(at_44k->base64), 24), 44100u);

    // Dividing by a rate of 0 would give no usable duration. At 1 Hz, five samples last 5 seconds
    // and take 44 + 10 bytes.
    const auto at_zero = finish_recording(std::vector<float>(5, 0.1f), 0);  // counts as 1 Hz
    ASSERT_TRUE(at_zero);
    EXPECT_EQ(at_zero->log_line, "Recording complete: 5.0s, 54 bytes WAV");

    // An empty recording gives no result at all, although wav_pcm16_mono would still build a
    // header for it.
    EXPECT_FALSE(finish_recording({}, 48000));
}

}  // namespace
}  // namespace tidewell::testing
