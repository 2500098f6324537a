/*
 * Follows settings from JSON text on disk to typed values and back. load_settings chooses a source
 * (the program folder's file, a package copy or none), resolve_settings lays the usable stored
 * values over the defaults, and settings_file_text or save_settings writes the whole key set
 * again. The tests that load and save share the Settings fixture, which points the raw byte
 * helpers and the loader at the same file. Where the file form matters the expectations are exact
 * text: key order, indent, number form, escapes and the missing final newline.
 */
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/atomic_file.h"
#include "files/settings_file.h"

namespace tidewell::testing {
namespace {

using Json = nlohmann::ordered_json;

// Compared element by element with both the schema and the keys of a saved file, so a new key has
// to be added here at the position it has in the schema.
const std::vector<std::string> kKeyOrder = {"port",
                                            "baud",
                                            "rts_enabled",
                                            "target_band",
                                            "target_freq",
                                            "target_mode",
                                            "target_filter",
                                            "fine_step",
                                            "memory_slot",
                                            "tx_timeout_seconds",
                                            "tx_timeout_enabled",
                                            "tx_offset",
                                            "volume_pct",
                                            "sql_pct",
                                            "power_pct",
                                            "mic_gain_pct",
                                            "rf_gain_raw",
                                            "scan_from",
                                            "scan_to",
                                            "scan_step",
                                            "scan_mode",
                                            "scan_pause",
                                            "scan_min_s",
                                            "s_meter_offset_s",
                                            "dsp_output_gain",
                                            "pc_boost",
                                            "dsp_hum",
                                            "dsp_dnr",
                                            "dsp_notch",
                                            "dsp_nb",
                                            "dsp_tone",
                                            "dsp_hum_freq",
                                            "dsp_dnr_alpha",
                                            "dsp_nb_thresh",
                                            "dsp_tone_thresh",
                                            "dsp_notch_rate",
                                            "share_rigctld_enabled",
                                            "share_rigctld_port",
                                            "share_xmlrpc_enabled",
                                            "share_xmlrpc_port",
                                            "share_allow_ptt",
                                            "dsp_panel_visible"};

// Json is ordered_json, which keeps keys in the order they stand in the text; plain nlohmann::json
// would sort them by name and the order check would mean nothing. Malformed text makes parse
// throw, which fails the calling test.
std::vector<std::string> keys_of(const std::string& text) {
    std::vector<std::string> keys;
    const Json document = Json::parse(text);
    for (const auto& item : document.items()) keys.push_back(item.key());
    return keys;
}

class Settings : public TempFolder {
  protected:
    // The name is spelled out so that raw writes land on the very file load_settings opens in
    // `dir`; the two must stay in step.
    fs::path file() const { return dir / "Tidewell_Settings.json"; }
    // With no argument there is no package copy to fall back on, so an empty folder gives
    // SettingsSource::None. With one, an empty folder is seeded from it.
    LoadedSettings load(std::optional<std::string_view> package = std::nullopt) {
        return load_settings(dir, package);
    }
};

TEST(SettingsSchema, DefaultsSaveToTheSeedCopyByteForByte) {
    std::vector<std::string> names;
    for (const auto& key : settings_schema()) names.emplace_back(key.name);
    EXPECT_EQ(names, kKeyOrder);

    const std::string text = settings_file_text(default_settings());
    // Changing a default, the key order or the formatting therefore means updating the seed copy
    // as well.
    EXPECT_EQ(text, read_bytes(TIDEWELL_SEED_SETTINGS));
    // The comparison above would still pass if the writer and the seed copy changed together, so
    // these checks pin the form on their own: two-space indent, baud as text, reals with a
    // fraction.
    EXPECT_TRUE(text.starts_with("{\n  \"port\": \"\",\n  \"baud\": \"38400\",\n")) << text;
    EXPECT_NE(text.find("\n  \"dsp_output_gain\": 1.0,\n"), std::string::npos)
        << "1.0 keeps its fraction";
    EXPECT_NE(text.find("\n  \"s_meter_offset_s\": 0.0,\n"), std::string::npos);
    EXPECT_EQ(text.back(), '}') << "no newline after the closing brace";
}

TEST_F(Settings, AFileWithOnlyThePortGetsEveryKeyOnTheNextSave) {
    write_bytes(file(), R"({"port": "/dev/ttyUSB0"})");
    const auto loaded = load();
    EXPECT_EQ(loaded.source, SettingsSource::ProgramFolder);
    auto values = resolve_settings(loaded);
    auto expected = default_settings();
    expected["port"] = std::string("/dev/ttyUSB0");
    EXPECT_EQ(values, expected);
    // After resolving, a missing key looks the same as one stored with its default; only
    // stored_value on the loaded result still tells them apart.
    EXPECT_FALSE(loaded.stored_value("tx_timeout_enabled").has_value());
    EXPECT_FALSE(std::get<bool>(values.at("tx_timeout_enabled"))) << "the time-out stays disarmed";

    // The resolved values are saved, not the loaded ones, and that is how the keys missing from
    // the file get into it.
    save_settings(dir, values);
    const std::string text = read_bytes(file());
    EXPECT_EQ(keys_of(text), kKeyOrder);
    EXPECT_NE(text.find("\"port\": \"/dev/ttyUSB0\""), std::string::npos);
}

TEST_F(Settings, TypesAreWrittenAsTheFileExpects) {
    // Each number is stored in a form its key does not use: an integer for a real (1 is saved as
    // 1.0), a number for text (38400 as "38400"), a real for an integer (200.0 as 200). The port
    // holds characters outside ASCII.
    write_bytes(file(), R"({"s_meter_offset_s": 1, "baud": 38400, "rf_gain_raw": 200.0,
                           "dsp_nb_thresh": 7, "port": "COM3 — ü"})");
    save_settings(dir, resolve_settings(load()));
    const std::string text = read_bytes(file());
    EXPECT_NE(text.find("\"s_meter_offset_s\": 1.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"baud\": \"38400\","), std::string::npos) << text;
    EXPECT_NE(text.find("\"rf_gain_raw\": 200,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"dsp_nb_thresh\": 7.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"port\": \"COM3 \\u2014 \\u00fc\","), std::string::npos) << text;
    EXPECT_EQ(std::get<std::string>(resolve_settings(load()).at("port")), "COM3 — ü");
}

// Whether the software-DSP section is shown: the newest key, so files written before it
// lack it and must open the window as it opened then, with the section hidden.
TEST_F(Settings, TheDspSectionSwitchIsAFlagKeptAfterTheSharingKeys) {
    struct Case {
        const char* stored;  // the key's JSON value, or none for a file without the key
        bool shown;
    };
    // Only a JSON true shows the section. The text "true", the number 1, null and an array are not
    // converted to a flag, so they end up like a missing key.
    const Case cases[] = {
        {nullptr, false}, {"true", true}, {"false", false},
        {R"("true")", false}, {"1", false}, {"null", false}, {"[true]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        // The object stays open here so that a case can append its key; the closing brace is added
        // when the file is written. A null `stored` appends nothing.
        std::string text = R"({"port": "COM3", "share_allow_ptt": true)";
        if (c.stored) text += std::string(R"(, "dsp_panel_visible": )") + c.stored;
        write_bytes(file(), text + "}");
        const auto values = resolve_settings(load());
        EXPECT_EQ(std::get<bool>(values.at("dsp_panel_visible")), c.shown);
        EXPECT_EQ(std::get<std::string>(values.at("port")), "COM3") << "the rest still loads";

        save_settings(dir, values);
        const std::string saved = read_bytes(file());
        // Checking the end of the text proves three things at once: the switch is the last key, it
        // directly follows share_allow_ptt, and an unusable stored value has been replaced by a
        // real flag.
        EXPECT_TRUE(saved.ends_with(std::string("\n  \"share_allow_ptt\": true,\n"
                                                "  \"dsp_panel_visible\": ") +
                                    (c.shown ? "true" : "false") + "\n}"))
            << saved;
    }
}

TEST(SettingsConversion, StoredValuesBecomeTheKeyTypeOrNothing) {
    using T = SettingType;
    // An empty `value` means the stored value is refused.
    struct Case {
        T type;
        const char* stored;
        std::optional<SettingValue> value;
    };
    // Text takes a number as its digits but no flag. Integer takes a real without a fraction, so
    // 2.4e2 gives 240 while 240.5 is refused; 18446744073709551615 is 2^64 - 1 and, like 1e300,
    // does not fit a signed 64-bit integer. Real takes integers, Flag takes nothing but true and
    // false, and neither reads numbers or flags out of text.
    const Case cases[] = {
        {T::Text, R"("38400")", SettingValue(std::string("38400"))},
        {T::Text, "38400", SettingValue(std::string("38400"))},
        {T::Text, "7.2", SettingValue(std::string("7.2"))},
        {T::Text, "-3", SettingValue(std::string("-3"))},
        {T::Text, "true", std::nullopt},
        {T::Text, "null", std::nullopt},
        {T::Text, "[\"COM3\"]", std::nullopt},
        {T::Integer, "240", SettingValue(240LL)},
        {T::Integer, "-5", SettingValue(-5LL)},
        {T::Integer, "240.0", SettingValue(240LL)},
        {T::Integer, "2.4e2", SettingValue(240LL)},
        {T::Integer, "240.5", std::nullopt},
        {T::Integer, R"("240")", std::nullopt},
        {T::Integer, "true", std::nullopt},
        {T::Integer, "18446744073709551615", std::nullopt},
        {T::Integer, "1e300", std::nullopt},
        {T::Integer, "{}", std::nullopt},
        {T::Flag, "true", SettingValue(true)},
        {T::Flag, "false", SettingValue(false)},
        {T::Flag, "1", std::nullopt},
        {T::Flag, R"("true")", std::nullopt},
        {T::Real, "1", SettingValue(1.0)},
        {T::Real, "0.92", SettingValue(0.92)},
        {T::Real, "-1e-3", SettingValue(-0.001)},
        {T::Real, R"("1.0")", std::nullopt},
        {T::Real, "false", std::nullopt},
    };
    for (const auto& c : cases) {
        // The held type counts as well as the value: an integer 240 would not equal a real 240.0.
        EXPECT_EQ(convert_setting(c.type, Json::parse(c.stored)), c.value) << c.stored;
    }
}

TEST_F(Settings, WrongTypesKeepTheirDefaultsAndTheRestLoads) {
    write_bytes(file(), R"({"rts_enabled": "yes", "volume_pct": "loud", "pc_boost": null,
                           "tx_offset": 1500, "scan_pause": [1], "target_mode": "USB",
                           "unknown_key": 5})");
    // Comparing the whole map, not just the two good keys, also shows that unknown_key does not
    // reach the resolved values.
    const auto values = resolve_settings(load());
    auto expected = default_settings();
    expected["tx_offset"] = 1500LL;
    expected["target_mode"] = std::string("USB");
    EXPECT_EQ(values, expected);
}

TEST_F(Settings, UnusableFilesGiveDefaultsAndAreLeftAlone) {
    // Well-formed JSON, so only its size can get it refused: 10 bytes before the filler and 2
    // after it make kMaxSettingsFileBytes + 12.
    const std::string big = "{\"port\": \"" + std::string(kMaxSettingsFileBytes, 'x') + "\"}";
    const std::string deep =
        "{\"port\": " + std::string(400000, '[') + std::string(400000, ']') + "}";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"array at the top", R"(["port", "COM3"])"},
        {"a bare number", "42"},
        {"not JSON", "port=COM3"},
        {"cut off", R"({"port": "COM3", )"},
        {"empty", ""},
        {"not UTF-8", "{\"port\": \"COM\xFF\"}"},
        {"larger than the cap", big},
    };
    for (const auto& c : cases) {
        write_bytes(file(), c.content);
        // The package copy is good and names a port of its own, so a fallback to it would show up.
        // An unusable file in the program folder must win over the copy, or the operator's damaged
        // file would be overwritten by the seeding.
        const auto loaded = load(R"({"port": "from the package"})");
        EXPECT_EQ(loaded.source, SettingsSource::Unreadable) << c.name;
        EXPECT_EQ(resolve_settings(loaded), default_settings()) << c.name;
        EXPECT_EQ(read_bytes(file()), c.content) << c.name;
        // One name in the folder means that no temporary or backup file was left beside the
        // original.
        EXPECT_EQ(names_in(dir).size(), 1u) << c.name;
    }

    // Deeply nested junk parses without exhausting the stack; the key just keeps its default.
    write_bytes(file(), deep);
    EXPECT_EQ(resolve_settings(load()), default_settings());

    // A folder where the file should be counts as an unreadable file too.
    fs::remove(file());
    fs::create_directory(file());
    EXPECT_EQ(load(R"({"port": "x"})").source, SettingsSource::Unreadable);
}

