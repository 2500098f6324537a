// The DSP stream: the device list and automatic choice, start and stop with every refusal,
// and the level bars and chain log lines fed while it runs.
#include <QComboBox>
#include <QSignalBlocker>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "dsp/panel/device_choice.h"
#include "dsp/panel/dsp_audio_panel.h"
#include "dsp/panel/level_bar.h"
#include "dsp/stream_rules.h"

namespace tidewell {
namespace {

const char* const kNotInstalledStatus = "Sound library not installed";
const char* const kNotInstalledLog =
    "DSP unavailable: the sound library (PortAudio) is not installed or could not start.";

// Lets the std::string labels held in the bound variables be used where Qt wants a QString.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Goes through QString::number, which ignores the user's locale, so 48000 with no decimals is
// "48000" and a decimal point is a dot.
std::string fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals).toStdString();
}

// The whole text must be a number: "60" gives 60.0, but "60 Hz" and " 60" give nothing, because
// std::from_chars skips no spaces and the end of the parse must be the end of the text. The finite
// test is needed since from_chars also reads "inf" and "nan".
std::optional<double> parse_hum_hz(const std::string& text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
        value <= 0.0)
        return std::nullopt;
    return value;
}

}  // namespace

// Queries the backend before touching the widgets, so a failed query leaves both combos as they
// were and shows only a status message. Otherwise both lists are rebuilt first, and then a device
// is settled for each direction.
void DspAudioPanel::_dsp_refresh_devices() {
    if (!_audio) {
        _vars._dsp_status_var.set(kNotInstalledStatus);
        return;
    }
    try {
        const std::vector<AudioDeviceInfo> devices = _audio->devices();
        _ctx._log("DSP device list:", "DSP");
        std::vector<std::string> inputs, outputs;
        for (const auto& device : devices) {
            _ctx._log(device_list_line(device), "DSP");
            // A device with both input and output channels lands in both lists; one with neither
            // appears only in the log.
            if (device.max_inputs > 0) inputs.push_back(device_label(device));
            if (device.max_outputs > 0) outputs.push_back(device_label(device));
        }
        const auto fill = [](QComboBox* combo, const std::vector<std::string>& labels,
                             const std::string& current) {
            // Clearing and refilling would otherwise emit index changes that look like the
            // operator's own choice.
            const QSignalBlocker block(combo);
            combo->clear();
            for (const auto& label : labels) combo->addItem(q(label));
            // findText gives -1 for a label that is no longer listed, and index -1 leaves the
            // combo without a selection.
            combo->setCurrentIndex(combo->findText(q(current)));
        };
        fill(_dsp_in_combo, inputs, _vars._dsp_audio_device.get());
        fill(_dsp_out_combo, outputs, _vars._dsp_out_device.get());

        // Settles one direction in order of priority. An automatic pick replaces even a stored
        // choice; without one, an empty variable takes the first label. Otherwise the stored label
        // stays, even when its device is absent, and the combo then shows no selection.
        const auto choose = [this](Bound<std::string>& var, QComboBox* combo,
                                   const std::vector<std::string>& labels,
                                   std::optional<std::string> pick, const char* role) {
            if (pick) {
                var.set(*pick);
                _ctx._log(std::string("DSP auto-selected ") + role + ": " + *pick, "DSP");
            } else if (var.get().empty() && !labels.empty()) {
                var.set(labels.front());
            }
            // The combo shows the choice even when the value did not change.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->findText(q(var.get())));
        };
        choose(_vars._dsp_audio_device, _dsp_in_combo, inputs, choose_input_device(inputs), "IN");
        choose(_vars._dsp_out_device, _dsp_out_combo, outputs, choose_output_device(outputs),
               "OUT");
    } catch (const std::exception& error) {
        _vars._dsp_status_var.set(std::string("Device query error: ") + error.what());
    }
}

int DspAudioPanel::_dsp_device_index(const Bound<std::string>& var) {
    return device_index_from_label(var.get());
}

