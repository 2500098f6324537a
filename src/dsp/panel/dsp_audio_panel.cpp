// Building the DSP panel, the device refresh, the stream's start and stop and the level
// bars. The recorder and the USB AF level are in dsp_recorder.cpp.
#include "dsp/panel/dsp_audio_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "app/binding.h"
#include "app/style.h"
#include "dsp/panel/device_choice.h"
#include "dsp/panel/level_bar.h"
#include "dsp/stream_rules.h"

namespace tidewell {
namespace {

const char* const kNotInstalledStatus = "Sound library not installed";
const char* const kNotInstalledLog =
    "DSP unavailable: the sound library (PortAudio) is not installed or could not start.";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals).toStdString();
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* small_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    set_variant(label, "Small");
    return label;
}

// A slider over a real value in fixed steps; the label shows the value as the bound value
// holds it, so a loaded value that falls between steps shows unchanged.
QSlider* real_slider(QWidget* parent, Bound<double>& value, double lo, double hi, double step,
                     QLabel* label, std::function<QString(double)> format) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    const int steps = static_cast<int>(std::lround((hi - lo) / step));
    slider->setRange(0, steps);
    const auto to_position = [lo, step, steps](double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp<long>(std::lround((v - lo) / step), 0, steps));
    };
    slider->setValue(to_position(value.get()));
    label->setText(format(value.get()));
    QPointer<QSlider> slider_guard(slider);
    QPointer<QLabel> label_guard(label);
    value.subscribe([slider_guard, label_guard, format, to_position](double v) {
        if (!slider_guard || !label_guard) return;
        const QSignalBlocker block(slider_guard.data());
        slider_guard->setValue(to_position(v));
        label_guard->setText(format(v));
    });
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [&value, lo, step](int position) { value.set(lo + position * step); });
    return slider;
}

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

DspAudioPanel::DspAudioPanel(AppContext& context, std::shared_ptr<AudioBackend> audio)
    : _ctx(context), _vars(context.vars()), _audio(std::move(audio)) {
    _bind_settings();
    _build();
    _dsp_refresh_devices();
}

DspAudioPanel::~DspAudioPanel() {
    // The stream calls into the chain: it must be gone before the chain is.
    if (_dsp_stream) {
        try {
            _dsp_stream->stop();
            _dsp_stream->close();
        } catch (...) {
        }
        _dsp_stream.reset();
    }
    join_workers();
}

void DspAudioPanel::_bind_settings() {
    DspSettings& s = _chain.settings();
    const auto flag = [](Bound<bool>& value, std::atomic<bool>& target) {
        target.store(value.get());
        value.subscribe([&target](bool v) { target.store(v); });
    };
    const auto real = [](Bound<double>& value, std::atomic<double>& target) {
        target.store(value.get());
        value.subscribe([&target](double v) { target.store(v); });
    };
    flag(_vars._dsp_hum_var, s.hum);
    flag(_vars._dsp_dnr_var, s.dnr);
    flag(_vars._dsp_notch_var, s.notch);
    flag(_vars._dsp_nb_var, s.nb);
    flag(_vars._dsp_tone_var, s.tone);
    real(_vars._dsp_dnr_alpha_var, s.dnr_alpha);
    real(_vars._dsp_nb_thresh_var, s.nb_threshold);
    real(_vars._dsp_tone_thresh_var, s.tone_threshold_db);
    real(_vars._dsp_notch_rate_var, s.notch_rate);
    real(_vars._dsp_output_gain_var, s.output_gain);
    real(_vars._pc_boost_var, s.pc_boost);
}

