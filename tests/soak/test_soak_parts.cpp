// The soak program's own judgement: a fault it puts on must be one the simulator takes
// and one it can take off again; memory growth must be told from allocator noise.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "cat/clock.h"
#include "sim/rigsim_control.h"
#include "sim/sim_radio.h"
#include "soak/fault_plan.h"
#include "soak/memory_probe.h"

namespace tidewell::testing {
namespace {

using soak::FaultPlan;
using soak::MemoryTrack;

// Each fault gets its own radio, so nothing left over from one can affect the check of the next.
TEST(SoakFaultPlan, EveryFaultIsTakenAndFullyUndone) {
    FaultPlan plan(7, 10.0);
    for (int i = 0; i < 300; ++i) {
        const auto fault = plan.next_fault();
        SimRadio radio;
        for (const auto& line : fault.start) {
            EXPECT_TRUE(apply_control_line(radio, line).ok) << fault.name << ": " << line;
        }
        for (const auto& line : fault.end) {
            EXPECT_TRUE(apply_control_line(radio, line).ok) << fault.name << ": " << line;
        }
        const SimState state = radio.state();
        EXPECT_TRUE(state.powered && !state.transmitting() && radio.plugged()) << fault.name;
        // The state check covers power, transmit and cable; the description must also report no
        // fault left on.
        EXPECT_NE(describe(radio).find("faults: none"), std::string::npos)
            << fault.name << ": " << describe(radio);
    }
}

// Both plans get the same calls in the same order, and the hold time must agree as well as the
// start lines.
TEST(SoakFaultPlan, SameSeedSameFaults) {
    FaultPlan a(42, 10.0), b(42, 10.0);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(a.next_fault().start, b.next_fault().start);
        EXPECT_EQ(a.hold_s(), b.hold_s());
    }
}

TEST(SoakMemory, ReadsTheKernelFigures) {
    // VmPeak is there as a neighbour that must not be mistaken for VmHWM, and the tabs and padding
    // must be skipped.
    const auto reading = soak::parse_status(
        "Name:\ttidewell-soak\nVmPeak:\t  900000 kB\nVmHWM:\t   81234 kB\nVmRSS:\t   80000 kB\n"
        "Threads:\t9\n");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->hwm_kb, 81234);
    EXPECT_EQ(reading->rss_kb, 80000);
    EXPECT_EQ(reading->threads, 9);
    // A word in place of the RSS number, with no Threads line either, gives no reading at all
    // rather than a partial one.
    EXPECT_FALSE(soak::parse_status("VmRSS:\tlots kB\nVmHWM:\t1 kB\n"));
    EXPECT_TRUE(soak::read_own_memory());
}

TEST(SoakMemory, GrowthIsToldFromNoise) {
    struct Case {
        const char* what;
        long (*rss_at)(int minute);  // KB at each minute after warm-up
        bool growing;
    };
    // Over the 30 minutes the leak adds 9,000 KB and the creep only 1,200 KB. The spike falls on
    // the last sample and the dip on the first, so comparing just those two would show 6,000 KB
    // and 5,000 KB of growth where there is no trend.
    const Case cases[] = {
        {"flat with noise", [](int m) { return 80'000L + (m % 3) * 700; }, false},
        {"steady leak", [](int m) { return 80'000L + m * 300; }, true},
        {"one late spike", [](int m) { return m == 30 ? 86'000L : 80'000L; }, false},
        {"early dip, then flat", [](int m) { return m == 0 ? 75'000L : 80'000L; }, false},
        {"slow creep below the allowance", [](int m) { return 80'000L + m * 40; }, false},
    };
    for (const auto& c : cases) {
        MemoryTrack track(60.0);
        // If this sample counted, even the flat case would seem to grow by 30,000 KB.
        track.add(10.0, 50'000);  // during warm-up: not judged
        // Gives 31 samples from 60 s, just as warm-up ends, to 1860 s.
        for (int minute = 0; minute <= 30; ++minute)
            track.add(60.0 + minute * 60.0, c.rss_at(minute));
        const auto verdict = track.verdict();
        // Checked apart from the growth result, so that "not growing" cannot merely mean too
        // little data.
        EXPECT_TRUE(verdict.judged) << c.what;
        EXPECT_EQ(verdict.growing, c.growing) << c.what;
    }
}

}  // namespace
}  // namespace tidewell::testing
