// The "Band Activity" section, under the scanner in the right column: every reading the
// scanner makes (and the live S-meter while the operator tunes by hand) kept per band and
// drawn for the scanner's band, with the active VFO marked, a read-out of the reading under
// the pointer, click-to-tune, and "Save CSV" / "Save PNG" into the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "activity/activity_store.h"
#include "app/app_context.h"
#include "app/panel.h"

class QPushButton;

namespace tidewell {

class ActivityView;
class ElidedLabel;

// Knows no other panel: the scanner's readings and run state come from the window's
// ScanBoard, the active VFO's frequency from the station's record (RecordFeed), and a click
// tunes through the target section's "Set Freq" (TargetActions).
class ActivityPanel : public Panel {
  public:
    ActivityPanel(AppContext& app, std::filesystem::path data_dir);
    ~ActivityPanel() override;
    ActivityPanel(const ActivityPanel&) = delete;
    ActivityPanel& operator=(const ActivityPanel&) = delete;

    // Every applied snapshot: while no scan runs, the S-meter reading of a snapshot that
    // finds the active VFO where the one before it found it, on a frequency not yet kept,
    // is kept as a reading by hand.
    void _record_snapshot(const Snapshot& snap);

    // Operator actions (UI thread).
    void _save_csv();
    void _save_png();
    // A click on the picture: the active VFO goes to hz the way "Set Freq" sends it.
    void _tune_from_picture(std::int64_t hz);

    const ActivityStore& store() const { return _store; }
    ActivityView* view() const { return _view; }

  private:
    void _build();
    void _show_scanner_band();
    void _refresh_summary();
    void _take_scan_reading(const ScanRunSettings& run, const ScanStepReading& step);
    // Writes `bytes` atomically as a new time-stamped file; logs either way.
    void _save_file(const char* what, const char* extension, const std::string& bytes);

    AppContext& _app;
    std::filesystem::path _data_dir;
    ActivityStore _store;
    ActivityView* _view = nullptr;
    ElidedLabel* _summary = nullptr;
    ElidedLabel* _readout = nullptr;
    // The active VFO's frequency in the snapshot before, and of the last reading by hand.
    std::optional<std::int64_t> _previous_snapshot_hz;
    std::optional<std::int64_t> _last_manual_hz;
    // Listeners on the bound values and the scanner's feed may outlive the panel (the
    // window tears its panels down one by one): they check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tidewell
