/*
 * Loads, converts and saves the settings, kept as one JSON object whose names, types and defaults
 * come from a fixed table. load_settings takes the file in the program folder or, when there is
 * none, the package text, and keeps the raw JSON of the known names by table position.
 * resolve_settings turns that into typed values, with defaults filling the gaps. save_settings
 * goes the other way through settings_file_text. An unreadable source is reported in the load
 * result, while a value of the wrong type makes saving throw.
 */
#include "files/settings_file.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "files/atomic_file.h"
#include "files/file_system.h"

namespace tidewell {

namespace {

using Json = nlohmann::ordered_json;

// A row's position is also its index in LoadedSettings::stored and its place in the written file.
// Each default must already have the type its row names, because resolve_settings hands it out
// without converting it.
std::array<SettingKey, kSettingCount> make_schema() {
    using T = SettingType;
    const auto text = [](const char* value) { return SettingValue(std::string(value)); };
    const auto integer = [](long long value) { return SettingValue(value); };
    const auto flag = [](bool value) { return SettingValue(value); };
    const auto real = [](double value) { return SettingValue(value); };
    return {{
        {"port", T::Text, text("")},
        {"baud", T::Text, text("38400")},
        {"rts_enabled", T::Flag, flag(true)},
        {"target_band", T::Text, text("40m")},
        {"target_freq", T::Text, text("7.200000")},
        {"target_mode", T::Text, text("LSB")},
        {"target_filter", T::Text, text("FIL1")},
        {"fine_step", T::Text, text("100")},
        {"memory_slot", T::Text, text("1")},
        {"tx_timeout_seconds", T::Integer, integer(240)},
        {"tx_timeout_enabled", T::Flag, flag(false)},
        {"tx_offset", T::Integer, integer(1000)},
        {"volume_pct", T::Integer, integer(35)},
        {"sql_pct", T::Integer, integer(38)},
        {"power_pct", T::Integer, integer(50)},
        {"mic_gain_pct", T::Integer, integer(10)},
        {"rf_gain_raw", T::Integer, integer(128)},
        {"scan_from", T::Text, text("7.000000")},
        {"scan_to", T::Text, text("7.300000")},
        {"scan_step", T::Text, text("1000")},
        {"scan_mode", T::Text, text("LSB")},
        {"scan_pause", T::Integer, integer(4)},
        {"scan_min_s", T::Text, text("S5")},
        {"s_meter_offset_s", T::Real, real(0.0)},
        {"dsp_output_gain", T::Real, real(1.0)},
        {"pc_boost", T::Real, real(1.25)},
        {"dsp_hum", T::Flag, flag(true)},
        {"dsp_dnr", T::Flag, flag(true)},
        {"dsp_notch", T::Flag, flag(true)},
        {"dsp_nb", T::Flag, flag(true)},
        {"dsp_tone", T::Flag, flag(true)},
        {"dsp_hum_freq", T::Text, text("60")},
        {"dsp_dnr_alpha", T::Real, real(0.92)},
        {"dsp_nb_thresh", T::Real, real(6.0)},
        {"dsp_tone_thresh", T::Real, real(20.0)},
        {"dsp_notch_rate", T::Real, real(0.005)},
        {"share_rigctld_enabled", T::Flag, flag(false)},
        {"share_rigctld_port", T::Integer, integer(4532)},
        {"share_xmlrpc_enabled", T::Flag, flag(false)},
        {"share_xmlrpc_port", T::Integer, integer(12345)},
        {"share_allow_ptt", T::Flag, flag(false)},
        {"dsp_panel_visible", T::Flag, flag(false)},
    }};
}

// The file form: two-space indent, \u escapes, stray bytes replaced rather than thrown.
std::string dump_file_form(const Json& document) {
    return document.dump(2, ' ', true, Json::error_handler_t::replace);
}

// A non-finite double still becomes a JSON number here, but dump would write it as null, so
// settings_file_text has to sort it out beforehand.
Json to_json(const SettingValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// Reads at most kMaxSettingsFileBytes; nothing (with the reason) for anything else.
std::optional<std::string> read_capped(const std::filesystem::path& path, std::string& error) {
    std::error_code failure;
    FileHandle file = FileHandle::open(path, FileHandle::Mode::Read, failure);
    if (!file.is_open()) {
        error = file_error_text("read", path, failure);
        return std::nullopt;
    }
    const auto state = file.info(failure);
    if (!state) {
        error = file_error_text("read", path, failure);
        return std::nullopt;
    }
    // Checked on the open handle, so the file tested is the one that gets read. POSIX lets a
    // folder be opened for reading, and this gives it a clear message.
    if (!state->regular) {
        error = "Cannot read " + path_text(path) + ": not a regular file";
        return std::nullopt;
    }
    // The size is checked while reading too: the file may grow, or lie about its size.
    std::string text;
    char chunk[16384];
    for (;;) {
        const std::ptrdiff_t got = file.read(chunk, sizeof chunk, failure);
        if (got < 0) {
            error = file_error_text("read", path, failure);
            return std::nullopt;
        }
        if (got == 0) break;
        // Tested before appending, so the text never grows past the limit; a file of exactly that
        // size is accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxSettingsFileBytes) {
            error = "Cannot read " + path_text(path) + ": larger than " +
                    std::to_string(kMaxSettingsFileBytes) + " bytes";
            return std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// An error during the check counts as "not there".
bool path_exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

// Built on the first call and kept until the program ends, so references into the table stay
// valid.
const std::array<SettingKey, kSettingCount>& settings_schema() {
    static const auto schema = make_schema();
    return schema;
}

std::optional<std::size_t> setting_index(std::string_view name) {
    const auto& schema = settings_schema();
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (schema[i].name == name) return i;
    }
    return std::nullopt;
}

SettingsValues default_settings() {
    SettingsValues values;
    for (const auto& key : settings_schema()) values.emplace(key.name, key.default_value);
    return values;
}

const std::optional<Json>& LoadedSettings::stored_value(std::string_view name) const {
    // Gives unknown names something lasting to refer to. The caller cannot tell an unknown name
    // from a known one that was not stored.
    static const std::optional<Json> kNone;
    const auto index = setting_index(name);
    return index ? stored[*index] : kNone;
}

LoadedSettings load_settings(const std::filesystem::path& program_dir,
                             std::optional<std::string_view> package_copy_text) {
    LoadedSettings loaded;
    std::error_code ignored;
    std::filesystem::create_directories(program_dir, ignored);
    const auto beside = program_dir / SETTINGS_FILE_NAME;

    std::optional<std::string> text;
    std::string source_name = path_text(beside);
    // Existence alone decides the source: a file that is present but unreadable ends in an error
    // and does not fall back to the package copy.
    if (path_exists(beside)) {
        text = read_capped(beside, loaded.error);
        loaded.source = SettingsSource::ProgramFolder;
    } else if (package_copy_text) {
        if (package_copy_text->size() <= kMaxSettingsFileBytes) {
            text = std::string(*package_copy_text);
        } else {
            loaded.error = "The package copy of the settings is too large";
        }
        loaded.source = SettingsSource::PackageCopy;
        source_name = "the package copy of " + std::string(SETTINGS_FILE_NAME);
    } else {
        // With neither source nothing is stored, and resolve_settings will yield the defaults
        // throughout.
        return loaded;
    }

    // Parsing without exceptions: a bad file is an everyday event, not an error. The
    // parser is iterative, so deeply nested junk cannot exhaust the stack.
    Json document;
    if (text) document = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // Valid JSON is not enough: an array or a bare number parses but has no named settings.
    if (!text || document.is_discarded() || !document.is_object()) {
        // A more exact reason from the reading step is kept.
        if (loaded.error.empty())
            loaded.error = "Cannot read " + source_name + ": not a JSON object";
        loaded.source = SettingsSource::Unreadable;
        return loaded;
    }

    // Done only once the text has proved to be a JSON object, so junk is not copied. The whole
    // document is written, unknown names included, and the next start finds it in the program
    // folder.
    if (loaded.source == SettingsSource::PackageCopy) {
        try {
            replace_file_atomically(beside, dump_file_form(document));
        } catch (const std::exception&) {
            // The seed is a convenience; without it the next start reads the package again.
        }
    }

    // Moves the values out of the document, so it must come after the dump above. Names outside
    // the table are skipped, and types are not checked yet.
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (const auto index = setting_index(it.key()))
            loaded.stored[*index] = std::move(it.value());
    }
    return loaded;
}

// An empty result means the value does not fit the type. resolve_settings answers that with the
// default, settings_file_text mostly with an exception.
std::optional<SettingValue> convert_setting(SettingType type, const Json& stored) {
    switch (type) {
        case SettingType::Text:
            if (stored.is_string()) return SettingValue(stored.get<std::string>());
            // Accepts a number written without quotes: 38400 becomes "38400", and 7.2 becomes
            // "7.2", with no zeros added.
            if (stored.is_number()) return SettingValue(stored.dump());
            return std::nullopt;
        case SettingType::Integer:
            // Must come before the is_number_integer test, which is true for unsigned values too:
            // 9223372036854775808 would pass there and not fit a long long.
            if (stored.is_number_unsigned()) {
                const auto value = stored.get<std::uint64_t>();
                if (value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
                    return std::nullopt;
                }
                return SettingValue(static_cast<long long>(value));
            }
            if (stored.is_number_integer()) return SettingValue(stored.get<long long>());
            if (stored.is_number_float()) {
                // 240.0 is 240; 240.5 is not an integer and is not rounded into one.
                const double value = stored.get<double>();
                constexpr double kLimit = 9223372036854775808.0;  // 2^63
                // The lower bound is included and the upper one is not, because -2^63 fits a long
                // long and 2^63 does not. Casting a double outside that range is undefined, so the
                // test has to come first.
                if (std::isfinite(value) && value == std::trunc(value) && value >= -kLimit &&
                    value < kLimit) {
                    return SettingValue(static_cast<long long>(value));
                }
            }
            return std::nullopt;
        case SettingType::Flag:
            // Numbers and strings are not taken as flags, so 1 and "true" are both refused.
            if (stored.is_boolean()) return SettingValue(stored.get<bool>());
            return std::nullopt;
        case SettingType::Real:
            // Whole numbers are accepted as well: 1 is read as 1.0.
            if (stored.is_number()) {
                const double value = stored.get<double>();
                if (std::isfinite(value)) return SettingValue(value);
            }
            return std::nullopt;
    }
    return std::nullopt;
}

SettingsValues resolve_settings(const LoadedSettings& loaded) {
    SettingsValues values;
    const auto& schema = settings_schema();
    for (std::size_t i = 0; i < schema.size(); ++i) {
        std::optional<SettingValue> value;
        // A missing value and one of the wrong type end alike: "volume_pct": "80" is a string,
        // does not convert to an integer, and gives the default 35.
        if (loaded.stored[i]) value = convert_setting(schema[i].type, *loaded.stored[i]);
        values.emplace(schema[i].name, value ? std::move(*value) : schema[i].default_value);
    }
    return values;
}

std::string settings_file_text(const SettingsValues& values) {
    Json document = Json::object();
    // Goes by the table and not by `values`, so missing names are written with their defaults and
    // names outside the table are left out.
    for (const auto& key : settings_schema()) {
        const auto found = values.find(key.name);
        const SettingValue& given = found != values.end() ? found->second : key.default_value;
        // Uses the same conversion as loading, so what is written can be read back. An integer
        // setting given as the double 240.0 is written as 240.
        auto value = convert_setting(key.type, to_json(given));
        if (!value) {
            // A non-finite real has no JSON form; its default keeps the file loadable.
            if (std::holds_alternative<double>(given) && key.type == SettingType::Real) {
                value = key.default_value;
            } else {
                throw std::invalid_argument("Setting " + std::string(key.name) +
                                            " holds a value of the wrong type");
            }
        }
        document[std::string(key.name)] = to_json(*value);
    }
    return dump_file_form(document);
}

void save_settings(const std::filesystem::path& program_dir, const SettingsValues& values) {
    // The text is complete before the disk is touched, so a value of the wrong type throws while
    // the old file is still in place.
    const std::string text = settings_file_text(values);
    std::error_code ignored;
    std::filesystem::create_directories(program_dir, ignored);
    replace_file_atomically(program_dir / SETTINGS_FILE_NAME, text);
}

}  // namespace tidewell
