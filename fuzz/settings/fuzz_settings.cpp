// Arbitrary bytes as Tidewell_Settings.json, read from the program's folder and as the
// package copy. Loading never throws; every key comes out with a value of its own type,
// the one the stored value converts to or else the default (judged here against the
// conversion rules, applied to the input parsed on its own); the written form of those
// values loads back to the same values and is written again byte for byte; a package copy
// is written beside the program exactly when it is a JSON object.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "files/settings_file.h"
#include "fuzz_support.h"

namespace tidewell {
namespace {

using fuzzing::check;
using fuzzing::fail;
using Json = nlohmann::ordered_json;

LoadedSettings load_guarded(const std::filesystem::path& folder,
                            std::optional<std::string_view> package_copy) {
    try {
        return load_settings(folder, package_copy);
    } catch (const std::exception& error) {
        fail(std::string("load threw: ") + error.what());
    } catch (...) {
        fail("load threw");
    }
}

// What a stored value must become, from the rules alone.
SettingValue expected_value(const SettingKey& key, const Json* stored) {
    if (stored != nullptr) {
        switch (key.type) {
            case SettingType::Text:
                if (stored->is_string()) return stored->get<std::string>();
                if (stored->is_number()) return stored->dump();
                break;
            case SettingType::Integer:
                if (stored->is_number_integer() && !stored->is_number_unsigned()) {
                    return static_cast<long long>(stored->get<std::int64_t>());
                }
                if (stored->is_number_unsigned() &&
                    stored->get<std::uint64_t>() <= std::uint64_t{INT64_MAX}) {
                    return static_cast<long long>(stored->get<std::uint64_t>());
                }
                if (stored->is_number_float()) {
                    const double value = stored->get<double>();
                    if (std::isfinite(value) && std::trunc(value) == value &&
                        std::fabs(value) < 9.2e18) {
                        return static_cast<long long>(value);
                    }
                }
                break;
            case SettingType::Flag:
                if (stored->is_boolean()) return stored->get<bool>();
                break;
            case SettingType::Real:
                if (stored->is_number() && std::isfinite(stored->get<double>())) {
                    return stored->get<double>();
                }
                break;
        }
    }
    return key.default_value;
}

std::size_t type_index(SettingType type) {
    switch (type) {
        case SettingType::Text:
            return 0;
        case SettingType::Integer:
            return 1;
        case SettingType::Flag:
            return 2;
        case SettingType::Real:
            return 3;
    }
    fail("unknown setting type");
}

void check_values(const SettingsValues& values, const Json& document) {
    check(values.size() == kSettingCount, "not one value per key");
    for (const auto& key : settings_schema()) {
        const auto found = values.find(key.name);
        check(found != values.end(), "a key has no value");
        const SettingValue& value = found->second;
        check(value.index() == type_index(key.type), "a value of the wrong type");
        if (const double* real = std::get_if<double>(&value)) {
            check(std::isfinite(*real), "a real that is not finite");
        }
        const Json* stored = nullptr;
        if (document.is_object()) {
            const auto it = document.find(std::string(key.name));
            if (it != document.end()) stored = &*it;
        }
        // Whole reals at the very edge of the integer range are judged by type only.
        const SettingValue expected = expected_value(key, stored);
        if (!(stored && stored->is_number_float() && key.type == SettingType::Integer &&
              std::fabs(stored->get<double>()) > 9.0e18)) {
            check(value == expected, "a value differs from its conversion");
        }
    }
}

// The written form loads back to the same values and is itself written unchanged.
void check_round_trip(const SettingsValues& values) {
    std::string text;
    try {
        text = settings_file_text(values);
    } catch (const std::exception& error) {
        fail(std::string("writing loaded values threw: ") + error.what());
    }
    const auto folder = fuzzing::scratch_folder() / "rewritten";
    std::filesystem::create_directories(folder);
    fuzzing::write_bytes(folder / SETTINGS_FILE_NAME, text);
    const LoadedSettings again = load_guarded(folder, std::nullopt);
    check(again.source == SettingsSource::ProgramFolder, "written form is unreadable");
    const SettingsValues reloaded = resolve_settings(again);
    check(reloaded == values, "written form loads to other values");
    check(settings_file_text(reloaded) == text, "written form changes when written again");
}

void check_settings(std::string_view input) {
    fuzzing::clear_scratch_folder();
    const Json document = Json::parse(input, nullptr, false);
    const bool is_object = !document.is_discarded() && document.is_object();

    // The file beside the program.
    const auto program = fuzzing::scratch_folder() / "program";
    std::filesystem::create_directories(program);
    fuzzing::write_bytes(program / SETTINGS_FILE_NAME, input);
    const LoadedSettings loaded = load_guarded(program, std::nullopt);
    check(loaded.source == (is_object ? SettingsSource::ProgramFolder : SettingsSource::Unreadable),
          "file source");
    check(fuzzing::read_bytes(program / SETTINGS_FILE_NAME) == input, "loading changed the file");
    const SettingsValues values = resolve_settings(loaded);
    check_values(values, is_object ? document : Json());
    check_round_trip(values);

    // The same bytes as the package copy on a first start.
    const auto fresh = fuzzing::scratch_folder() / "fresh";
    const LoadedSettings seeded = load_guarded(fresh, input);
    const auto beside = fresh / SETTINGS_FILE_NAME;
    check(seeded.source == (is_object ? SettingsSource::PackageCopy : SettingsSource::Unreadable),
          "package copy source");
    check(std::filesystem::exists(beside) == is_object, "package copy written or not");
    check(resolve_settings(seeded) == values, "package copy gives other values");
    if (is_object) {
        const LoadedSettings reread = load_guarded(fresh, std::nullopt);
        check(reread.source == SettingsSource::ProgramFolder, "seeded file unreadable");
        check(resolve_settings(reread) == values, "seeded file gives other values");
    }
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tidewell::check_settings(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