// Refuses in a fixed order: no sound library, already running (silently), then no usable device
// pair. After that the rate is settled, the chain prepared and the stream opened and started. The
// running flag is set last, so each early return leaves the panel stopped.
void DspAudioPanel::_dsp_start() {
    if (!_audio) {
        _ctx._log(kNotInstalledLog, "INFO");
        _vars._dsp_status_var.set(kNotInstalledStatus);
        return;
    }
    if (_dsp_running) return;
    const int in = _dsp_device_index(_vars._dsp_audio_device);
    const int out = _dsp_device_index(_vars._dsp_out_device);
    // A negative index means the label names no device, so it must not reach PortAudio.
    if (in < 0 || out < 0) {
        _ctx._log("DSP: select audio IN and OUT devices first.", "INFO");
        _vars._dsp_status_var.set("Select devices");
        return;
    }

    // These details refine the start but are not required for it: without them the rate is chosen
    // from no native rates and both suggested latencies are 0.0.
    std::optional<AudioDeviceInfo> in_info, out_info;
    try {
        const auto devices = _audio->devices();
        in_info = find_audio_device(devices, in);
        out_info = find_audio_device(devices, out);
        _ctx._log("DSP IN  device [" + std::to_string(in) + "]: '" + in_info->name +
                      "' ch=" + std::to_string(in_info->max_inputs) +
                      " default_sr=" + fixed(in_info->default_rate, 0) + " Hz",
                  "DSP");
        _ctx._log("DSP OUT device [" + std::to_string(out) + "]: '" + out_info->name +
                      "' ch=" + std::to_string(out_info->max_outputs) +
                      " default_sr=" + fixed(out_info->default_rate, 0) + " Hz",
                  "DSP");
    } catch (const std::exception& error) {
        // Both are cleared even when just one lookup failed, so the rate and latencies do not rest
        // on half a query.
        in_info.reset();
        out_info.reset();
        _ctx._log(std::string("DSP: could not query device details: ") + error.what(), "DSP");
    }

    const std::optional<double> in_rate =
        in_info ? std::optional<double>(in_info->default_rate) : std::nullopt;
    const std::optional<double> out_rate =
        out_info ? std::optional<double>(out_info->default_rate) : std::nullopt;
    const int rate = stream_sample_rate(in_rate, out_rate);
    // Both rates are dereferenced in this message, so both must be readable first; if either is
    // not, the line about defaulting is logged instead.
    if (readable_sample_rate(in_rate) && readable_sample_rate(out_rate)) {
        _ctx._log("DSP using SR=" + std::to_string(rate) +
                      " Hz (IN native=" + std::to_string(static_cast<long long>(*in_rate)) +
                      ", OUT native=" + std::to_string(static_cast<long long>(*out_rate)) + ")",
                  "DSP");
    } else {
        _ctx._log("DSP SR detection failed — defaulting to " + std::to_string(rate) + " Hz", "DSP");
    }
    const std::size_t block = stream_block_size(rate);

    try {
        // Fresh chain state for this run; the hum frequency is read only here.
        const std::string hum_text = _vars._dsp_hum_freq_var.get();
        const auto hum_hz = parse_hum_hz(hum_text);
        // Thrown rather than returned so that bad text takes the same path as a stream error:
        // status, log line, and no stream opened.
        if (!hum_hz) throw std::invalid_argument("hum frequency '" + hum_text + "' is not usable");
        _chain.settings().hum_hz.store(*hum_hz);
        // The chain is started and the recording room reserved before the stream exists. The
        // callback may run as soon as the stream starts, and reserve() replaces the buffer that
        // the callback appends to.
        _chain.start(rate, block);
        _chain.recording().reserve(live_recording_capacity(rate, block));

        DuplexStreamParams params;
        params.rate = rate;
        params.frames_per_block = block;
        params.input_device = in;
        params.output_device = out;
        params.input_latency = in_info ? in_info->low_input_latency : 0.0;
        params.output_latency = out_info ? out_info->low_output_latency : 0.0;
        // The handler runs on the audio thread and touches only the chain, not widgets or bound
        // variables. It holds a plain pointer, so the chain must outlive the stream.
        auto stream = _audio->open_duplex(
            params, [chain = &_chain](const float* x, float* y, std::size_t n, unsigned status) {
                chain->process(x, y, n, status);
            });
        try {
            stream->start();
        } catch (...) {
            // The stream opened but did not start, so it is closed here. A second error from
            // close() is swallowed to let the first one reach the operator.
            try {
                stream->close();
            } catch (...) {
            }
            throw;
        }
        // Stored only after a successful start, so a non-null _dsp_stream is one that _dsp_stop
        // has to stop and close.
        _dsp_stream = std::move(stream);
    } catch (const std::exception& error) {
        _vars._dsp_status_var.set(std::string("Error: ") + error.what());
        _ctx._log(std::string("DSP start error: ") + error.what(), "INFO");
        return;
    }

    _dsp_running = true;
    _stream_rate = rate;
    // The counter is not reset here, so its starting value is kept: 12 now and 15 at the stop
    // means 3 lines lost in this run.
    _log_drops_at_start = _chain.log().dropped();
    _vars._dsp_status_var.set("Running  (" + std::to_string(rate) + " Hz)");
    _ctx._log("DSP stream opened OK — IN:[" + std::to_string(in) + "] OUT:[" + std::to_string(out) +
                  "]  SR=" + std::to_string(rate) + " Hz  blocksize=" + std::to_string(block) +
                  "  Watch 'DSP callback #1' log for signal level.",
              "DSP");
    // Each timer fires once; _update_vu arms the next one, and the id is kept so that _dsp_stop
    // can cancel it.
    _vu_after_id = _ctx.after(VU_PERIOD_MS, [this] { _update_vu(); });
}

