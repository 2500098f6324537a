// The TX meter read-out rules and the 2-second peak hold, without a window.
#include <gtest/gtest.h>

#include "meters/tx_meter_readout.h"

namespace tidewell::testing {
namespace {

TEST(TxReadout, RowTexts) {
    EXPECT_EQ(power_readout(0, 170), "0%");
    EXPECT_EQ(power_readout(150, 170), "88%");
    EXPECT_EQ(alc_readout(0, 40), "0 (0%)");
    EXPECT_EQ(alc_readout(1, 40), "1 (2%)");
    EXPECT_EQ(alc_readout(40, 40), "40 (100%)");
    EXPECT_EQ(comp_readout(0, 300), "0 (0%)");
    EXPECT_EQ(comp_readout(255, 300), "255 (85%)");
}

TEST(TxReadout, SwrBands) {
    const struct {
        int shown;
        const char* text;
    } cases[] = {
        {0, "—"},        {1, "1 ≈1.5:1"}, {15, "15 ≈1.5:1"}, {16, "16 ≈2:1"}, {30, "30 ≈2:1"},
        {31, "31 ≈3:1"}, {55, "55 ≈3:1"}, {56, "56 HIGH"},   {60, "60 HIGH"},
    };
    for (const auto& c : cases) EXPECT_EQ(swr_readout(c.shown), c.text) << c.shown;
}

TEST(TxReadout, ShownValueIsLimitedToTheBar) {
    EXPECT_EQ(tx_shown_value(200, 170), 170);
    EXPECT_EQ(tx_shown_value(50, 40), 40);
    EXPECT_EQ(tx_shown_value(-3, 60), 0);
    EXPECT_EQ(tx_shown_value(255, 300), 255);
}

TEST(TxPeakHold, ClimbsWhileTransmittingAndHoldsTwoSecondsAfter) {
    TxPeak peak;
    const struct {
        double now;
        bool tx;
        TxReadings readings;
        int power;  // held peak after this snapshot
        int swr;
    } steps[] = {
        {100.0, true, {100, 5, 20, 10}, 100, 20},
        {101.2, true, {150, 3, 10, 30}, 150, 20},  // each meter keeps its own peak
        {102.4, true, {120, 2, 12, 20}, 150, 20},
        {103.6, false, {0, 0, 0, 0}, 150, 20},  // 1.2 s after the last TX snapshot
        {104.4, false, {0, 0, 0, 0}, 150, 20},  // exactly 2.0 s: still held
        {104.5, false, {0, 0, 0, 0}, 0, 0},     // more than 2 s: dropped
        {105.0, true, {40, 0, 0, 0}, 40, 0},    // a new transmission starts afresh
    };
    for (const auto& s : steps) {
        peak.update(s.tx, s.readings, s.now);
        EXPECT_EQ(peak.peak.power, s.power) << "t=" << s.now;
        EXPECT_EQ(peak.peak.swr, s.swr) << "t=" << s.now;
    }
    EXPECT_EQ(peak.peak.alc, 0);
    EXPECT_DOUBLE_EQ(peak.ts, 105.0);
}

TEST(TxPeakHold, ReceivingReadingsNeverRaiseThePeak) {
    TxPeak peak;
    peak.update(true, {50, 0, 0, 0}, 10.0);
    peak.update(false, {160, 30, 40, 200}, 11.0);  // meters read while receiving: ignored
    EXPECT_EQ(peak.peak.power, 50);
    EXPECT_EQ(peak.peak.comp, 0);
}

}  // namespace
}  // namespace tidewell::testing
