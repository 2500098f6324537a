// Start-up, the window frame and shutdown.
#include "app/tidewell_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSerialPortInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "app/accessible_combo.h"
#include "app/app_identity.h"
#include "app/equal_columns.h"
#include "app/page_wheel.h"
#include "app/panels.h"
#include "app/qt_path.h"
#include "app/style.h"
#include "app/shortcuts.h"
#include "app/tab_order.h"
#include "app/window_geometry.h"
#include "app/window_settings.h"
#include "controls/live_panel.h"
#include "controls/tx_timeout_panel.h"
#include "dsp/panel/portaudio_backend.h"
#include "diag/diag_log.h"
#include "radio/radio_tables.h"
#include "share/net/radio_sharing.h"

// The window library is static, so its compiled-in files (icon, seed copies of the settings
// and memories) must be registered by hand before first use; doing it twice is harmless.
static void register_window_resources() { Q_INIT_RESOURCE(resources); }

namespace tidewell {

AppEnvironment AppEnvironment::real(const QString& data_dir) {
    AppEnvironment env;
    env.data_dir = data_dir;
    env.port_opener = open_system_port;
    env.clock = steady_clock();
    env.dialogs = std::make_shared<MessageBoxDialogs>();
    env.list_ports = [] {
        std::vector<SerialPortEntry> ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            SerialPortEntry port;
            port.device = info.systemLocation().toStdString();
            port.description = info.description().toStdString();
            if (info.hasVendorIdentifier()) port.usb_vendor = info.vendorIdentifier();
            if (info.hasProductIdentifier()) port.usb_product = info.productIdentifier();
            if (port.usb_vendor) port.usb_interface = usb_interface_number(port.device);
            ports.push_back(std::move(port));
        }
        return ports;
    };
    env.audio = make_portaudio_backend(&env.audio_failure);
    env.wall_time = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };
    return env;
}

TidewellApp::TidewellApp(AppEnvironment env, QWidget* parent)
    : QMainWindow(parent), _env(std::move(env)), _poster(this), _timers(this) {
    register_window_resources();
    install_combo_box_names();
    set_app_user_model_id(WINDOWS_APP_ID);  // Windows only; elsewhere nothing happens
    setWindowTitle(QString::fromUtf8(APP_TITLE));
    if (QFile::exists(":/FTDX10.ico")) {
        const QIcon icon(":/FTDX10.ico");
        if (!icon.isNull()) {
            setWindowIcon(icon);
            QApplication::setWindowIcon(icon);  // dialogs too
        }
    }
    setObjectName("tidewellMain");
    _apply_geometry();
    _timers.after(0, [this] { showMaximized(); });

    auto link = std::make_unique<YaesuCAT>(_env.port_opener, _env.clock);
    _cat = link.get();
    _station = std::make_unique<LinkStation>(std::move(link));
    _actions = std::make_unique<OperatorQueue>(*_station, _poster, _timers, _vars.radio_wait_var);
    _record_subscription = _station->subscribe([this](const RadioRecord& r) { _on_record(r); });
    _build_sharing();
    _readout = std::make_unique<InitialReadout>(
        *_station, *_cat, _timers, _poster,
        InitialReadout::Window{[this](const std::string& line) { _log(line); },
                               [this](const Snapshot& snap) {
                                   _display.show_refresh(snap, true);
                                   _log_tx_state_from_snapshot(snap, true);
                               }});
    _link = std::make_unique<LinkKeeper>(*this, *_station, *_sharing, *_readout,
                                         _env.list_ports, [this] { _save_settings(); });
    _ensure_data_dir();
    _messages.init_file();

    _build_vars();
    _load_settings();
    _build_ui();
    _load_memories();
    _link->set_live_panel(_live);
    _link->_refresh_ports();

    _timers.after(200, [this] { _link->_auto_connect_on_start(); });
    _timers.after(700, [this] { _readout->_refresh_after_startup(); });
    _drain_after_id = _timers.after(100, [this] { _drain_log_queue(); });
    _link_summary_after_id =
        _timers.after(LINK_SUMMARY_INTERVAL_MS, [this] { _report_link_trouble(); });

    if (!_env.data_dir_note.empty()) _log(_env.data_dir_note);
    _log("Log file: " + log_file_path().toStdString());
    _log("Settings: " + settings_file_path().toStdString());
    _log("Memories: " + memory_file_path().toStdString());
    if (!_env.audio_failure.empty()) {
        _log("Sound library could not start: " + _env.audio_failure, "ERROR");
    }
    const QString port = QString::fromStdString(_vars.port_var.get()).trimmed();
    if (!port.isEmpty()) {
        _log("Saved COM port: " + port.toStdString() + " — will auto-connect in 200 ms");
    } else {
        _log("No saved COM port — select a port and click Connect.");
    }
}

