/*
 * Feeds one ActivityStore from two sources, the scan board's steps and the S-meter values of
 * applied snapshots, and hands the change each addition returns to the view, which draws from the
 * same store. The scanner's band, its stop level and the station's record steer what the view
 * shows; the view calls back with hover text and with frequencies to tune. The two save actions
 * turn the shown band's readings or the drawn picture into bytes and share one writer, which logs
 * success and failure. Subscriptions hold a weak copy of _alive and do nothing once it has
 * expired.
 */
#include "activity/activity_panel.h"

#include <QBuffer>
#include <QByteArray>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <ctime>
#include <exception>
#include <optional>

#include "activity/activity_export.h"
#include "activity/activity_view.h"
#include "app/elided_widgets.h"
#include "app/style.h"
#include "files/atomic_file.h"
#include "files/file_system.h"
#include "radio/radio_tables.h"
#include "scanner/scan_thresholds.h"
#include "scanner/scan_feed.h"

namespace tidewell {

namespace {

const char* const READOUT_HINT =
    "Point at a reading to see it; click to tune the active VFO there.";

// The scanner's own range fields, as the operator typed them.
std::optional<std::int64_t> parse_mhz(const std::string& text) {
    // An exception from mhz_string_to_hz becomes nullopt, so text that cannot be read leaves
    // _show_scanner_band on its default range instead of throwing through a subscription callback.
    try {
        return mhz_string_to_hz(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Nothing to mark while the radio is away or not read yet on this link.
std::optional<std::int64_t> active_vfo_hz(const RadioRecord& record) {
    if (record.link != LinkState::Up || !record.has_reading) return std::nullopt;
    return record.hz(record.active_vfo);
}

}  // namespace

ActivityPanel::ActivityPanel(AppContext& app, std::filesystem::path data_dir)
    : _app(app), _data_dir(std::move(data_dir)) {
    // The store adds the offset to a reading when it is filed and does not go back over older
    // ones, so it has to be set before the first subscription can deliver a reading.
    _store.set_s_meter_offset(_app.vars().s_meter_offset_s);
    // Creates _view and _summary, which the two listeners below use without a null check, so it
    // must run before they subscribe.
    _build();
    // The board outlives this panel when the window is torn down: the feed checks.
    std::weak_ptr<bool> alive = _alive;
    _app.scan_board().subscribe([this, alive](const ScanRunSettings& run,
                                              const ScanStepReading& step) {
        if (alive.lock()) _take_scan_reading(run, step);
    });
    _app.display_feeds().snapshot.subscribe([this, alive](const Snapshot& snap) {
        if (alive.lock()) _record_snapshot(snap);
    });
}

// _alive is declared last and so destroyed first: the listeners' weak pointers expire before the
// store and the other members go.
ActivityPanel::~ActivityPanel() = default;

void ActivityPanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Band Activity");
    section->setObjectName("bandActivitySection");
    auto* grid = new QGridLayout(section);
    grid->setColumnStretch(0, 1);

    auto* top = new QHBoxLayout();
    _summary = new ElidedLabel(section);
    _summary->setObjectName("activitySummary");
    _summary->setAccessibleName("Band activity summary");
    top->addWidget(_summary, 1);
    auto add_button = [&](const char* name, const char* text, void (ActivityPanel::*action)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), section);
        button->setObjectName(QString::fromLatin1(name));
        set_variant(button, "Big");
        // The button is also the connection's context object, so Qt ends the connection when the
        // button is destroyed.
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, action] { (this->*action)(); });
        top->addWidget(button);
    };
    add_button("activitySaveCsvButton", "Save CSV", &ActivityPanel::_save_csv);
    add_button("activitySavePngButton", "Save PNG", &ActivityPanel::_save_png);
    grid->addLayout(top, 0, 0);

    // The view keeps a reference to _store, not a copy. It still has to be told of each addition
    // through reading_added(), because it draws from bins and an image it has cached.
    _view = new ActivityView(_store, section);
    grid->addWidget(_view, 1, 0);

    _readout = new ElidedLabel(section);
    _readout->setObjectName("activityReadout");
    _readout->setAccessibleName("Band activity at the pointer");
    set_variant(_readout, "Small");
    _readout->set_full_text(QString::fromUtf8(READOUT_HINT));
    grid->addWidget(_readout, 2, 0);

    // Empty text means the pointer has left the widget or is outside both plots; the hint then
    // comes back.
    _view->on_hover = [this](const std::string& text) {
        _readout->set_full_text(QString::fromStdString(text.empty() ? READOUT_HINT : text));
    };
    _view->on_tune = [this](std::int64_t hz) { _tune_from_picture(hz); };

    // The picture follows the scanner's band, its stop level and the active VFO.
    std::weak_ptr<bool> alive = _alive;
    v.scan_band_var.subscribe([this, alive](const std::string&) {
        if (alive.lock()) _show_scanner_band();
    });
    v.scan_min_s_var.subscribe([this, alive](const std::string& label) {
        if (alive.lock()) _view->set_threshold(scan_threshold_for(label));
    });
    _app.record_feed().subscribe([this, alive](const RadioRecord& record) {
        if (alive.lock()) _view->set_vfo_hz(active_vfo_hz(record));
    });
    // The subscriptions above are for later changes; these calls start the picture from the
    // present values.
    _view->set_threshold(scan_threshold_for(v.scan_min_s_var.get()));
    _view->set_vfo_hz(active_vfo_hz(_app.record_feed().latest()));
    _show_scanner_band();

    _app.place_section(Column::Right, 5, section);
}

