// The chain's log lines and their hand-over to the UI thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsp/chain_messages.h"
#include "dsp/log_ring.h"

namespace tidewell::testing {
namespace {

// Checks the text of the chain's log lines and the queue that carries them to the UI. The
// formatters write into a FixedLine that the caller supplies, and one FixedLine serves a whole run
// of cases, so each call has to replace what the last one left. A separate predicate picks the
// callback counts worth a line. DspLogRing then holds pushed lines until they are popped, oldest
// first, and refuses more once full. Both FixedLine and the ring have a fixed size in bytes, so
// the tests also cover text that does not fit.
TEST(CallbackLine, NoteChosenByTheInputPeakWithFourDecimals) {
    const struct {
        float peak;
        const char* line;
    } cases[] = {
        {0.0f,
         "DSP callback #1: frames=1408 level=SILENCE — check Windows mixer level for Line (USB "
         "AUDIO CODEC)"},
        {0.0009f,
         "DSP callback #1: frames=1408 level=SILENCE — check Windows mixer level for Line (USB "
         "AUDIO CODEC)"},
        {0.001f,
         "DSP callback #1: frames=1408 level=very low (0.0010) — check Windows Volume Mixer and "
         "radio USB AF level in radio MENU"},
        {0.04996f,
         "DSP callback #1: frames=1408 level=very low (0.0500) — check Windows Volume Mixer and "
         "radio USB AF level in radio MENU"},
        {0.05f, "DSP callback #1: frames=1408 level=OK (0.0500)"},
        {0.01265f,  // 0.0126499999 as a float: rounded from the binary value, not the decimal
         "DSP callback #1: frames=1408 level=very low (0.0126) — check Windows Volume Mixer and "
         "radio USB AF level in radio MENU"},
        {1.5f, "DSP callback #1: frames=1408 level=OK (1.5000)"},
    };
    FixedLine line;
    // The class is chosen from the unrounded peak: 0.04996 prints as 0.0500 but is still very low,
    // while 0.05 itself is OK.
    for (const auto& c : cases) {
        EXPECT_EQ(format_callback_line(line, 1, 1408, c.peak), c.line) << c.peak;
    }
    EXPECT_EQ(format_callback_line(line, 123456789012ULL, 256, 0.25f),
              "DSP callback #123456789012: frames=256 level=OK (0.2500)");
}

TEST(CallbackLine, LoggedAtOneTenFiftyAndEveryFiveHundred) {
    std::vector<std::uint64_t> logged;
    // Starts at 0 because 0 is also a multiple of 500 and must not be logged.
    for (std::uint64_t count = 0; count <= 2000; ++count) {
        if (is_diagnostic_callback(count)) logged.push_back(count);
    }
    EXPECT_EQ(logged, (std::vector<std::uint64_t>{1, 10, 50, 500, 1000, 1500, 2000}));
}

TEST(StreamStatusLine, FlagsInWordsJoinedByCommas) {
    const struct {
        unsigned flags;
        const char* line;
    } cases[] = {
        {kInputOverflow, "DSP stream status: input overflow"},
        {kInputUnderflow | kOutputUnderflow,
         "DSP stream status: input underflow, output underflow"},
        {kOutputOverflow | kPrimingOutput, "DSP stream status: output overflow, priming output"},
        {0x1F,
         "DSP stream status: input underflow, input overflow, output underflow, output overflow, "
         "priming output"},
        {kInputOverflow | 0x40, "DSP stream status: input overflow, flags 0x40"},
        {0x100, "DSP stream status: flags 0x100"},
    };
    FixedLine line;
    // Bits without a name are gathered into one hex remainder after the named ones, so 0x40 beside
    // an overflow still shows.
    for (const auto& c : cases) EXPECT_EQ(format_stream_status_line(line, c.flags), c.line);
}

TEST(FixedLine, CutsLongTextAtACharacterBoundary) {
    FixedLine line;
    // At most one byte is left after the x's, and an em dash takes three in UTF-8, so the whole
    // dash goes, and the tail with it.
    line.append(std::string(FixedLine::kCapacity - 1, 'x')).append("—tail");
    EXPECT_EQ(line.view(), std::string(FixedLine::kCapacity - 1, 'x'));  // no half em dash
}

TEST(DspLogRing, HandsLinesOverInOrderAndDropsWhenFull) {
    DspLogRing ring;
    std::string line;
    EXPECT_FALSE(ring.pop(line));
    for (std::size_t i = 0; i < DspLogRing::kSlots; ++i) {
        EXPECT_TRUE(ring.push("line " + std::to_string(i)));
    }
    // A full ring turns the new line away and counts it; the lines already waiting stay, as the
    // pops below show.
    EXPECT_FALSE(ring.push("one too many"));
    EXPECT_EQ(ring.dropped(), 1u);
    ASSERT_TRUE(ring.pop(line));
    EXPECT_EQ(line, "line 0");
    EXPECT_TRUE(ring.push("after a pop"));  // the freed slot is used again
    for (std::size_t i = 1; i < DspLogRing::kSlots; ++i) {
        ASSERT_TRUE(ring.pop(line));
        EXPECT_EQ(line, "line " + std::to_string(i));
    }
    ASSERT_TRUE(ring.pop(line));
    EXPECT_EQ(line, "after a pop");
    EXPECT_FALSE(ring.pop(line));
}

TEST(DspLogRing, OverlongLineIsCutAtACharacterBoundary) {
    DspLogRing ring;
    // Two bytes remain for a three-byte dash, so neither dash may leave a part behind.
    const std::string text = std::string(DspLogRing::kLineBytes - 2, 'a') + "——";
    ring.push(text);
    std::string line;
    ASSERT_TRUE(ring.pop(line));
    EXPECT_EQ(line, std::string(DspLogRing::kLineBytes - 2, 'a'));
}

}  // namespace
}  // namespace tidewell::testing