void DspAudioPanel::_build() {
    _section = _ctx._section(_ctx.canvas_frame(),
                             QString::fromUtf8("Software DSP — Audio Noise Reduction"));
    _section->setObjectName("dspAudioSection");
    // Built with all its values, but deliberately not part of the window's layout.
    _section->hide();
    auto* grid = new QGridLayout(_section);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    QWidget* parent = _section;
    int row = 1;

    const auto full_row = [&](QWidget* widget) { grid->addWidget(widget, row++, 0, 1, 4); };
    const auto equal_row = [&](std::vector<QWidget*> widgets) {
        auto* holder = new QWidget(parent);
        auto* layout = new QGridLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
            layout->addWidget(widgets[static_cast<std::size_t>(i)], 0, i);
            layout->setColumnStretch(i, 1);
        }
        full_row(holder);
    };
    const auto button = [&](const char* text, const char* name, const char* variant,
                            std::function<void()> action) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(name);
        set_variant(b, variant);
        QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
        return b;
    };
    const auto combo_width = [](QComboBox* combo, int chars) {
        combo->setMinimumContentsLength(chars);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    };

    // Devices.
    grid->addWidget(new QLabel("Audio IN:", parent), row, 0);
    _dsp_in_combo = new QComboBox(parent);
    _dsp_in_combo->setObjectName("dspInCombo");
    combo_width(_dsp_in_combo, 32);
    bind_combo(_dsp_in_combo, _vars._dsp_audio_device);
    grid->addWidget(_dsp_in_combo, row, 1, 1, 2);
    grid->addWidget(button("↺ Refresh", "dspRefreshBtn", "Big", [this] { _dsp_refresh_devices(); }),
                    row++, 3);
    grid->addWidget(new QLabel("Audio OUT:", parent), row, 0);
    _dsp_out_combo = new QComboBox(parent);
    _dsp_out_combo->setObjectName("dspOutCombo");
    combo_width(_dsp_out_combo, 32);
    bind_combo(_dsp_out_combo, _vars._dsp_out_device);
    grid->addWidget(_dsp_out_combo, row++, 1, 1, 2);

    auto* status = new QLabel(parent);
    status->setObjectName("dspStatusLabel");
    set_variant(status, "Title");
    bind_label(status, _vars._dsp_status_var);
    equal_row({button("▶  Start DSP", "dspStartBtn", "On", [this] { _dsp_start(); }),
               button("■  Stop DSP", "dspStopBtn", "Danger", [this] { _dsp_stop(); }), status});
    full_row(separator(parent));

    // Level bars.
    grid->addWidget(new QLabel("IN level:", parent), row, 0);
    _dsp_vu_canvas_in = new LevelBar(QColor("#43a047"), parent);
    _dsp_vu_canvas_in->setObjectName("dspVuIn");
    grid->addWidget(_dsp_vu_canvas_in, row++, 1, 1, 3);
    grid->addWidget(new QLabel("OUT level:", parent), row, 0);
    _dsp_vu_canvas_out = new LevelBar(QColor("#1e88e5"), parent);
    _dsp_vu_canvas_out->setObjectName("dspVuOut");
    grid->addWidget(_dsp_vu_canvas_out, row++, 1, 1, 3);
    full_row(separator(parent));

    // Stage switches.
    const auto check = [&](const char* text, Bound<bool>& value) {
        auto* box = new QCheckBox(QString::fromUtf8(text), parent);
        bind_check(box, value);
        return static_cast<QWidget*>(box);
    };
    equal_row({check("Mains Hum\n(50/60 Hz)", _vars._dsp_hum_var),
               check("Broadband\nDNR", _vars._dsp_dnr_var),
               check("Auto Notch\n(Heterodyne)", _vars._dsp_notch_var),
               check("Noise\nBlanker", _vars._dsp_nb_var),
               check("Loud Tone\nSuppressor", _vars._dsp_tone_var)});
    full_row(separator(parent));

    grid->addWidget(new QLabel("Hum freq (Hz):", parent), row, 0);
    auto* hum = new QComboBox(parent);
    hum->setObjectName("dspHumCombo");
    hum->addItems({"50", "60"});
    combo_width(hum, 6);
    bind_combo(hum, _vars._dsp_hum_freq_var);
    grid->addWidget(hum, row++, 1);

    const auto slider_row = [&](const char* caption, Bound<double>& value, double lo, double hi,
                                double step, std::function<QString(double)> format,
                                const char* name) {
        grid->addWidget(small_label(QString::fromUtf8(caption), parent), row, 0);
        QLabel* label = small_label("", parent);
        QSlider* slider = real_slider(parent, value, lo, hi, step, label, std::move(format));
        slider->setObjectName(name);
        grid->addWidget(slider, row, 1, 1, 2);
        grid->addWidget(label, row++, 3);
    };
    slider_row(
        "DNR strength:", _vars._dsp_dnr_alpha_var, 0.5, 0.99, 0.01,
        [](double v) { return q(fixed(v, 2)); }, "dspDnrSlider");
    slider_row(
        "NB threshold (×RMS):", _vars._dsp_nb_thresh_var, 2.0, 20.0, 0.1,
        [](double v) { return q(fixed(v, 1)); }, "dspNbSlider");
    slider_row(
        "Tone suppress (dB above noise):", _vars._dsp_tone_thresh_var, 6.0, 40.0, 1.0,
        [](double v) { return q(fixed(v, 0) + " dB"); }, "dspToneSlider");
    slider_row(
        "Output gain:", _vars._dsp_output_gain_var, 0.1, 3.0, 0.1,
        [](double v) { return q(fixed(v, 1) + "×"); }, "dspGainSlider");
    full_row(separator(parent));

    // The radio's USB AF level.
    grid->addWidget(small_label("Radio USB AF Output Level:", parent), row, 0);
    auto* af = new QSlider(Qt::Horizontal, parent);
    af->setObjectName("usbAfSlider");
    af->setRange(0, 100);
    bind_slider(af, _usb_af_var);
    _usb_af_lbl = small_label(QString::number(_usb_af_var.get()), parent);
    _usb_af_lbl->setObjectName("usbAfLabel");
    _usb_af_var.subscribe([this](long long v) { _usb_af_lbl->setText(QString::number(v)); });
    grid->addWidget(af, row, 1, 1, 2);
    grid->addWidget(_usb_af_lbl, row++, 3);
    equal_row(
        {button("Read USB AF Level from Radio", "usbAfReadBtn", "Big", [this] { _usb_af_read(); }),
         button("Set USB AF Level on Radio", "usbAfSetBtn", "Big", [this] { _usb_af_set(); })});
    full_row(separator(parent));

    slider_row(
        "PC Volume Boost (software gain):", _vars._pc_boost_var, 0.5, 4.0, 0.01,
        [](double v) {
            const long percent = std::lround(std::nearbyint((v - 1.0) * 100.0));
            return q(fixed(v, 2) + "×  (" + (percent >= 0 ? "+" : "") + std::to_string(percent) +
                     "%)");
        },
        "dspBoostSlider");
    auto* tip = small_label(
        "Tip: Slide right to boost volume beyond Windows 100%. Default = 1.25x (+25%).", parent);
    full_row(tip);
    full_row(separator(parent));

    _rec_btn = button("Record 3s", "dspRecordBtn", "On", [this] { _dsp_record_3s(); });
    _rec_copy_btn =
        button("Copy Recording", "dspCopyBtn", "Big", [this] { _dsp_copy_recording(); });
    auto* rec_status = small_label("", parent);
    rec_status->setObjectName("dspRecStatusLabel");
    bind_label(rec_status, _rec_status_var);
    equal_row({_rec_btn, _rec_copy_btn, rec_status});
}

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
            if (device.max_inputs > 0) inputs.push_back(device_label(device));
            if (device.max_outputs > 0) outputs.push_back(device_label(device));
        }
        const auto fill = [](QComboBox* combo, const std::vector<std::string>& labels,
                             const std::string& current) {
            const QSignalBlocker block(combo);
            combo->clear();
            for (const auto& label : labels) combo->addItem(q(label));
            combo->setCurrentIndex(combo->findText(q(current)));
        };
        fill(_dsp_in_combo, inputs, _vars._dsp_audio_device.get());
        fill(_dsp_out_combo, outputs, _vars._dsp_out_device.get());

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