TidewellApp::~TidewellApp() {
    if (!_shut_down) _on_close();
    // Widgets go before the bound values they are bound to.
    delete takeCentralWidget();
}

void TidewellApp::_build_vars() {
    // Every bound value was created with its default as a member of AppVars.
}

QString TidewellApp::log_file_path() const { return _messages.file_path(); }
QString TidewellApp::settings_file_path() const {
    return QDir(_env.data_dir).filePath(QString::fromUtf8(SETTINGS_FILE_NAME.data(), int(SETTINGS_FILE_NAME.size())));
}
QString TidewellApp::memory_file_path() const {
    return QDir(_env.data_dir).filePath(MEMORY_FILE_NAME);
}

void TidewellApp::_ensure_data_dir() { QDir().mkpath(_env.data_dir); }

void TidewellApp::_load_settings() {
    _ensure_data_dir();
    load_window_settings(_vars, to_fs_path(_env.data_dir));
    set_s_meter_offset(_vars.s_meter_offset_s);
    clamp_loaded_tx_timeout(*this);
}

void TidewellApp::_save_settings() {
    _ensure_data_dir();
    save_window_settings(_vars, to_fs_path(_env.data_dir));
}

void TidewellApp::_set_defaults() {
    try {
        _save_settings();
    } catch (const std::exception& error) {
        // The operator asked for a save: say plainly that it did not happen.
        _log(std::string("Error: settings not saved: ") + error.what());
        return;
    }
    // A slot that was not stored has been reported; claiming it saved would be wrong.
    if (!_save_memory()) return;
    _log("Defaults saved (connection, levels, scan, all sound/DSP settings, and current memory slot)");
}

void TidewellApp::_apply_geometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1920, 1080);
    const WindowGeometry g = compute_window_geometry(size.width(), size.height());
    setMinimumSize(g.min_width, g.min_height);
    setGeometry(g.x, g.y, g.width, g.height);
}

QGroupBox* TidewellApp::_section(QWidget* parent, const QString& title) {
    // The style sheet's padding is the section's 10 pixels of inner spacing.
    return new QGroupBox(title, parent);
}

void TidewellApp::place_section(Column column, int row, QWidget* section, bool gap_below) {
    // The panel has built its layout by now; the style's own layout margins would come on
    // top of the section's inner spacing.
    if (QLayout* content = section->layout()) content->setContentsMargins(0, 0, 0, 0);
    QGridLayout* layout = column == Column::Left ? _left_column : _right_column;
    auto* slot = new QWidget(_frame);
    slot->setObjectName("sectionSlot");
    auto* slot_layout = new QVBoxLayout(slot);
    slot_layout->setContentsMargins(0, 0, 0, gap_below ? 10 : 0);
    slot_layout->addWidget(section);
    layout->addWidget(slot, row, 0);
    _placed.push_back({column, row, section});
}

void TidewellApp::_chain_tab_order() {
    std::vector<PlacedSection> placed = _placed;
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return std::pair(a.column == Column::Right, a.row) <
               std::pair(b.column == Column::Right, b.row);
    });
    std::vector<QWidget*> order;
    for (const PlacedSection& p : placed) {
        const std::vector<QWidget*> inside = focus_reading_order(p.section);
        order.insert(order.end(), inside.begin(), inside.end());
    }
    chain_tab_order(order);
}