TEST_F(Settings, PackageCopySeedsTheProgramFolderOnTheFirstStart) {
    const std::string package = R"({"port": "COM7", "s_meter_offset_s": 1, "extra": "ü"})";
    // This load also writes: with no file in the folder, the copy is stored there. It is not
    // passed through the schema, so s_meter_offset_s stays 1 where save_settings would write 1.0,
    // the unknown key survives and no defaults are added.
    const auto first = load(package);
    EXPECT_EQ(first.source, SettingsSource::PackageCopy);
    EXPECT_EQ(std::get<std::string>(resolve_settings(first).at("port")), "COM7");
    // Written in the file form, holding just what the copy holds.
    EXPECT_EQ(read_bytes(file()),
              "{\n  \"port\": \"COM7\",\n  \"s_meter_offset_s\": 1,\n  \"extra\": \"\\u00fc\"\n}");

    // A port different from the package's shows which source the second load used.
    write_bytes(file(), R"({"port": "COM8"})");
    const auto second = load(package);
    EXPECT_EQ(second.source, SettingsSource::ProgramFolder);
    EXPECT_EQ(std::get<std::string>(resolve_settings(second).at("port")), "COM8");
}

TEST_F(Settings, NoFileAnywhereOrABadPackageCopyWritesNothing) {
    EXPECT_EQ(load().source, SettingsSource::None);
    // A copy that cannot be used is reported as Unreadable, not None, even though the folder holds
    // no file.
    EXPECT_EQ(load("[1, 2]").source, SettingsSource::Unreadable);
    EXPECT_EQ(resolve_settings(load("not json")), default_settings());
    // Checked after all three loads, so neither a missing nor a bad copy may have created a file.
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(Settings, SavingRefusesValuesOfTheWrongKindAndFixesHarmlessOnes) {
    auto values = default_settings();
    values["pc_boost"] = 2LL;                                           // integer for a real: 2.0
    values["baud"] = 9600LL;                                            // number for text: "9600"
    values["dsp_dnr_alpha"] = std::numeric_limits<double>::infinity();  // no JSON form
    // Infinity falls back to the key's default, 0.92, instead of making the save fail.
    const std::string text = settings_file_text(values);
    EXPECT_NE(text.find("\"pc_boost\": 2.0,"), std::string::npos);
    EXPECT_NE(text.find("\"baud\": \"9600\","), std::string::npos);
    EXPECT_NE(text.find("\"dsp_dnr_alpha\": 0.92,"), std::string::npos);

    // Text has no conversion to a flag. Loading would quietly keep the default for such a value,
    // but saving throws.
    values["rts_enabled"] = std::string("yes");
    EXPECT_THROW(settings_file_text(values), std::invalid_argument);
}

}  // namespace
}  // namespace tidewell::testing