void DspAudioPanel::_dsp_start() {
    if (!_audio) {
        _ctx._log(kNotInstalledLog, "INFO");
        _vars._dsp_status_var.set(kNotInstalledStatus);
        return;
    }
    if (_dsp_running) return;
    const int in = _dsp_device_index(_vars._dsp_audio_device);
    const int out = _dsp_device_index(_vars._dsp_out_device);
    if (in < 0 || out < 0) {
        _ctx._log("DSP: select audio IN and OUT devices first.", "INFO");
        _vars._dsp_status_var.set("Select devices");
        return;
    }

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
        in_info.reset();
        out_info.reset();
        _ctx._log(std::string("DSP: could not query device details: ") + error.what(), "DSP");
    }

    const std::optional<double> in_rate =
        in_info ? std::optional<double>(in_info->default_rate) : std::nullopt;
    const std::optional<double> out_rate =
        out_info ? std::optional<double>(out_info->default_rate) : std::nullopt;
    const int rate = stream_sample_rate(in_rate, out_rate);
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
        if (!hum_hz) throw std::invalid_argument("hum frequency '" + hum_text + "' is not usable");
        _chain.settings().hum_hz.store(*hum_hz);
        _chain.start(rate, block);
        _chain.recording().reserve(live_recording_capacity(rate, block));

        DuplexStreamParams params;
        params.rate = rate;
        params.frames_per_block = block;
        params.input_device = in;
        params.output_device = out;
        params.input_latency = in_info ? in_info->low_input_latency : 0.0;
        params.output_latency = out_info ? out_info->low_output_latency : 0.0;
        auto stream = _audio->open_duplex(
            params, [chain = &_chain](const float* x, float* y, std::size_t n, unsigned status) {
                chain->process(x, y, n, status);
            });
        try {
            stream->start();
        } catch (...) {
            try {
                stream->close();
            } catch (...) {
            }
            throw;
        }
        _dsp_stream = std::move(stream);
    } catch (const std::exception& error) {
        _vars._dsp_status_var.set(std::string("Error: ") + error.what());
        _ctx._log(std::string("DSP start error: ") + error.what(), "INFO");
        return;
    }

    _dsp_running = true;
    _stream_rate = rate;
    _vars._dsp_status_var.set("Running  (" + std::to_string(rate) + " Hz)");
    _ctx._log("DSP stream opened OK — IN:[" + std::to_string(in) + "] OUT:[" + std::to_string(out) +
                  "]  SR=" + std::to_string(rate) + " Hz  blocksize=" + std::to_string(block) +
                  "  Watch 'DSP callback #1' log for signal level.",
              "DSP");
    _vu_after_id = _ctx.after(VU_PERIOD_MS, [this] { _update_vu(); });
}

void DspAudioPanel::_drain_chain_log() {
    std::string line;
    while (_chain.log().pop(line)) _ctx._log(line, "DSP");
}

void DspAudioPanel::_update_vu() {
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

void DspAudioPanel::_dsp_stop() {
    _dsp_running = false;
    _rec_active = false;
    _chain.recording().end();
    _ctx.cancel_after(_vu_after_id);
    _vu_after_id = 0;
    if (_dsp_stream) {
        // Stopped first: the chain's state must not be in use when the stream closes.
        try {
            _dsp_stream->stop();
        } catch (...) {
        }
        try {
            _dsp_stream->close();
        } catch (...) {
        }
        _dsp_stream.reset();
        _drain_chain_log();
    }
    _vars._dsp_status_var.set("Stopped");
    _reset_bars();
    _ctx._log("DSP audio stopped.", "INFO");
}

}  // namespace tidewell
