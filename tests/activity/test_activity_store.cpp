// The store of band activity: readings grouped into sweeps per band, the S units with the
// offset, and the bounds that hold however long the scanner runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/activity_samples.h"
#include "activity/activity_store.h"

namespace tidewell {
namespace {

ActivityChange add(ActivityStore& store, const std::string& band, std::int64_t hz, int raw,
                   bool sweep_start, double time_s = 1'700'000'000.0) {
    return store.add_scan(testing::scan_run(band),
                          testing::scan_step(hz, raw, sweep_start, time_s));
}

// `sweeps` sweeps of `steps` readings each on `band`, as the scanner feeds them.
void feed_sweeps(ActivityStore& store, const std::string& band, int sweeps, int steps,
                 std::int64_t step_hz = 1000) {
    double t = 1'700'000'000.0;
    for (int s = 0; s < sweeps; ++s) {
        for (int i = 0; i < steps; ++i) {
            store.add_scan(
                testing::scan_run(band, 7'000'000, 7'300'000, step_hz),
                testing::scan_step(7'000'000 + i * step_hz, 18 + (i % 7), i == 0, t += 0.3));
        }
    }
}

TEST(ActivityStore, NoReadingMeansNoBand) {
    const ActivityStore store;
    EXPECT_EQ(store.band("40m"), nullptr);
    EXPECT_TRUE(store.band_names().empty());
    EXPECT_EQ(store.reading_bytes(), 0u);
}

TEST(ActivityStore, ReadingsFormSweepsThatStartAtARunOrAWrap) {
    ActivityStore store;
    // A run of three steps, a wrap, two steps; then a second run on the same band.
    const struct {
        std::int64_t hz;
        bool sweep_start;
    } steps[] = {{7'000'000, true}, {7'001'000, false}, {7'002'000, false},
                 {7'000'000, true}, {7'001'000, false}, {7'150'000, true}};
    std::vector<ActivityChange> changes;
    for (const auto& step : steps)
        changes.push_back(add(store, "40m", step.hz, 30, step.sweep_start));

    const BandActivity* band = store.band("40m");
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->sweeps.size(), 3u);
    EXPECT_EQ(band->scan_readings, 6u);
    std::vector<std::size_t> sizes;
    for (const auto& sweep : band->sweeps) sizes.push_back(sweep.readings.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 2, 1}));
    EXPECT_LT(band->sweeps[0].serial, band->sweeps[1].serial);
    EXPECT_LT(band->sweeps[1].serial, band->sweeps[2].serial);
    EXPECT_EQ(band->sweeps[0].readings[2].hz, 7'002'000);
    EXPECT_EQ(band->sweeps[0].from_hz, 7'000'000);
    EXPECT_EQ(band->sweeps[0].to_hz, 7'300'000);
    EXPECT_TRUE(changes[0].new_sweep);
    EXPECT_FALSE(changes[1].new_sweep);
    EXPECT_TRUE(changes[3].new_sweep);
    for (const auto& change : changes) EXPECT_FALSE(change.dropped);

    // A first reading that does not say it starts a sweep still opens one.
    EXPECT_TRUE(add(store, "20m", 14'000'000, 30, false).new_sweep);
}

TEST(ActivityStore, ReadingsStayWithTheirRunsBand) {
    // The operator picks another band in the scanner during a run: the run's readings still
    // belong to the band it started on, and a manual reading goes to the band it names.
    ActivityStore store;
    add(store, "40m", 7'000'000, 30, true);
    add(store, "40m", 7'001'000, 30, false);
    store.add_manual("20m", "USB", 14'074'000, 70, 1'700'000'001.0);
    ASSERT_NE(store.band("40m"), nullptr);
    EXPECT_EQ(store.band("40m")->scan_readings, 2u);
    EXPECT_TRUE(store.band("40m")->manual.empty());
    ASSERT_NE(store.band("20m"), nullptr);
    EXPECT_TRUE(store.band("20m")->sweeps.empty());
    ASSERT_EQ(store.band("20m")->manual.size(), 1u);
    const ActivityReading& manual = store.band("20m")->manual.front();
    EXPECT_EQ(manual.source, ReadingSource::Manual);
    EXPECT_EQ(store.mode_name(manual.mode), "USB");
    EXPECT_EQ(manual.time_ms, 1'700'000'001'000);
    EXPECT_EQ(store.band("40m")->sweeps[0].readings[0].source, ReadingSource::Scan);
    EXPECT_EQ(store.mode_name(store.band("40m")->sweeps[0].readings[0].mode), "LSB");
}

TEST(ActivityStore, SUnitsFollowTheMeterScaleWithTheOffset) {
    const struct {
        int raw;
        double offset;
        double s_units;
    } cases[] = {
        {0, 0.0, 0.0},
        {62, 0.0, 4.5},
        {124, 0.0, 9.0},
        {143, 0.0, 9.0 + 10.0 / 6.0},  // S9+10dB: an S unit is 6 dB
        {255, 0.0, 9.0 + 131.0 / 19.0 * 10.0 / 6.0},
        {300, 0.0, 9.0 + 131.0 / 19.0 * 10.0 / 6.0},  // beyond the scale: read as 255
        {-5, 0.0, 0.0},
        {124, -1.5, 7.5},
        {62, 0.25, 4.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.raw) + " offset " + std::to_string(c.offset));
        ActivityStore store;
        store.set_s_meter_offset(c.offset);
        add(store, "40m", 7'000'000, c.raw, true);
        const ActivityReading& r = store.band("40m")->sweeps[0].readings[0];
        EXPECT_NEAR(r.s_units, c.s_units, 1e-5);
        EXPECT_EQ(r.raw, std::clamp(c.raw, 0, 255));
    }
}

