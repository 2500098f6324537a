// The settings file Tidewell_Settings.json beside the program: which keys it holds, in
// which order, with which types and defaults; how it is read (with the seed copy from the
// program's package on the first start) and how it is written.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell {

inline constexpr std::string_view SETTINGS_FILE_NAME = "Tidewell_Settings.json";

// The real file is about 1 KB. A larger one than this is treated as unreadable (all
// defaults, the file left in place) rather than read into memory.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

enum class SettingType { Text, Integer, Flag, Real };

// Text, integer, flag, real: the same types the window's bound values hold.
using SettingValue = std::variant<std::string, long long, bool, double>;

struct SettingKey {
    std::string_view name;
    SettingType type;
    SettingValue default_value;
};

inline constexpr std::size_t kSettingCount = 42;

// Every key in file order: connection, target, time-out, levels, scanner, S-meter offset,
// then the software-DSP values, then radio sharing, then whether the software-DSP section
// is shown (last, as the newest key: older files simply lack it).
const std::array<SettingKey, kSettingCount>& settings_schema();

// The key's place in settings_schema(), if it is one of ours.
std::optional<std::size_t> setting_index(std::string_view name);

// Values by key name. Keys missing here are saved with their defaults.
using SettingsValues = std::map<std::string, SettingValue, std::less<>>;

SettingsValues default_settings();

enum class SettingsSource {
    None,           // no file beside the program and no package copy
    ProgramFolder,  // read from the file beside the program
    PackageCopy,    // read from the package copy (and written beside the program)
    Unreadable,     // the file found could not be used: all defaults, nothing written
};

struct LoadedSettings {
    SettingsSource source = SettingsSource::None;
    // The stored JSON value of each key, in schema order; empty where the key is absent.
    std::array<std::optional<nlohmann::ordered_json>, kSettingCount> stored;
    std::string error;  // why the file was unreadable, for diagnostics only

    const std::optional<nlohmann::ordered_json>& stored_value(std::string_view name) const;
};

// Reads the file beside the program or, when there is none, `package_copy_text` (the seed
// copy, absent when the program does not run from its package). A package copy that
// parses is written beside the program as it is (a failure there is ignored). A file that
// cannot be read, is larger than kMaxSettingsFileBytes, is not JSON or whose top level is
// not an object gives no stored values and writes nothing. Never throws for file trouble.
LoadedSettings load_settings(const std::filesystem::path& program_dir,
                             std::optional<std::string_view> package_copy_text);

// A stored value as the key's type, or nothing when it cannot be one:
//   text    ← a string as it is, or a number as its JSON text (38400 → "38400", 7.2 → "7.2");
//   integer ← an integer, or a real with a whole value (240.0 → 240); no fractions, no text;
//   flag    ← true or false only;
//   real    ← any number (1 → 1.0).
// Everything else (null, arrays, objects, out-of-range numbers) has no value, so the
// caller keeps the default.
std::optional<SettingValue> convert_setting(SettingType type, const nlohmann::ordered_json& stored);

// Every key with its stored value where that converts, else its default.
SettingsValues resolve_settings(const LoadedSettings& loaded);

// The exact file text: all keys in schema order, two-space indent, non-ASCII as \u
// escapes, reals always with a fraction, no newline at the end. A value of another type
// than its key is converted as on loading; std::invalid_argument if that is impossible.
std::string settings_file_text(const SettingsValues& values);

// Replaces the file beside the program in one step (creating the folder if needed).
// Throws FileError with the system's reason when it cannot be written.
void save_settings(const std::filesystem::path& program_dir, const SettingsValues& values);

}  // namespace tidewell
