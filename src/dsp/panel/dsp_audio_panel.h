// The software DSP panel: the sound devices and their automatic choice, the full-duplex
// stream running the noise-reduction chain, the level bars, the recorder with clipboard
// sharing and the radio's USB AF level. The shell builds it at every start; it places
// itself at the foot of the right column, a switch below the log and the section under
// that switch. The section shows only while the switch is on (saved as dsp_panel_visible,
// off by default), so until the operator opens it only the device refresh at start and the
// stop at shutdown run.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "app/bound.h"
#include "app/panel.h"
#include "dsp/noise_reduction_chain.h"
#include "dsp/panel/audio_backend.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tidewell {

class LevelBar;

class DspAudioPanel : public Panel {
  public:
    static constexpr int VU_PERIOD_MS = 60;
    static constexpr int LIVE_RECORD_MS = 3000;
    static constexpr int DIRECT_RECORD_SECONDS = 3;
    static constexpr int USB_AF_READBACK_MS = 200;

    // A null backend means the sound layer is not available.
    DspAudioPanel(AppContext& context, std::shared_ptr<AudioBackend> audio);
    ~DspAudioPanel() override;

    // --- devices and stream -----------------------------------------------------------
    void _dsp_refresh_devices();
    static int _dsp_device_index(const Bound<std::string>& var);
    void _dsp_start();
    void _update_vu();
    void _dsp_stop();
    bool running() const { return _dsp_running; }

    // --- recorder, clipboard and USB AF level ---------------------------------------
    void _dsp_record_3s();
    void _rec_stop_live(int rate);
    void _rec_finish(int rate);
    void _dsp_copy_recording();
    void _usb_af_read();
    void _usb_af_set();
    // UI thread: what the radio answered to the USB AF read.
    void _show_usb_af_reply(const YaesuCAT::Reply& reply);

    void join_workers() override;

    QGroupBox* section() const { return _section; }
    Bound<long long> _usb_af_var{50};
    Bound<std::string> _rec_status_var{""};
    Bound<std::string> _rec_copy_var{""};
    NoiseReductionChain& chain() { return _chain; }

  private:
    void _build();
    void _build_switch();
    void _bind_settings();
    void _drain_chain_log();
    void _reset_bars();
    void _direct_record(int device);
    void _rec_thread_done();

    AppContext& _ctx;
    AppVars& _vars;
    std::shared_ptr<AudioBackend> _audio;
    NoiseReductionChain _chain;
    std::unique_ptr<AudioStream> _dsp_stream;
    bool _dsp_running = false;
    int _stream_rate = 0;
    AfterId _vu_after_id = 0;
    // The chain log's drop count when this run started: what a run lost is told at its stop.
    std::uint64_t _log_drops_at_start = 0;

    // Recorder: a live recording lives in the chain's tap; a direct one arrives here.
    std::vector<float> _rec_buffer;
    bool _rec_active = false;
    std::thread _rec_thread;
    // Cleared at shutdown: a direct capture under way gives up instead of being waited out.
    std::atomic<bool> _rec_keep_capturing{true};

    QWidget* _switch_row = nullptr;
    QCheckBox* _switch = nullptr;
    QGroupBox* _section = nullptr;
    QComboBox* _dsp_in_combo = nullptr;
    QComboBox* _dsp_out_combo = nullptr;
    LevelBar* _dsp_vu_canvas_in = nullptr;
    LevelBar* _dsp_vu_canvas_out = nullptr;
    QPushButton* _rec_btn = nullptr;
    QPushButton* _rec_copy_btn = nullptr;
    QLabel* _usb_af_lbl = nullptr;
};

}  // namespace tidewell
