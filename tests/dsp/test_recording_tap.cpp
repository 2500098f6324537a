// The live recorder's buffer between the audio thread and the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dsp/recording_tap.h"

namespace tidewell::testing {
namespace {

constexpr std::size_t kBlock = 64;

std::vector<float> block_of(float value) {
    return std::vector<float>(kBlock, value);
}

TEST(RecordingTap, KeepsTheBlocksAppendedWhileActiveInOrder) {
    RecordingTap tap;
    tap.reserve(10 * kBlock);
    tap.append(block_of(1).data(), kBlock);  // before begin: not recorded
    tap.begin();
    EXPECT_TRUE(tap.active());
    tap.append(block_of(2).data(), kBlock);
    tap.append(block_of(3).data(), kBlock);
    tap.end();
    EXPECT_FALSE(tap.active());
    tap.append(block_of(4).data(), kBlock);  // after end: not recorded
    std::vector<float> expected = block_of(2);
    expected.insert(expected.end(), kBlock, 3.0f);
    EXPECT_EQ(tap.samples(), expected);
    EXPECT_EQ(tap.samples(), expected);  // reading does not consume

    tap.begin();  // a new recording starts empty
    EXPECT_TRUE(tap.samples().empty());
}

TEST(RecordingTap, BlocksBeyondTheRoomAreDroppedAndCounted) {
    RecordingTap tap;
    tap.reserve(3 * kBlock);
    tap.begin();
    for (int b = 0; b < 5; ++b) tap.append(block_of(static_cast<float>(b)).data(), kBlock);
    EXPECT_EQ(tap.samples().size(), 3 * kBlock);
    EXPECT_EQ(tap.dropped_samples(), 2 * kBlock);
    EXPECT_EQ(tap.dropped_blocks(), 2u);
    tap.begin();
    EXPECT_EQ(tap.dropped_samples(), 0u);
    EXPECT_EQ(tap.dropped_blocks(), 0u);
}

TEST(RecordingTap, GrowingKeepsWhatWasGathered) {
    RecordingTap tap;
    tap.reserve(2 * kBlock);
    tap.begin();
    tap.append(block_of(7).data(), kBlock);
    tap.end();
    tap.reserve(100 * kBlock);
    EXPECT_EQ(tap.samples(), block_of(7));
    EXPECT_EQ(tap.capacity(), 100 * kBlock);
}

TEST(RecordingTap, UiHandOverNeverSeesATornOrForeignBlock) {
    // The audio side appends numbered blocks non-stop while the UI starts, ends and reads
    // recordings: each recording must be whole blocks with consecutive numbers.
    RecordingTap tap;
    tap.reserve(400 * kBlock);
    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> block(kBlock);
        float number = 0.0f;
        while (running.load()) {
            number += 1.0f;
            std::fill(block.begin(), block.end(), number);
            tap.append(block.data(), kBlock);
        }
    });
    for (int recording = 0; recording < 200; ++recording) {
        tap.begin();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        tap.end();
        const auto samples = tap.samples();
        ASSERT_EQ(samples.size() % kBlock, 0u);
        for (std::size_t at = 0; at < samples.size(); at += kBlock) {
            for (std::size_t i = 1; i < kBlock; ++i) ASSERT_EQ(samples[at + i], samples[at]);
            if (at > 0) {
                ASSERT_EQ(samples[at], samples[at - kBlock] + 1.0f);
            }
        }
    }
    running.store(false);
    audio.join();
}

}  // namespace
}  // namespace tidewell::testing
