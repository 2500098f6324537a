// Building the DSP panel: its widgets and the bindings of its settings. The stream's
// start and stop are in dsp_stream.cpp, the recorder and the USB AF level in dsp_recorder.cpp.
#include "dsp/panel/dsp_audio_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/style.h"
#include "dsp/panel/device_choice.h"
#include "dsp/panel/level_bar.h"
#include "dsp/stream_rules.h"

namespace tidewell {
namespace {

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

void show_section(QGroupBox* section, QWidget* switch_row, bool shown) {
    section->setVisible(shown);
    // The switch is the column's last row while the section is hidden, and the last row
    // keeps no gap below it; shown, the section gets the usual gap above it. place_section
    // zeroes the row's margins, so they are set after it, here.
    switch_row->layout()->setContentsMargins(0, 0, 0, shown ? 10 : 0);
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

void DspAudioPanel::_build_switch() {
    // The switch lies on the canvas between two sections rather than inside one, so it
    // takes the canvas colour instead of a section's.
    _switch_row = new QWidget(_ctx.canvas_frame());
    _switch_row->setObjectName("dspPanelSwitchRow");
    _switch_row->setProperty("canvas", true);
    auto* row = new QHBoxLayout(_switch_row);
    _switch =
        new QCheckBox(QStringLiteral("Show Software DSP (audio noise reduction)"), _switch_row);
    _switch->setObjectName("dspPanelSwitch");
    _switch->setProperty("canvas", true);
    _switch->setToolTip(QStringLiteral(
        "Shows the noise reduction for the radio's receive audio below it. Hiding the "
        "section does not stop a running stream."));
    bind_check(_switch, _vars.dsp_panel_visible_var);
    row->addWidget(_switch);
    row->addStretch(1);
}

void DspAudioPanel::_build() {
    // First, so the switch comes before the section in the keyboard's tab order.
    _build_switch();
    _section = _ctx._section(_ctx.canvas_frame(),
                             QString::fromUtf8("Software DSP — Audio Noise Reduction"));
    _section->setObjectName("dspAudioSection");
    // Hidden until placed and shown by the switch.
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
    // `spoken`, when given: the button's name for a screen reader, without the symbol
    // its text starts with.
    const auto button = [&](const char* text, const char* name, const char* variant,
                            std::function<void()> action, const char* spoken = nullptr) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(name);
        if (spoken) b->setAccessibleName(QString::fromUtf8(spoken));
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
    _dsp_in_combo->setAccessibleName("Audio input device");
    combo_width(_dsp_in_combo, 32);
    bind_combo(_dsp_in_combo, _vars._dsp_audio_device);
    grid->addWidget(_dsp_in_combo, row, 1, 1, 2);
    grid->addWidget(button(
                        "↺ Refresh", "dspRefreshBtn", "Big", [this] { _dsp_refresh_devices(); },
                        "Refresh audio devices"),
                    row++, 3);
    grid->addWidget(new QLabel("Audio OUT:", parent), row, 0);
    _dsp_out_combo = new QComboBox(parent);
    _dsp_out_combo->setObjectName("dspOutCombo");
    _dsp_out_combo->setAccessibleName("Audio output device");
    combo_width(_dsp_out_combo, 32);
    bind_combo(_dsp_out_combo, _vars._dsp_out_device);
    grid->addWidget(_dsp_out_combo, row++, 1, 1, 2);

    // The status can carry the sound library's own error texts in large type: elided, it
    // never widens the column.
    auto* status = new ElidedLabel(parent);
    status->setObjectName("dspStatusLabel");
    status->setAccessibleName("DSP status");
    set_variant(status, "Title");
    bind_label(status, _vars._dsp_status_var);
    equal_row({button("▶  Start DSP", "dspStartBtn", "On", [this] { _dsp_start(); }, "Start DSP"),
               button("■  Stop DSP", "dspStopBtn", "Danger", [this] { _dsp_stop(); }, "Stop DSP"),
               status});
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
    const auto check = [&](const char* text, Bound<bool>& value, const char* name) {
        auto* box = new QCheckBox(QString::fromUtf8(text), parent);
        box->setObjectName(QString::fromLatin1(name));
        // The caption's line break would be read as part of the name.
        box->setAccessibleName(box->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        bind_check(box, value);
        return static_cast<QWidget*>(box);
    };
    equal_row({check("Mains Hum\n(50/60 Hz)", _vars._dsp_hum_var, "dspHumCheck"),
               check("Broadband\nDNR", _vars._dsp_dnr_var, "dspDnrCheck"),
               check("Auto Notch\n(Heterodyne)", _vars._dsp_notch_var, "dspNotchCheck"),
               check("Noise\nBlanker", _vars._dsp_nb_var, "dspNbCheck"),
               check("Loud Tone\nSuppressor", _vars._dsp_tone_var, "dspToneCheck")});
    full_row(separator(parent));

    grid->addWidget(new QLabel("Hum freq (Hz):", parent), row, 0);
    auto* hum = new QComboBox(parent);
    hum->setObjectName("dspHumCombo");
    hum->setAccessibleName("Hum frequency (Hz)");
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
        // Named by its caption, less the colon; the label beside it shows the value.
        QString spoken = QString::fromUtf8(caption);
        spoken.chop(1);
        slider->setAccessibleName(spoken);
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
    af->setAccessibleName("Radio USB AF output level");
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
    rec_status->setAccessibleName("Recording status");
    bind_label(rec_status, _rec_status_var);
    equal_row({_rec_btn, _rec_copy_btn, rec_status});

    // Under the log (right 7): the switch, then the section as the column's last row.
    _ctx.place_section(Column::Right, 8, _switch_row, false);
    _ctx.place_section(Column::Right, 9, _section, false);
    // Only the controls come and go: a running stream goes on while they are hidden, as
    // tucking them away is no request to stop listening.
    show_section(_section, _switch_row, _vars.dsp_panel_visible_var.get());
    QPointer<QGroupBox> section(_section);
    QPointer<QWidget> switch_row(_switch_row);
    _vars.dsp_panel_visible_var.subscribe([section, switch_row](bool shown) {
        if (section && switch_row) show_section(section, switch_row, shown);
    });
}

}  // namespace tidewell