void DspAudioPanel::_drain_chain_log() {
    std::string line;
    while (_chain.log().pop(line)) _ctx._log(line, "DSP");
}

// Runs one display tick: moves waiting chain lines to the log, shows the latest peaks, then arms
// the next tick.
void DspAudioPanel::_update_vu() {
    // This timer has already fired, so its id is forgotten before anything else can try to cancel
    // it.
    _vu_after_id = 0;
    if (!_dsp_running) return;
    _drain_chain_log();
    _dsp_vu_canvas_in->show_level(_chain.levels().input_peak.load());
    _dsp_vu_canvas_out->show_level(_chain.levels().output_peak.load());
    _vu_after_id = _ctx.after(VU_PERIOD_MS, [this] { _update_vu(); });
}

void DspAudioPanel::_reset_bars() {
    _dsp_vu_canvas_in->reset();
    _dsp_vu_canvas_out->reset();
}

// Can be called with no stream open: the flags, status and bars are still reset and the stop is
// logged, while the stream steps are skipped.
void DspAudioPanel::_dsp_stop() {
    _dsp_running = false;
    _rec_active = false;
    // Ended before the stream stops, so blocks still arriving are left out; the samples already
    // gathered remain available.
    _chain.recording().end();
    _ctx.cancel_after(_vu_after_id);
    _vu_after_id = 0;
    if (_dsp_stream) {
        // Stopped first: the chain's state must not be in use when the stream closes.
        try {
            _dsp_stream->stop();
        } catch (...) {
        }
        // stop() and close() are guarded separately, so a failed stop does not keep the stream
        // from being closed and released.
        try {
            _dsp_stream->close();
        } catch (...) {
        }
        _dsp_stream.reset();
        // The last drain comes after the stream is gone, when no callback can add more lines.
        _drain_chain_log();
        // The ring drops lines rather than make the audio thread wait; say how many, once.
        const std::uint64_t dropped = _chain.log().dropped() - _log_drops_at_start;
        if (dropped > 0) {
            _ctx._log("DSP: " + std::to_string(dropped) +
                          " chain log lines were dropped while the stream ran (the window "
                          "could not keep up).",
                      "DSP");
        }
    }
    _vars._dsp_status_var.set("Stopped");
    _reset_bars();
    _ctx._log("DSP audio stopped.", "INFO");
}

}  // namespace tidewell
