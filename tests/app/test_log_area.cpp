// The on-screen log of a long-running window: it keeps the newest lines, the file keeps all.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace tidewell::testing {
namespace {

TEST(LogArea, KeepsTheNewestLinesOnScreenAndEveryRowInTheFile) {
    AppHarness h(AppOptions().with_ports({}));
    TidewellApp& app = h.start_and_settle();
    // The start-up lines come first, so the last line logged is the last retry whatever
    // the pace of the machine.
    ASSERT_TRUE(h.wait_logged("Initial startup refresh skipped: radio not connected."));
    const int limit = MessageLog::SCREEN_LOG_LINES;
    const int logged = limit + 150;
    for (int i = 0; i < logged; ++i) {
        app._log("retry " + std::to_string(i));
        // Several drains along the way, as a running program has them.
        if (i % 2000 == 0) h.pump_for(150);
    }
    const std::string last = "retry " + std::to_string(logged - 1);
    ASSERT_TRUE(h.pump_until([&] {
        const auto lines = h.screen_lines();
        return !lines.empty() && lines.back().find(last) != std::string::npos;
    }));

    // Exactly the newest lines stay: the retries on screen are the last ones logged, in
    // order, and a start-up line or two may sit among them.
    const auto lines = h.screen_lines();
    ASSERT_EQ(static_cast<int>(lines.size()), limit);
    std::vector<int> kept;
    for (const auto& line : lines) {
        const auto at = line.find("] retry ");
        if (at != std::string::npos) kept.push_back(std::stoi(line.substr(at + 8)));
    }
    ASSERT_GE(static_cast<int>(kept.size()), limit - 5);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i], logged - static_cast<int>(kept.size()) + static_cast<int>(i));
    }

    int rows = 0;
    for (const auto& message : h.log_messages()) rows += message.rfind("retry ", 0) == 0;
    EXPECT_EQ(rows, logged);
}

}  // namespace
}  // namespace tidewell::testing
