/*
 * Moves settings between the file and the window's bound values through one table of keys and
 * typed pointers. Loading resolves the file's contents into a set of values and assigns those
 * whose key is in the table; saving walks the same table the other way and hands the collected
 * values to the settings file code. Because both directions share the table, a key absent from it
 * is neither applied nor collected.
 */
#include "app/window_settings.h"

#include <QFile>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "files/settings_file.h"

namespace tidewell {

namespace {

using VarRef = std::variant<Bound<std::string>*, Bound<long long>*, Bound<bool>*, Bound<double>*,
                            double*>;

// Every settings key and the value it is bound to, in no particular order (the file's
// order comes from the schema).
std::vector<std::pair<std::string_view, VarRef>> settings_bindings(AppVars& v) {
    // The entries point into `v` itself, so the table must not outlive it; each caller builds a
    // fresh one and drops it after its loop.
    return {
        {"port", &v.port_var},
        {"baud", &v.baud_var},
        {"rts_enabled", &v.rts_enabled_var},
        {"target_band", &v.target_band_var},
        {"target_freq", &v.target_freq_var},
        {"target_mode", &v.target_mode_var},
        {"target_filter", &v.target_filter_var},
        {"fine_step", &v.fine_step_var},
        {"memory_slot", &v.memory_slot_var},
        {"tx_timeout_seconds", &v.tx_timeout_seconds_var},
        {"tx_timeout_enabled", &v.tx_timeout_enabled_var},
        {"tx_offset", &v.tx_offset_var},
        {"volume_pct", &v.volume_var},
        {"sql_pct", &v.sql_var},
        {"power_pct", &v.power_var},
        {"mic_gain_pct", &v.mic_gain_var},
        {"rf_gain_raw", &v.rf_gain_var},
        {"scan_from", &v.scan_from_var},
        {"scan_to", &v.scan_to_var},
        {"scan_step", &v.scan_step_var},
        {"scan_mode", &v.scan_mode_var},
        {"scan_pause", &v.scan_pause_var},
        {"scan_min_s", &v.scan_min_s_var},
        {"s_meter_offset_s", &v.s_meter_offset_s},
        {"dsp_output_gain", &v._dsp_output_gain_var},
        {"pc_boost", &v._pc_boost_var},
        {"dsp_hum", &v._dsp_hum_var},
        {"dsp_dnr", &v._dsp_dnr_var},
        {"dsp_notch", &v._dsp_notch_var},
        {"dsp_nb", &v._dsp_nb_var},
        {"dsp_tone", &v._dsp_tone_var},
        {"dsp_hum_freq", &v._dsp_hum_freq_var},
        {"dsp_dnr_alpha", &v._dsp_dnr_alpha_var},
        {"dsp_nb_thresh", &v._dsp_nb_thresh_var},
        {"dsp_tone_thresh", &v._dsp_tone_thresh_var},
        {"dsp_notch_rate", &v._dsp_notch_rate_var},
        {"share_rigctld_enabled", &v.share_rigctld_enabled_var},
        {"share_rigctld_port", &v.share_rigctld_port_var},
        {"share_xmlrpc_enabled", &v.share_xmlrpc_enabled_var},
        {"share_xmlrpc_port", &v.share_xmlrpc_port_var},
        {"share_allow_ptt", &v.share_allow_ptt_var},
        {"dsp_panel_visible", &v.dsp_panel_visible_var},
    };
}

// Stores a value of the key's own type into its bound value (types match by schema).
void assign(const VarRef& ref, const SettingValue& value) {
    std::visit(
        [&](auto* target) {
            using Target = std::remove_pointer_t<decltype(target)>;
            // The S-meter offset is a plain double without get() or set(), so it is written
            // directly.
            if constexpr (std::is_same_v<Target, double>) {
                if (auto* real = std::get_if<double>(&value)) *target = *real;
            } else {
                using T = std::decay_t<decltype(target->get())>;
                // A value of another type makes get_if return null, and the target silently keeps
                // what it had: a bool under "baud" would change nothing.
                if (auto* typed = std::get_if<T>(&value)) target->set(*typed);
            }
        },
        ref);
}

SettingValue current(const VarRef& ref) {
    return std::visit(
        [](auto* target) -> SettingValue {
            using Target = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<Target, double>) {
                return *target;
            } else {
                // The bound type picks the alternative stored, which is what lets assign() match
                // it again on loading.
                return target->get();
            }
        },
        ref);
}

// The ":/" path names a Qt resource built into the program; if it cannot be opened, loading goes
// on without a packaged copy.
std::optional<std::string> package_settings_copy() {
    QFile file(":/Tidewell_Settings.json");
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

}  // namespace

void load_window_settings(AppVars& vars, const std::filesystem::path& data_dir) {
    const std::optional<std::string> package_copy = package_settings_copy();
    // The view points into `package_copy`, so that string stays a named local for as long as the
    // load needs it.
    const LoadedSettings loaded = load_settings(
        data_dir, package_copy ? std::optional<std::string_view>(*package_copy) : std::nullopt);
    const SettingsValues values = resolve_settings(loaded);
    // Walking the table rather than the loaded values means a key with no binding is passed over.
    for (const auto& [key, ref] : settings_bindings(vars)) {
        auto it = values.find(key);
        if (it != values.end()) assign(ref, it->second);
    }
}

void save_window_settings(AppVars& vars, const std::filesystem::path& data_dir) {
    SettingsValues values;
    // Values are read at this moment, one after another, so changes made after the loop wait for
    // the next save.
    for (const auto& [key, ref] : settings_bindings(vars)) values.emplace(key, current(ref));
    save_settings(data_dir, values);
}

}  // namespace tidewell
