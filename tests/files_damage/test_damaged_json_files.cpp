// The whole window started over a damaged settings or memory file: it never crashes or
// asks anything, it takes what can be taken, it leaves the damaged file exactly as it was
// until the operator's next save, and that save leaves a good file and no temporary one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>

#include "files/settings_file.h"
#include "files_damage/damage_fixture.h"

namespace tidewell::testing {
namespace {

// Put in place of the data file before the window starts.
enum class Form { Bytes, Directory, NoPermission };

struct Damage {
    const char* name;
    Form form;
    std::function<std::string()> bytes;
};
void PrintTo(const Damage& value, std::ostream* out) {
    *out << value.name;
}

std::string cut_in_half(const std::string& text) {
    return text.substr(0, text.size() / 2);
}

std::string deeply_nested(const std::string& key) {
    const std::size_t depth = 100000;
    return "{\"" + key + "\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Skips a case that needs file permissions to bite: root reads whatever the bits say.
bool permissions_bite() {
    return ::geteuid() != 0;
}

// Writes the damage at `path`; false when the case cannot be set up here.
bool put_damage(const Damage& damage, const QString& path) {
    switch (damage.form) {
        case Form::Bytes:
            return write_bytes(path, damage.bytes());
        case Form::Directory:
            return QDir().mkpath(path) && write_bytes(path + "/inside", "keep me");
        case Form::NoPermission:
            return write_bytes(path, damage.bytes()) && ::chmod(path.toLocal8Bit(), 0) == 0;
    }
    return false;
}

std::string snapshot_of(const Damage& damage, const QString& path) {
    return damage.form == Form::Directory ? read_bytes(path + "/inside") : read_bytes(path);
}

// --- settings ----------------------------------------------------------------------------

const Damage kSettingsDamage[] = {
    {"Empty", Form::Bytes, [] { return std::string(); }},
    {"Truncated", Form::Bytes, [] { return cut_in_half(good_settings_text()); }},
    {"NotJson", Form::Bytes, [] { return std::string("\x00\xFF\xFEvolume_pct=61\n", 17); }},
    {"ArrayAtTheTop", Form::Bytes, [] { return std::string("[{\"volume_pct\": 61}]"); }},
    {"InvalidUtf8InAText", Form::Bytes,
     [] { return std::string("{\"volume_pct\": 61, \"port\": \"COM\xFF\"}"); }},
    // The JSON reader refuses a number no double can hold, and with it the whole file.
    {"NumberBeyondADouble", Form::Bytes,
     [] { return std::string(R"({"volume_pct": 61, "tx_timeout_seconds": 1e400})"); }},
    {"DeeplyNestedValue", Form::Bytes, [] { return deeply_nested("port"); }},
    {"Huge", Form::Bytes, [] { return std::string(2 << 20, ' ') + good_settings_text(); }},
    {"Directory", Form::Directory, nullptr},
    {"NoPermission", Form::NoPermission, [] { return good_settings_text(); }},
};

class DamagedSettings : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSettings, StartsOnDefaultsKeepsTheFileAndTheNextSaveRepairsIt) {
    const Damage& damage = GetParam();
    if (damage.form == Form::NoPermission && !permissions_bite())
        GTEST_SKIP() << "running as root: an unreadable file is still read";
    AppHarness h(AppOptions().with_ports({}));
    const QString path = h.settings_path();
    ASSERT_TRUE(put_damage(damage, path));
    const std::string before = snapshot_of(damage, path);

    h.start_and_settle();
    EXPECT_EQ(h.vars().volume_var.get(), 35) << "defaults, as if there were no file";
    EXPECT_EQ(h.vars().tx_timeout_seconds_var.get(), 240);
    EXPECT_EQ(h.vars().port_var.get(), "");
    EXPECT_TRUE(h.logged("No saved COM port — select a port and click Connect."));
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_EQ(snapshot_of(damage, path), before) << "loading never writes the file";

