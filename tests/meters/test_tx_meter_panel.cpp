// The TX Meters section on its own: rows, bar maxima, read-outs and the 2-second hold,
// driven by snapshots the way snapshot application drives it.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QProgressBar>
#include <memory>

#include "app/tidewell_app.h"
#include "meters/meter_panel_fixture.h"
#include "meters/tx_meter_panel.h"
#include "radio/meter_scales.h"

namespace tidewell::testing {
namespace {

// Feeds the panel snapshots at chosen times and compares its four bars and four read-outs with
// what a user should see. snapshot() sets the fake clock and then updates the panel;
// expect_shown() checks the widgets against a Shown row, which lists values and texts in the same
// order. The panel carries its held peak from one snapshot to the next, so the steps of a table
// depend on their order and on times that only rise. Each test starts with a new panel and
// therefore without a peak.
struct Shown {
    int power, alc, swr, comp;  // bar values
    const char* power_text;
    const char* alc_text;
    const char* swr_text;
    const char* comp_text;
};

// The fixture neither shows the window nor runs events: these tests read values and texts, not
// sizes or pixels.
class TxMeterPanelTest : public ::testing::Test {
  protected:
    void SetUp() override { panel = std::make_unique<TxMeterPanel>(ctx); }

    // tx sets both tx_active and mox, so the two flags never contradict each other. The clock is
    // set before the update because the hold is measured with it.
    void snapshot(double t, bool tx, int power, int alc, int swr, int comp) {
        Snapshot snap;
        snap.tx_active = tx;
        snap.mox = tx;
        snap.tx_power = power;
        snap.tx_alc = alc;
        snap.tx_swr = swr;
        snap.tx_comp = comp;
        ctx.now = start + t;
        panel->_update_tx_meters(snap);
    }

    void expect_shown(const Shown& s, double t) {
        EXPECT_EQ(panel->tx_power_bar()->value(), s.power) << "t=" << t;
        EXPECT_EQ(panel->tx_alc_bar()->value(), s.alc) << "t=" << t;
        EXPECT_EQ(panel->tx_swr_bar()->value(), s.swr) << "t=" << t;
        EXPECT_EQ(panel->tx_comp_bar()->value(), s.comp) << "t=" << t;
        EXPECT_EQ(panel->power_meter_var.get(), s.power_text) << "t=" << t;
        EXPECT_EQ(panel->alc_meter_var.get(), s.alc_text) << "t=" << t;
        EXPECT_EQ(panel->swr_meter_var.get(), s.swr_text) << "t=" << t;
        EXPECT_EQ(panel->comp_meter_var.get(), s.comp_text) << "t=" << t;
    }

    // Must stay above panel, which is built on it, and above start, which reads its clock.
    FakeAppContext ctx;
    std::unique_ptr<TxMeterPanel> panel;
    const double start = ctx.now;
};

TEST_F(TxMeterPanelTest, RowsStartEmptyWithTheirScales) {
    EXPECT_EQ(panel->section()->title(), "TX Meters");
    EXPECT_EQ(panel->tx_power_bar()->maximum(), kPowerMeterFullScaleRaw);
    EXPECT_EQ(panel->tx_alc_bar()->maximum(), kAlcMeterFullScaleRaw);
    EXPECT_EQ(panel->tx_swr_bar()->maximum(), kSwrMeterFullScaleRaw);
    EXPECT_EQ(panel->tx_comp_bar()->maximum(), kCompMeterFullScaleRaw);
    EXPECT_FALSE(panel->_tx_peak().has_value());
    // Without a snapshot the texts are a bare "0", with no percentage and no dash for SWR.
    expect_shown({0, 0, 0, 0, "0", "0", "0", "0"}, 0);

    // From the first snapshot on, a receiving radio shows the zero read-outs.
    snapshot(0.0, false, 0, 0, 0, 0);
    EXPECT_TRUE(panel->_tx_peak().has_value());
    expect_shown({0, 0, 0, 0, "0%", "0 (0%)", "—", "0 (0%)"}, 0);
}

// The hold counts from the last transmitting snapshot, not from the one that set the peak. The
// peaks date from 1.2 s and 2.4 s, yet they are still shown at 4.8 s and 5.6 s because the radio
// last transmitted at 3.6 s; at 5.7 s that is 2.1 s ago and they drop.
TEST_F(TxMeterPanelTest, TransmissionPeakHoldsTwoSecondsAfterItEnds) {
    const struct {
        double t;
        bool tx;
        int power, alc, swr, comp;
        Shown shown;
    } steps[] = {
        {0.0, false, 0, 0, 0, 0, {0, 0, 0, 0, "0%", "0 (0%)", "—", "0 (0%)"}},
        {1.2, true, 100, 3, 12, 80, {100, 3, 12, 80, "59%", "3 (8%)", "12 ≈1.5:1", "80 (27%)"}},
        {2.4, true, 150, 1, 20, 40, {150, 3, 20, 80, "88%", "3 (8%)", "20 ≈2:1", "80 (27%)"}},
        {3.6, true, 120, 0, 16, 60, {150, 3, 20, 80, "88%", "3 (8%)", "20 ≈2:1", "80 (27%)"}},
        // Receiving: meters read zero, the peaks stay for 2 s after the last TX snapshot.
        {4.8, false, 0, 0, 0, 0, {150, 3, 20, 80, "88%", "3 (8%)", "20 ≈2:1", "80 (27%)"}},
        {5.6, false, 0, 0, 0, 0, {150, 3, 20, 80, "88%", "3 (8%)", "20 ≈2:1", "80 (27%)"}},
        {5.7, false, 0, 0, 0, 0, {0, 0, 0, 0, "0%", "0 (0%)", "—", "0 (0%)"}},
    };
    for (const auto& s : steps) {
        snapshot(s.t, s.tx, s.power, s.alc, s.swr, s.comp);
        expect_shown(s.shown, s.t);
    }
}

TEST_F(TxMeterPanelTest, ReadingsBeyondTheBarAreShownAtItsEnd) {
    snapshot(0.0, true, 200, 50, 75, 255);
    // Power, ALC and SWR are cut to 170, 40 and 60, and the texts use the cut values. The
    // compression scale goes to 300, so 255 passes unchanged as 85%.
    expect_shown({170, 40, 60, 255, "100%", "40 (100%)", "60 HIGH", "255 (85%)"}, 0);
}

TEST_F(TxMeterPanelTest, SwrBandsJudgedOnTheShownValue) {
    const struct {
        int swr;
        const char* text;
    } cases[] = {{15, "15 ≈1.5:1"}, {16, "16 ≈2:1"}, {30, "30 ≈2:1"},
                 {31, "31 ≈3:1"},   {55, "55 ≈3:1"}, {56, "56 HIGH"}};
    // Runs on through all cases: 3.0 and 3.1, then 6.1 and 6.2. Each receiving snapshot after the
    // first comes 3 s after the last transmission, past the 2 s hold.
    double t = 0.0;
    for (const auto& c : cases) {
        // A fresh transmission for each reading: let the previous peak expire first.
        snapshot(t += 3.0, false, 0, 0, 0, 0);
        snapshot(t += 0.1, true, 50, 0, c.swr, 0);
        EXPECT_EQ(panel->swr_meter_var.get(), c.text) << c.swr;
        EXPECT_EQ(panel->tx_swr_bar()->value(), c.swr) << c.swr;
    }
}

}  // namespace
}  // namespace tidewell::testing
