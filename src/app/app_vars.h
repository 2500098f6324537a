// Every bound value of the window, created with its default before the settings are
// loaded and before any widget exists, so the settings can seed the controls that are
// built afterwards. Owned by TidewellApp; UI thread only.
#pragma once

#include <string>

#include "app/bound.h"

namespace tidewell {

struct AppVars {
    // Connection and live panel.
    Bound<std::string> port_var{""};
    Bound<std::string> baud_var{"38400"};
    Bound<bool> rts_enabled_var{true};
    Bound<std::string> connected_var{"Disconnected"};
    // "Waiting for the radio…" while the operator's actions queue behind others; else empty.
    Bound<std::string> radio_wait_var{""};
    Bound<std::string> selected_title_var{"Selected VFO (A) — In Use"};
    Bound<std::string> unselected_title_var{"Unselected VFO (B)"};
    Bound<std::string> selected_freq_var{"-"};
    Bound<std::string> selected_mode_var{"-"};
    Bound<std::string> selected_band_var{"-"};
    Bound<std::string> unselected_freq_var{"-"};
    Bound<std::string> unselected_mode_var{"-"};
    Bound<std::string> unselected_band_var{"-"};

    // Polling and the transmit time-out.
    Bound<std::string> active_vfo_var{"A"};
    Bound<std::string> rx_tx_var{"RX"};
    Bound<bool> tx_timeout_enabled_var{false};
    Bound<long long> tx_timeout_seconds_var{240};

    // Target frequency, mode and band.
    Bound<std::string> target_band_var{"40m"};
    Bound<std::string> target_freq_var{"7.200000"};
    Bound<std::string> target_mode_var{"LSB"};
    Bound<std::string> target_filter_var{"FIL1"};
    Bound<std::string> fine_step_var{"100"};

    // Split and clarifier.
    Bound<std::string> split_status_var{"OFF"};
    Bound<long long> tx_offset_var{1000};
    Bound<std::string> split_rf_freq_var{"-"};
    Bound<std::string> split_tx_freq_var{"-"};
    Bound<std::string> split_xfc_var{"OFF"};

    // Levels: slider values and their read-outs.
    Bound<long long> volume_var{35};
    Bound<long long> sql_var{38};
    Bound<long long> power_var{50};
    Bound<long long> mic_gain_var{10};
    Bound<long long> rf_gain_var{128};
    Bound<std::string> live_volume_var{"-"};
    Bound<std::string> sql_live_var{"-"};
    Bound<std::string> live_power_var{"-"};
    Bound<std::string> live_mic_var{"-"};
    Bound<std::string> live_rf_gain_var{"-"};

    // Receiver functions.
    Bound<bool> nb_on_var{false};
    Bound<bool> dnr_on_var{false};
    Bound<bool> contour_on_var{false};
    Bound<long long> preamp_mode_var{0};

    // Memories (editor fields).
    Bound<std::string> memory_slot_var{"1"};
    Bound<std::string> memory_name_var{""};
    Bound<std::string> memory_band_var{"20m"};
    Bound<std::string> memory_freq_var{"14.288000"};
    Bound<std::string> memory_mode_var{"USB"};
    Bound<std::string> memory_filter_var{"FIL1"};

    // Band scanner.
    Bound<std::string> scan_band_var{"40m"};
    Bound<std::string> scan_from_var{"7.000000"};
    Bound<std::string> scan_to_var{"7.300000"};
    Bound<std::string> scan_step_var{"1000"};
    Bound<std::string> scan_mode_var{"LSB"};
    Bound<long long> scan_pause_var{4};
    Bound<std::string> scan_min_s_var{"S5"};
    Bound<std::string> scan_status_var{"Idle"};
    Bound<std::string> scan_current_var{"-"};
    Bound<std::string> scan_found_var{"-"};

    // Software DSP.
    Bound<std::string> _dsp_audio_device{""};
    Bound<std::string> _dsp_out_device{""};
    Bound<std::string> _dsp_status_var{"Stopped"};
    Bound<bool> _dsp_hum_var{true};
    Bound<bool> _dsp_dnr_var{true};
    Bound<bool> _dsp_notch_var{true};
    Bound<bool> _dsp_nb_var{true};
    Bound<bool> _dsp_tone_var{true};
    Bound<std::string> _dsp_hum_freq_var{"60"};
    Bound<double> _dsp_dnr_alpha_var{0.92};
    Bound<double> _dsp_nb_thresh_var{6.0};
    Bound<double> _dsp_tone_thresh_var{20.0};
    Bound<double> _dsp_notch_rate_var{0.005};
    Bound<double> _dsp_output_gain_var{1.0};
    Bound<double> _pc_boost_var{1.25};

    // Radio sharing: the two servers and whether clients may key the radio.
    Bound<bool> share_rigctld_enabled_var{false};
    Bound<long long> share_rigctld_port_var{4532};
    Bound<bool> share_xmlrpc_enabled_var{false};
    Bound<long long> share_xmlrpc_port_var{12345};
    Bound<bool> share_allow_ptt_var{false};

    // Whether the software-DSP section is shown under the log (its switch is there). Off
    // by default: the section is for operators who ask for it.
    Bound<bool> dsp_panel_visible_var{false};

    // Not displayed; kept only so the settings file round-trips it.
    double s_meter_offset_s = 0.0;

    // UI-thread flags shared between sections: the target lock keeps a snapshot from
    // overwriting the target fields the operator is editing (the VFO section's switch
    // takes it too); while a VFO switch is under way, snapshots leave the VFOs alone.
    bool target_locked = false;
    bool _vfo_switching = false;
};

}  // namespace tidewell