TEST(ActivityStore, BoundsKeepTheNewestReadings) {
    struct Case {
        const char* name;
        ActivityLimits limits;
        int sweeps;
        int steps;
        std::size_t kept_sweeps;
        std::size_t kept_readings;
    };
    const Case cases[] = {
        // Sweeps beyond the count drop off, oldest first.
        {"sweep count", {.max_sweeps = 200}, 250, 3, 200, 600},
        // Whole sweeps drop until the band is within its reading bound.
        {"reading bound", {.max_sweeps = 200, .max_scan_readings = 450}, 10, 100, 4, 400},
        // A single sweep over the bound (1 Hz steps over a wide range) loses its oldest part.
        {"one huge sweep", {.max_sweeps = 200, .max_scan_readings = 1000}, 1, 5000, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityStore store(c.limits);
        feed_sweeps(store, "40m", c.sweeps, c.steps);
        const BandActivity* band = store.band("40m");
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->sweeps.size(), c.kept_sweeps);
        EXPECT_LE(band->scan_readings, c.limits.max_scan_readings);
        if (c.kept_readings) {
            EXPECT_EQ(band->scan_readings, c.kept_readings);
        }
        std::size_t counted = 0;
        for (const auto& sweep : band->sweeps) counted += sweep.readings.size();
        EXPECT_EQ(counted, band->scan_readings);
        // The newest reading is always there, and what is kept runs up to it unbroken.
        const auto& last = band->sweeps.back().readings;
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back().hz, 7'000'000 + (c.steps - 1) * 1000);
        for (std::size_t i = 1; i < last.size(); ++i)
            ASSERT_EQ(last[i].hz - last[i - 1].hz, 1000) << "at " << i;
        for (std::size_t i = 1; i < band->sweeps.size(); ++i)
            EXPECT_EQ(band->sweeps[i].serial, band->sweeps[i - 1].serial + 1);
    }
}

TEST(ActivityStore, ManualReadingsAndBandsAreBoundedToo) {
    ActivityStore store(
        {.max_sweeps = 10, .max_scan_readings = 100, .max_manual = 3, .max_bands = 2});
    for (int i = 0; i < 5; ++i) store.add_manual("40m", "LSB", 7'100'000 + i, 40, 1000.0 + i);
    ASSERT_EQ(store.band("40m")->manual.size(), 3u);
    EXPECT_EQ(store.band("40m")->manual.front().hz, 7'100'002);

    // A third band pushes out the one heard from longest ago (40m, not 20m).
    store.add_manual("20m", "USB", 14'100'000, 40, 2000.0);
    store.add_manual("40m", "LSB", 7'100'100, 40, 1500.0);  // older than 20m's reading
    add(store, "15m", 21'000'000, 40, true, 3000.0);
    EXPECT_EQ(store.band("40m"), nullptr);
    EXPECT_NE(store.band("20m"), nullptr);
    EXPECT_NE(store.band("15m"), nullptr);
}

TEST(ActivityStore, MemoryStaysBoundedOverALongRun) {
    // Days of scanning: every band swept over and over, and one band at 1 Hz steps.
    const ActivityLimits limits;
    ActivityStore store(limits);
    const char* bands[] = {"160m", "80m", "60m", "40m", "30m", "20m",
                           "17m",  "15m", "12m", "10m", "6m",  "GEN"};
    for (const char* band : bands) feed_sweeps(store, band, 400, 301);
    feed_sweeps(store, "6m", 1, 400'000, 1);
    const std::size_t after_first = store.reading_bytes();
    for (const char* band : bands) feed_sweeps(store, band, 400, 301);
    feed_sweeps(store, "6m", 1, 400'000, 1);

    for (const char* band : bands) {
        const BandActivity* activity = store.band(band);
        ASSERT_NE(activity, nullptr) << band;
        EXPECT_LE(activity->sweeps.size(), limits.max_sweeps) << band;
        EXPECT_LE(activity->scan_readings, limits.max_scan_readings) << band;
    }
    // Each band holds at most its reading bound plus the growing sweep's spare capacity.
    const std::size_t per_band =
        2 * limits.max_scan_readings * sizeof(ActivityReading) + limits.max_sweeps * sizeof(Sweep);
    EXPECT_LE(store.reading_bytes(), std::size(bands) * per_band);
    EXPECT_LE(store.reading_bytes(), after_first + after_first / 10) << "still growing";
}

}  // namespace
}  // namespace tidewell