void ActivityPanel::_show_scanner_band() {
    AppVars& v = _app.vars();
    const std::string band = v.scan_band_var.get();
    // Until the band has a sweep, its scan range (or the scanner's own fields) spans the plot.
    std::int64_t from = 0, to = 1;
    // A range from the table wins over the typed fields. The fields count only when both parse;
    // otherwise 0 to 1 Hz stays, so the plot still has a span.
    if (const BandScanRange* range = find_band_scan_range(band)) {
        from = mhz_string_to_hz(range->from_mhz);
        to = mhz_string_to_hz(range->to_mhz);
    } else if (auto f = parse_mhz(v.scan_from_var.get()), t = parse_mhz(v.scan_to_var.get());
               f && t) {
        from = *f;
        to = *t;
    }
    _view->show_band(band, from, to);
    _refresh_summary();
}

void ActivityPanel::_refresh_summary() {
    const std::string& band = _view->band();
    const BandActivity* activity = _store.band(band);
    std::string text = band + ": ";
    if (!activity) {
        text += "no readings";
    } else {
        // For example "40m: 1 sweep, 85 scan readings, 3 by hand". A band with manual readings
        // alone reads "0 sweeps, 0 scan readings, 3 by hand".
        text += std::to_string(activity->sweeps.size()) +
                (activity->sweeps.size() == 1 ? " sweep, " : " sweeps, ") +
                std::to_string(activity->scan_readings) + " scan readings";
        if (!activity->manual.empty())
            text += ", " + std::to_string(activity->manual.size()) + " by hand";
    }
    _summary->set_full_text(QString::fromStdString(text));
}

void ActivityPanel::_take_scan_reading(const ScanRunSettings& run, const ScanStepReading& step) {
    // The store comes first: the view takes the new reading from the end of the band's newest
    // sweep. The band is the run's, which may differ from the one shown; the view then ignores the
    // call and the summary stays.
    const ActivityChange change = _store.add_scan(run, step);
    _view->reading_added(run.band, ReadingSource::Scan, change);
    if (run.band == _view->band()) _refresh_summary();
}

void ActivityPanel::_record_snapshot(const Snapshot& snap) {
    AppVars& v = _app.vars();
    // During a VFO switch the snapshot may show either VFO as the active one.
    if (v._vfo_switching) return;
    const std::int64_t hz = snap.active_vfo == "B" ? snap.vfo_b : snap.vfo_a;
    // A snapshot reads the frequency and the S-meter in separate exchanges, and one begun
    // before a tune may be applied after it. Only when two snapshots in a row agree on the
    // frequency does the second's reading belong to it.
    const bool settled = _previous_snapshot_hz == hz;
    // Updated before the checks below, so it follows the VFO through a run too. Snapshots during a
    // VFO switch have already returned and leave it alone.
    _previous_snapshot_hz = hz;
    // While a run is active the scanner moves the VFO and keeps its own readings.
    if (_app.scan_board().run_active()) {
        // Forgetting the last frequency lets the operator's first settled reading after the run be
        // kept, even on the frequency recorded before it.
        _last_manual_hz.reset();
        return;
    }
    // With snapshots at 7030000, 7031000, 7031000, 7031000 Hz, the second is not settled, the
    // third is kept and the fourth is a repeat. Only the last kept frequency is remembered, so
    // coming back to 7030000 later records it again.
    if (!settled || _last_manual_hz == hz) return;
    _last_manual_hz = hz;
    // The band follows from the frequency, not from the scanner's selection, so tuning by hand can
    // fill a band that is not on display.
    const std::string band(infer_band(hz));
    const std::string& mode = snap.active_vfo == "B" ? snap.mode_b : snap.mode_a;
    const ActivityChange change = _store.add_manual(band, mode, hz, snap.s_meter, _app.wall_time());
    _view->reading_added(band, ReadingSource::Manual, change);
    if (band == _view->band()) _refresh_summary();
}

void ActivityPanel::_tune_from_picture(std::int64_t hz) {
    if (_app.scan_board().run_active()) {
        // The scanner would move the VFO on at its next step anyway.
        _app._log("Band activity: stop the scanner to tune from the picture.");
        return;
    }
    _app.target_actions().set_freq(hz);
}

void ActivityPanel::_save_file(const char* what, const char* extension, const std::string& bytes) {
    const auto when = static_cast<std::time_t>(_app.wall_time());
    // Choosing the name and writing the file are both inside the try: this runs from a button
    // click, and an exception must not travel out through Qt's event handling.
    try {
        const auto path = activity_file_path(_data_dir, _view->band(), when, extension);
        replace_file_atomically(path, bytes);
        _app._log(std::string("Band activity ") + what + " saved: " + path_text(path));
    } catch (const std::exception& error) {
        _app._log(std::string("Error: band activity ") + what + " not saved: " + error.what());
    }
}

void ActivityPanel::_save_csv() {
    const BandActivity* activity = _store.band(_view->band());
    // Without this check a band with no readings would still produce a file, holding only the
    // header row.
    if (!activity) {
        _app._log("Band activity: no readings on " + _view->band() + " to save yet.");
        return;
    }
    _save_file("CSV", "csv", activity_csv(_store, _view->band()));
}

void ActivityPanel::_save_png() {
    // grab() renders the widget through its own paintEvent, so the file has the marks, labels and
    // VFO line as well as the plots. Unlike the CSV, it is saved even when the band has no
    // readings.
    const QImage picture = _view->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        _app._log("Error: band activity PNG not saved: the picture could not be encoded.");
        return;
    }
    _save_file("PNG", "png", bytes.toStdString());
}

}  // namespace tidewell
