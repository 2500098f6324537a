// The plain-text report: the answers first, then what was put back, then every exchange
// with the raw bytes the radio sent; and where it is written without overwriting another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catcheck/catcheck.h"
#include "catcheck/session.h"

namespace tidewell::catcheck {

// The report's default file name, in the current folder.
inline constexpr std::string_view DEFAULT_REPORT = "tidewell-catcheck-report.txt";

std::string format_report(const CheckOptions& options, const CheckResult& result,
                          const std::vector<TranscriptEntry>& transcript);

// `requested` when no file of that name exists, else the first free one of
// "name-2.txt", "name-3.txt"...; an existing report is never overwritten.
std::string free_report_path(const std::string& requested);

// Writes the text to a new file; returns an error message, or nothing when it worked.
std::optional<std::string> write_report(const std::string& path, const std::string& text);

}  // namespace tidewell::catcheck
