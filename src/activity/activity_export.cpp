/*
 * Turns one band's stored readings into CSV text and proposes a file path for it. Scan and manual
 * readings are merged into a single list in time order, whatever order the store holds them in.
 * Neither function writes a file.
 */
#include "activity/activity_export.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "files/csv.h"
#include "files/log_time.h"

namespace tidewell {

namespace {

std::string local_time_ms(std::int64_t time_ms) {
    // Floor division, so a time before the epoch still gets 0..999 milliseconds.
    std::int64_t seconds = time_ms / 1000;
    std::int64_t millis = time_ms % 1000;
    // For -1 ms the division gives 0 s and -1 ms, which becomes second -1 and ".999".
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", static_cast<int>(millis));
    return format_local_timestamp(static_cast<std::time_t>(seconds)) + ms;
}

// Band names go into file names: anything but letters and digits becomes "_".
std::string file_safe(std::string_view text) {
    std::string out;
    // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores.
    for (const char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("band") : out;
}

}  // namespace

std::string activity_csv(const ActivityStore& store, std::string_view band_name) {
    std::string out;
    out.append(ACTIVITY_CSV_HEADER).append("\r\n");
    const BandActivity* band = store.band(band_name);
    // An unknown band still gives a valid file with just the header.
    if (!band) return out;

    // Pointers into the store spare copying the readings; they hold only while the store is
    // unchanged.
    std::vector<const ActivityReading*> rows;
    rows.reserve(band->scan_readings + band->manual.size());
    for (const auto& sweep : band->sweeps)
        for (const auto& reading : sweep.readings) rows.push_back(&reading);
    for (const auto& reading : band->manual) rows.push_back(&reading);
    // Stable, so at equal times scan readings stay ahead of manual ones.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto* a, const auto* b) { return a->time_ms < b->time_ms; });

    out.reserve(out.size() + rows.size() * 56);
    char s_units[32];
    for (const ActivityReading* r : rows) {
        std::snprintf(s_units, sizeof s_units, "%.2f", static_cast<double>(r->s_units));
        append_csv_row(out, {local_time_ms(r->time_ms), std::to_string(r->hz),
                             store.mode_name(r->mode), std::to_string(r->raw), s_units,
                             r->source == ReadingSource::Scan ? "scan" : "manual"});
    }
    return out;
}

std::filesystem::path activity_file_path(const std::filesystem::path& folder, std::string_view band,
                                         std::time_t when, std::string_view extension) {
    const LocalDateTime t = local_date_time(when);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    const std::string stem = "band_activity_" + file_safe(band) + "_" + stamp;
    const std::string ext = "." + std::string(extension);
    std::filesystem::path path = folder / (stem + ext);
    std::error_code ignored;
    // A second export within the same second gets "_2". With the error_code form, a failed check
    // answers false instead of throwing, which ends the search with the current name.
    for (int n = 2; std::filesystem::exists(path, ignored) && n < 1000; ++n)
        path = folder / (stem + "_" + std::to_string(n) + ext);
    return path;
}

}  // namespace tidewell
