// Band activity as a CSV file: every reading comes back from the text as it was kept, in
// time order, and file names are time-stamped and never replace an earlier export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "activity/activity_export.h"
#include "activity/activity_samples.h"
#include "files/csv.h"
#include "files/file_fixture.h"
#include "files/log_time.h"

namespace tidewell {
namespace {

// Runs the exported text through the project's own CsvReader, so quoting and line ends are undone
// by the reader and the test compares plain fields. The header comes back as row 0.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::size_t at = 0;
    // Hands out the text in pieces of at most `capacity` bytes. `at` lives outside the lambda
    // because it must survive between calls; once it reaches the end, the return value is 0.
    CsvReader reader([&](char* buffer, std::size_t capacity, std::error_code&) {
        const std::size_t n = std::min(capacity, text.size() - at);
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    });
    std::vector<std::vector<std::string>> rows;
    // Any status but Row ends the loop, an error as much as the end of the text, so callers have
    // to check the number of rows.
    while (reader.next() == CsvReader::Status::Row)
        rows.emplace_back(reader.fields().begin(), reader.fields().end());
    return rows;
}

// "2024-05-01 21:14:03.250" read back to milliseconds since the epoch, through mktime.
std::int64_t parse_time_ms(const std::string& text) {
    // 19 characters of date and time, the dot and three digits make 23. A text of another shape
    // gives -1, which no expected time here equals.
    if (text.size() != 23 || text[19] != '.') return -1;
    const auto local = parse_log_timestamp(text.substr(0, 19));
    if (!local) return -1;
    std::tm tm{};
    tm.tm_year = local->year - 1900;
    tm.tm_mon = local->month - 1;
    tm.tm_mday = local->day;
    tm.tm_hour = local->hour;
    tm.tm_min = local->minute;
    tm.tm_sec = local->second;
    // -1 lets mktime work out whether summer time applies; a fixed 0 would put summer times an
    // hour off where clocks change.
    tm.tm_isdst = -1;
    // The length check leaves exactly three digits after the dot, so they are milliseconds as they
    // stand: "250" adds 250, "050" adds 50.
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000 + std::stoi(text.substr(20));
}

TEST(ActivityCsv, RoundTripsEveryReadingInTimeOrder) {
    ActivityStore store;
    store.set_s_meter_offset(-0.5);
    const double t0 = 1'714'590'843.25;
    auto scan = [&](std::int64_t hz, int raw, bool start, double t) {
        store.add_scan(testing::scan_run("40m", 7'000'000, 7'002'000),
                       testing::scan_step(hz, raw, start, t));
    };
    scan(7'000'000, 18, true, t0);
    scan(7'001'000, 150, false, t0 + 0.4);
    // Manual readings are kept apart from the sweeps, so this row lands third only if the export
    // merges both by time.
    store.add_manual("40m", "Unknown(G)", 7'074'000, 95, t0 + 0.6);  // between two steps
    scan(7'002'000, 0, false, t0 + 0.8);
    // Opens a second sweep at the first one's frequency, so only time can tell where this row
    // belongs.
    scan(7'000'000, 255, true, t0 + 1.2);
    // Another band's reading at the same moment as the first row; it must not show up in the 40m
    // text.
    store.add_scan(testing::scan_run("20m", 14'000'000, 14'350'000, 1000, "USB"),
                   testing::scan_step(14'074'000, 70, true, t0));

    const std::string text = activity_csv(store, "40m");
    EXPECT_TRUE(text.ends_with("\r\n"));
    const auto rows = parse_csv(text);
    // One header and five readings. This has to be an ASSERT, since the loop below indexes rows[i
    // + 1].
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "frequency_hz", "mode", "raw", "s_units",
                                                 "source"}));
    const struct {
        double t;
        std::int64_t hz;
        const char* mode;
        int raw;
        const char* source;
    } expected[] = {
        {t0, 7'000'000, "LSB", 18, "scan"},
        {t0 + 0.4, 7'001'000, "LSB", 150, "scan"},
        {t0 + 0.6, 7'074'000, "Unknown(G)", 95, "manual"},
        {t0 + 0.8, 7'002'000, "LSB", 0, "scan"},
        {t0 + 1.2, 7'000'000, "LSB", 255, "scan"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(parse_time_ms(row[0]), std::llround(expected[i].t * 1000));
        EXPECT_EQ(row[1], std::to_string(expected[i].hz));
        EXPECT_EQ(row[2], expected[i].mode);
        EXPECT_EQ(row[3], std::to_string(expected[i].raw));
        // S units on the meter's scale (an S unit is 6 dB above S9), offset added.
        const int raw = expected[i].raw;
        // For example, raw 150 is 26 above S9: 26 * 10 / 19 is 13.68 dB, or 2.28 S units, giving
        // 11.28 and 10.78 after the offset. Raw 0 comes out as -0.5, so the offset may take the
        // value below zero.
        const double s = raw <= 124 ? raw * 9.0 / 124 : 9 + (raw - 124) * 10.0 / 19 / 6;
        // The tolerance leaves room for a value rounded to two decimals.
        EXPECT_NEAR(std::stod(row[4]), s - 0.5, 0.005);
        EXPECT_EQ(row[5], expected[i].source);
    }

    // A band with no readings still gives the header line.
    EXPECT_EQ(activity_csv(store, "80m"), "time,frequency_hz,mode,raw,s_units,source\r\n");
}

class ActivityFiles : public testing::TempFolder {};

TEST_F(ActivityFiles, NamesAreTimeStampedAndNeverReplaceAnEarlierFile) {
    const std::time_t when = 1'714'590'843;
    // The expected stamp is built from local time, so the test holds in whatever time zone it
    // runs.
    const LocalDateTime t = local_date_time(when);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);

    const auto first = activity_file_path(dir, "40m", when, "csv");
    EXPECT_EQ(first, dir / ("band_activity_40m_" + std::string(stamp) + ".csv"));
    // With a file at the first path, the same band, second and extension clash, and the next name
    // gets "_2".
    testing::write_bytes(first, "x");
    const auto second = activity_file_path(dir, "40m", when, "csv");
    EXPECT_EQ(second, dir / ("band_activity_40m_" + std::string(stamp) + "_2.csv"));
    // A PNG of the same second is a different name already.
    EXPECT_EQ(activity_file_path(dir, "40m", when, "png").filename().string(),
              "band_activity_40m_" + std::string(stamp) + ".png");
    // Whatever a band is called, the name stays inside the folder.
    EXPECT_EQ(activity_file_path(dir, "../x/y", when, "csv").parent_path(), dir);
    // An empty band name is replaced by "band", so the name keeps its usual parts.
    EXPECT_TRUE(std::regex_match(activity_file_path(dir, "", when, "csv").filename().string(),
                                 std::regex("band_activity_band_[0-9]{8}_[0-9]{6}\\.csv")));
}

}  // namespace
}  // namespace tidewell