void TidewellApp::_build_ui() {
    _scroll = new QScrollArea(this);
    _scroll->setObjectName("mainScroll");
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setWidgetResizable(true);  // the frame always spans the canvas width
    // Only the page scrolls up and down. A window narrower than the widest column's
    // minimum (a small screen) gets a horizontal bar rather than a cut-off column.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    _frame = new QWidget;
    _frame->setObjectName("mainCanvas");
    auto* columns = new EqualColumnsLayout(_frame);
    columns->setContentsMargins(0, 12, 0, 12);
    columns->setSpacing(0);
    auto make_column = [&](const char* name, int left, int right) {
        auto* holder = new QWidget(_frame);
        holder->setObjectName(QString::fromLatin1(name));
        holder->setProperty("canvas", true);
        auto* grid = new QGridLayout(holder);
        grid->setContentsMargins(left, 0, right, 0);
        grid->setVerticalSpacing(0);
        columns->addWidget(holder);
        return grid;
    };
    _left_column = make_column("leftColumn", 12, 6);
    _right_column = make_column("rightColumn", 6, 12);
    // Sections sit at the top of the left column; the right column's log takes the rest.
    _left_column->setRowStretch(6, 1);
    _right_column->setRowStretch(7, 1);
    _scroll->setWidget(_frame);
    setCentralWidget(_scroll);

    auto live = std::make_unique<LivePanel>(
        *this, LinkButtons{[this] { _link->_connect(false); }, [this] { _set_defaults(); }});
    _live = live.get();
    _panels.push_back(std::move(live));  // left 0
    // left 1-5, right 0-6
    ColumnPanels built =
        build_column_panels(*this, to_fs_path(_env.data_dir), *_sharing, _sharing_board);
    for (auto& panel : built.panels) _panels.push_back(std::move(panel));
    _target = built.target;
    _build_log_section();         // right 7
    _build_dsp_audio_panel();     // right 8 (its switch) and 9, shown by that switch
    _chain_tab_order();
    assign_shortcuts(this);

    _page_wheel = std::make_unique<PageWheel>(this, _scroll);
}

void TidewellApp::_build_log_section() {
    QGroupBox* section = _section(_frame, "Log");
    auto* grid = new QGridLayout(section);
    _log_button_row = new QWidget(section);
    _log_button_row->setObjectName("plainFrame");
    grid->addWidget(_log_button_row, 0, 0);
    _diag = std::make_unique<DiagLog>(*this, _log_button_row, [this] { _clear_log_display(); });
    auto* text = new QPlainTextEdit(section);
    text->setObjectName("logText");
    text->setAccessibleName("Log messages");
    // Tab moves on to the next control, as everywhere else in the window, rather than
    // typing a tab character.
    text->setTabChangesFocus(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A program left running (a retry loop logging every 5 s) must not grow without end;
    // the log file keeps every line. The text always ends with a line feed, which leaves
    // one empty block after the last line.
    text->setMaximumBlockCount(MessageLog::SCREEN_LOG_LINES + 1);
    const int line_height = text->fontMetrics().lineSpacing();
    text->setMinimumHeight(line_height * 10 + 12);
    _messages.set_text_area(text);
    grid->addWidget(text, 1, 0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    // The DSP section's switch follows, so the log keeps the gap below it as other sections do.
    place_section(Column::Right, 7, section);
}

void TidewellApp::_log(const std::string& message, const std::string& event) {
    _messages.log(message, event);
}

void TidewellApp::_drain_log_queue() {
    _messages.drain();
    if (!_shut_down) _drain_after_id = _timers.after(100, [this] { _drain_log_queue(); });
}

void TidewellApp::_clear_log_display() {
    _messages.clear_display();
    _log("Log display cleared.");
}

void TidewellApp::closeEvent(QCloseEvent* event) {
    _on_close();
    event->accept();
}

void TidewellApp::_on_close() {
    if (_shut_down) return;
    _shut_down = true;
    _actions->stop();
    // 1-2: the scanner ends at its next check, and the station polls no more.
    _stop_scanner_flags();
    _link->stop();
    // 3: the audio stream stops and logs its own line.
    _dsp_stop();
    // 4: no initial readout starts from now on.
    _readout->stop();  // one under way ends at its next pause
    // 5: a failed save must not stop the shutdown.
    try {
        _save_settings();
    } catch (const std::exception& error) {
        _log(std::string("Error: settings not saved: ") + error.what());
    }
    // Sharing clients are disconnected and a radio keyed by one of them is unkeyed while
    // the link is still open.
    _sharing->shutdown();
    // 6: no exchange starts a CAT log line from now on; exchanges under way finish and
    // later ones fail at once, so workers end quickly.
    if (_diag) _diag->remove_cat_hook();
    _cat->disconnect();
    // The station's thread ends (work still waiting fails, an exchange under way failed
    // with the closed link), and nothing it publishes reaches the window any more.
    _station->unsubscribe(_record_subscription);
    _station->stop();
    // A connect that was under way when the link closed above may have opened it again.
    _cat->disconnect();
    for (auto& panel : _panels) panel->join_workers();
    // 7: nothing posted from now on reaches the window.
    _poster.close();
    _timers.cancel_all();
    _page_wheel.reset();
}

}  // namespace tidewell
