// The window's settings: which bound value each key of Tidewell_Settings.json feeds, and
// the file read into them and written from them.
#pragma once

#include <filesystem>

#include "app/app_vars.h"

namespace tidewell {

// Reads the settings file in `data_dir` (or the packaged copy, or the defaults) into the
// bound values; a key the file lacks leaves its value as it was.
void load_window_settings(AppVars& vars, const std::filesystem::path& data_dir);
// Writes every bound value's key to the settings file in `data_dir`; throws on a failed
// write.
void save_window_settings(AppVars& vars, const std::filesystem::path& data_dir);

}  // namespace tidewell
