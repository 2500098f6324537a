// The DSP panel's recorder (live from the chain's tap, or a direct capture when no stream
// runs), sharing a recording through the clipboard, and the radio's USB AF level.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "dsp/panel/device_choice.h"
#include "dsp/panel/dsp_audio_panel.h"
#include "dsp/recording_encoding.h"
#include "radio/quoted_reply.h"

namespace tidewell {

void DspAudioPanel::_dsp_record_3s() {
    if (!_audio) {
        _rec_status_var.set("Sound library not installed");
        return;
    }
    if (_rec_thread.joinable() || _rec_active) return;  // one recording at a time

    if (!_dsp_running) {
        const int device = _dsp_device_index(_vars._dsp_audio_device);
        if (device < 0) {
            _rec_status_var.set("Select Audio IN device first");
            return;
        }
        _rec_status_var.set("Recording 3s...");
        _rec_btn->setEnabled(false);
        _rec_buffer.clear();
        _rec_thread = std::thread([this, device] { _direct_record(device); });
        return;
    }

    const int rate = _stream_rate;
    _rec_buffer.clear();
    _chain.recording().begin();
    _rec_active = true;
    _rec_status_var.set("Recording 3s...");
    _rec_btn->setEnabled(false);
    _ctx.after(LIVE_RECORD_MS, [this, rate] { _rec_stop_live(rate); });
}

// Worker thread: touches no widget and no bound value; the result goes over by posting.
void DspAudioPanel::_direct_record(int device) {
    try {
        const AudioDeviceInfo info = find_audio_device(_audio->devices(), device);
        if (!(info.default_rate >= 1.0 && info.default_rate < 1e7))
            throw AudioError("unusable sample rate of the IN device");
        const int rate = static_cast<int>(info.default_rate);
        std::vector<float> samples = _audio->capture_while(
            device, rate, static_cast<std::size_t>(rate) * DIRECT_RECORD_SECONDS,
            _rec_keep_capturing);
        _ctx.post([this, rate, samples = std::move(samples)]() mutable {
            _rec_thread_done();
            _rec_buffer = std::move(samples);
            _rec_finish(rate);
        });
    } catch (const std::exception& error) {
        _ctx.post([this, message = std::string(error.what())] {
            _rec_thread_done();
            _rec_status_var.set("Record error: " + message);
            _rec_btn->setEnabled(true);
        });
    } catch (...) {
        _ctx.post([this] {
            _rec_thread_done();
            _rec_status_var.set("Record error: unknown failure");
            _rec_btn->setEnabled(true);
        });
    }
}

void DspAudioPanel::_rec_thread_done() {
    if (_rec_thread.joinable()) _rec_thread.join();
}

void DspAudioPanel::_rec_stop_live(int rate) {
    _rec_active = false;
    _chain.recording().end();
    // Blocks published after end() are not part of the recording.
    _rec_buffer = _chain.recording().samples();
    _rec_finish(rate);
    // Blocks that found the buffer full (the stop came late) are gone: say so, once.
    const std::uint64_t blocks = _chain.recording().dropped_blocks();
    if (blocks > 0) {
        _ctx._log("Recording: " + std::to_string(blocks) + " blocks (" +
                      std::to_string(_chain.recording().dropped_samples()) +
                      " samples) came after the buffer was full and were left out.",
                  "DSP");
    }
}

void DspAudioPanel::_rec_finish(int rate) {
    _rec_btn->setEnabled(true);
    std::optional<FinishedRecording> done;
    if (!_rec_buffer.empty()) done = finish_recording(_rec_buffer, rate);
    if (!done) {
        _rec_status_var.set("Nothing recorded — start DSP first or check device");
        return;
    }
    _rec_copy_var.set(done->base64);
    _rec_status_var.set(done->status);
    _ctx._log(done->log_line, "DSP");
}

void DspAudioPanel::_dsp_copy_recording() {
    if (_rec_copy_var.get().empty()) {
        _rec_status_var.set("No recording yet — press Record 3s first");
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        const std::string error = "no clipboard available";
        _rec_status_var.set("Copy failed: " + error);
        _ctx._log("Clipboard copy error: " + error, "DSP");
        return;
    }
    clipboard->clear();
    clipboard->setText(QString::fromStdString(recording_share_text(_rec_copy_var.get())));
    _rec_status_var.set("Copied! Paste into chat to share.");
    _ctx._log("Recording copied to clipboard (base64 WAV).", "DSP");
}

void DspAudioPanel::_usb_af_read() {
    auto reply = std::make_shared<YaesuCAT::Reply>();
    _ctx._act([reply](YaesuCAT& link) { *reply = link.exchange("EX010307"); }, Refresh::Never,
              [this, reply](const ActionOutcome& outcome) {
                  if (!outcome.ok()) {
                      _ctx._log("USB AF read error: " + outcome.error, "DSP");
                      return;
                  }
                  _show_usb_af_reply(*reply);
              });
}

void DspAudioPanel::_show_usb_af_reply(const YaesuCAT::Reply& reply) {
    // The menu item is the least certain command of all, so the log shows everything that
    // came back, while only the item's own line is read. The quoted form, like every reply
    // in a message: stray control bytes show as escapes instead of reaching the log raw.
    _ctx._log("USB AF level raw reply: " + quoted_reply(reply.arrived), "DSP");
    const std::optional<int> level = parse_usb_af_reply(reply.text);
    if (!level) {
        _ctx._log("Unexpected reply to EX010307: " + quoted_reply(reply.arrived) +
                      " — the EX menu code may differ on your firmware version. Try "
                      "adjusting the radio MENU manually: look for 'USB AF OUT LEVEL'.",
                  "DSP");
        return;
    }
    _usb_af_var.set(*level);
    _usb_af_lbl->setText(QString::number(*level));
    _ctx._log("Radio USB AF Output Level: " + std::to_string(*level), "DSP");
}

void DspAudioPanel::_usb_af_set() {
    const int level = static_cast<int>(std::clamp<long long>(_usb_af_var.get(), 0, 100));
    const std::string command = usb_af_set_command(level);
    _ctx._act([command](YaesuCAT& link) { link.write_only(command); }, Refresh::Never,
              [this, level, command](const ActionOutcome& outcome) {
                  if (!outcome.ok()) {
                      _ctx._log("USB AF set error: " + outcome.error, "DSP");
                      return;
                  }
                  _ctx._log("USB AF Output Level set to " + std::to_string(level) +
                                " (sent: " + command + ")",
                            "DSP");
                  _ctx.after(USB_AF_READBACK_MS, [this] { _usb_af_read(); });
              });
}

void DspAudioPanel::join_workers() {
    _rec_keep_capturing = false;
    _rec_thread_done();
}

}  // namespace tidewell
