// Band activity as files the operator keeps: a CSV of every reading of a band and the
// names of the time-stamped files in the data folder. No Qt.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "activity/activity_store.h"

namespace tidewell {

// The CSV's first row.
inline constexpr std::string_view ACTIVITY_CSV_HEADER = "time,frequency_hz,mode,raw,s_units,source";

// Every reading of `band` (scan and manual together, oldest first), one row each:
// local time with milliseconds ("2024-05-01 21:14:03.250"), hertz, mode name, raw reading,
// S units with the offset (two decimals), "scan" or "manual". Rows end with CR LF like the
// log file's. Only the header when the band has no readings.
std::string activity_csv(const ActivityStore& store, std::string_view band);

// "band_activity_40m_20240501_211403.csv" in `folder`, local time of `when`; when that
// name is taken, "_2", "_3"... is added before the extension, so no earlier file is replaced.
std::filesystem::path activity_file_path(const std::filesystem::path& folder, std::string_view band,
                                         std::time_t when, std::string_view extension);

}  // namespace tidewell