    h.vars().volume_var.set(44);
    h.close();
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
    if (damage.form == Form::Directory) {
        // Nothing can replace a folder: the save says why, and the folder is kept whole.
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(snapshot_of(damage, path), before);
        EXPECT_TRUE(h.logged_prefix("Error: settings not saved: "));
        return;
    }
    ::chmod(path.toLocal8Bit(), 0644);
    const auto saved = nlohmann::json::parse(read_bytes(path), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << "the save on closing writes a good file";
    EXPECT_EQ(saved.size(), kSettingCount);
    EXPECT_EQ(saved.value("volume_pct", 0), 44);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSettings, ::testing::ValuesIn(kSettingsDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Values of the wrong type or far out of range: each key that cannot be used keeps its
// default, the rest load, every control copes, and closing writes a file that loads again.
TEST(DamagedSettingsValues, WrongTypesAndWildNumbersNeitherCrashNorSpreadToTheFile) {
    AppHarness h(AppOptions().with_ports({}));
    ASSERT_TRUE(write_bytes(h.settings_path(), R"({
      "port": 5, "baud": [], "rts_enabled": "yes", "target_band": "900m",
      "target_freq": {"MHz": 7}, "memory_slot": "99", "tx_timeout_seconds": 240.5,
      "tx_timeout_enabled": 1, "tx_offset": -2.5, "volume_pct": 250, "sql_pct": -40,
      "power_pct": 9223372036854775807, "mic_gain_pct": 18446744073709551615,
      "rf_gain_raw": -9223372036854775808, "scan_step": null, "scan_pause": 1e18,
      "scan_min_s": "S99", "s_meter_offset_s": "one", "dsp_output_gain": 1e308,
      "dsp_hum_freq": true, "sql_pct_extra": 1})"));

    h.start_and_settle();
    AppVars& v = h.vars();
    EXPECT_EQ(v.port_var.get(), "5");  // a number stands for its text
    EXPECT_EQ(v.baud_var.get(), "38400");
    EXPECT_TRUE(v.rts_enabled_var.get());
    EXPECT_EQ(v.tx_timeout_seconds_var.get(), 240);
    EXPECT_FALSE(v.tx_timeout_enabled_var.get());
    EXPECT_EQ(v.tx_offset_var.get(), 1000);
    EXPECT_TRUE(h.dialogs().shown().empty());
    // The memory editor meets a slot it cannot address and says so.
    EXPECT_TRUE(h.logged("Memory slot must be 1-30, not \"99\""));

    h.close();
    const auto saved = nlohmann::json::parse(read_bytes(h.settings_path()), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.size(), kSettingCount);
    EXPECT_FALSE(saved.contains("sql_pct_extra"));
    EXPECT_TRUE(saved["baud"].is_string());
    EXPECT_TRUE(saved["tx_timeout_seconds"].is_number_integer());

    // What was written starts the next window without trouble.
    AppHarness again(AppOptions().with_ports({}));
    ASSERT_TRUE(write_bytes(again.settings_path(), saved.dump()));
    again.start_and_settle();
    EXPECT_TRUE(again.dialogs().shown().empty());
}

// --- memories ----------------------------------------------------------------------------

const Damage kMemoryDamage[] = {
    {"Empty", Form::Bytes, [] { return std::string(); }},
    {"Truncated", Form::Bytes, [] { return cut_in_half(good_memories_text()); }},
    {"NotJson", Form::Bytes, [] { return std::string("\x00\xFF\xFE 4: Net\n", 11); }},
    {"ArrayAtTheTop", Form::Bytes, [] { return std::string("[{\"name\": \"Net\"}]"); }},
    {"InvalidUtf8InAName", Form::Bytes,
     [] { return std::string("{\"4\": {\"name\": \"N\xE9t\"}}"); }},
    {"NameOfTheWrongType", Form::Bytes, [] { return std::string(R"({"4": {"name": ["Net"]}})"); }},
    {"DeeplyNestedValue", Form::Bytes, [] { return deeply_nested("4"); }},
    {"Huge", Form::Bytes, [] { return std::string(5 << 20, ' ') + good_memories_text(); }},
    {"Directory", Form::Directory, nullptr},
    {"NoPermission", Form::NoPermission, [] { return good_memories_text(); }},
};

class DamagedMemories : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedMemories, StartWithEmptySlotsReportTheFileAndKeepItUntilASave) {
    const Damage& damage = GetParam();
    if (damage.form == Form::NoPermission && !permissions_bite())
        GTEST_SKIP() << "running as root: an unreadable file is still read";
    AppHarness h(AppOptions().with_ports({}));
    const QString path = h.data_dir() + "/rig_memories.json";
    ASSERT_TRUE(put_damage(damage, path));
    const std::string before = snapshot_of(damage, path);

    h.start_and_settle();
    EXPECT_TRUE(h.logged_prefix("Memory load error from " + path.toStdString() + ": "));
    auto* list = h.widget<QListWidget>("memory_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 30);
    EXPECT_EQ(list->item(3)->text().toStdString(), " 4: 14.000000 20m USB/FIL1 \u2014 (empty)");
    EXPECT_TRUE(h.dialogs().shown().empty());
    EXPECT_EQ(snapshot_of(damage, path), before) << "loading never writes the file";

    // The operator saves slot 2.
    h.vars().memory_slot_var.set("2");
    auto* name = h.widget<QLineEdit>("memoryNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("Beacon");
    emit name->textEdited(name->text());
    h.click("memorySaveBtn");
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
    if (damage.form == Form::Directory) {
        EXPECT_TRUE(h.logged_prefix("Error: memories not saved: "));
        EXPECT_FALSE(h.logged("Saved memory slot 2"));
        EXPECT_EQ(snapshot_of(damage, path), before);
        return;
    }
    EXPECT_TRUE(h.logged("Saved memory slot 2"));
    ::chmod(path.toLocal8Bit(), 0644);
    const auto saved = nlohmann::json::parse(read_bytes(path), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.size(), 30u);
    EXPECT_EQ(saved["2"].value("name", ""), "Beacon");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedMemories, ::testing::ValuesIn(kMemoryDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// "Set Defaults" saves the settings and then the memory slot. When the memory file cannot
// be written, the operator must not be told that the slot was saved.
TEST(SetDefaultsWithUnwritableMemories, ReportsTheFailureAndClaimsNoSuccess) {
    AppHarness h(AppOptions().with_ports({}));
    const QString path = h.data_dir() + "/rig_memories.json";
    ASSERT_TRUE(QDir().mkpath(path));
    h.start_and_settle();
    h.vars().volume_var.set(52);
    h.click("setDefaultsButton");
    EXPECT_TRUE(h.logged_prefix("Error: memories not saved: "));
    EXPECT_FALSE(h.logged_prefix("Defaults saved")) << "the slot was not saved";
    const auto saved = nlohmann::json::parse(read_bytes(h.settings_path()), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << "the settings part of the save did happen";
    EXPECT_EQ(saved.value("volume_pct", 0), 52);
    EXPECT_TRUE(stray_files(h.data_dir()).empty());
}

}  // namespace
}  // namespace tidewell::testing
