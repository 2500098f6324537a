/*
 * Builds the section with the connection controls and both VFO read-outs, and keeps it in step
 * with the radio. Radio values arrive through the VFO feed in _show_vfos(), which hands
 * frequencies to the two tuners and writes titles, modes and bands to bound values that the labels
 * follow. In the other direction, a frequency read-out passes the operator's tuning to its own
 * tuner, the connect and defaults buttons call the callbacks given at construction, and the power
 * button queues its command through the app context. The port list is filled separately by
 * set_port_choices().
 */
#include "controls/live_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/frequency_readout.h"
#include "app/style.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// Grid width shared by the equal column stretch and the separator's span; the controls in row 0
// use columns 0 to 7.
constexpr int LIVE_COLUMNS = 9;

QLabel* caption(QWidget* parent, const char* text, int points, Qt::Alignment align) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    // The style sheet fixes label fonts application-wide; a caption of another size
    // needs its own rule.
    label->setStyleSheet(
        QStringLiteral("font: bold %1pt \"%2\";").arg(points).arg(ui_font_family()));
    // Callers choose only the horizontal side; the text is centred vertically in every caption.
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// Read-outs may carry any text (a port name, a radio's reply): elided, never widening.
ElidedLabel* bound_label(QWidget* parent, Bound<std::string>& value, const char* variant) {
    auto* label = new ElidedLabel(parent);
    // A null variant leaves the label with its ordinary style, as the status and the mode and band
    // values use it.
    if (variant) set_variant(label, variant);
    bind_label(label, value);
    return label;
}

// Port choices in the open list: "device — description".
class PortItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // Only the text drawn for the list entry is extended. The item itself keeps the bare device
    // name, which set_port_choices() searches for and the bound value stores.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString description = index.data(PORT_DESCRIPTION_ROLE).toString();
        if (!description.isEmpty()) option->text += QStringLiteral(" \u2014 ") + description;
    }
};

QComboBox* read_only_combo(QWidget* parent, int chars) {
    auto* combo = new ElidingComboBox(parent, chars);
    combo->setEditable(false);
    return combo;
}

}  // namespace

// The tuners are constructed before the body runs, because _build() gives the read-outs callbacks
// that refer to them. The feeds are subscribed last, once the widgets exist.
LivePanel::LivePanel(AppContext& app, LinkButtons buttons)
    : _app(app),
      _buttons(std::move(buttons)),
      _selected_tuner(app, app.vars().selected_freq_var, ReadoutTuner::Which::Selected),
      _unselected_tuner(app, app.vars().unselected_freq_var, ReadoutTuner::Which::Unselected) {
    _build();
    _app.display_feeds().vfos.subscribe([this](const VfoView& view) { _show_vfos(view); });
    // Both tuners get every record, whichever VFO is selected.
    _app.record_feed().subscribe([this](const RadioRecord& record) {
        _selected_tuner.follow_record(record);
        _unselected_tuner.follow_record(record);
    });
}

// Kept apart from join_workers() so that both tuners can be told to stop before the caller waits
// for either one. Call this first, then join_workers().
void LivePanel::stop_workers() {
    _selected_tuner.stop();
    _unselected_tuner.stop();
}

void LivePanel::join_workers() {
    _selected_tuner.join();
    _unselected_tuner.join();
}

// Turns a view into bound values. The selected side's frequency and band are updated for every
// view, the rest only for a full one. With VFO B selected, the titles read "Selected VFO (B) — In
// Use" and "Unselected VFO (A)".
void LivePanel::_show_vfos(const VfoView& view) {
    AppVars& v = _app.vars();
    _selected_tuner.show_radio(view.selected_hz, view.switched);
    // The band is worked out from the frequency, so it can follow even a view that carries nothing
    // else new.
    v.selected_band_var.set(std::string(infer_band(view.selected_hz)));
    // Such a view leaves the titles, the modes and the whole unselected side as they were last
    // shown.
    if (view.frequency_only) return;
    const bool a_selected = view.selected == Vfo::A;
    const std::string selected = a_selected ? "A" : "B";
    const std::string unselected = a_selected ? "B" : "A";
    v.selected_title_var.set("Selected VFO (" + selected + ") — In Use");
    v.unselected_title_var.set("Unselected VFO (" + unselected + ")");
    v.selected_mode_var.set(view.selected_mode);
    _unselected_tuner.show_radio(view.unselected_hz, view.switched);
    v.unselected_mode_var.set(view.unselected_mode);
    v.unselected_band_var.set(std::string(infer_band(view.unselected_hz)));
}

void LivePanel::_build() {
    AppVars& v = _app.vars();
    QGroupBox* section = _app._section(_app.canvas_frame(), "Live (Selected / Unselected VFO)");
    auto* grid = new QGridLayout(section);
    for (int column = 0; column < LIVE_COLUMNS; ++column) grid->setColumnStretch(column, 1);
    // Eight controls share the first row; narrow gaps keep it within half of the smallest
    // window.
    grid->setHorizontalSpacing(4);

    // Row 0: connection controls.
    auto* power_holder = new QWidget(section);
    auto* power_layout = new QHBoxLayout(power_holder);
    power_layout->setContentsMargins(4, 4, 4, 4);
    _power_btn = new QPushButton(power_holder);
    _power_btn->setObjectName("powerButton");
    power_layout->addWidget(_power_btn);
    // The button is the connection's context object, so the connection ends with the button. The
    // handler uses the panel, which must therefore still exist whenever the button can be clicked.
    QObject::connect(_power_btn, &QPushButton::clicked, _power_btn, [this] { _power_off(); });
    // Gives the button its first text and style; it must come after the button is created, since
    // show_link() uses the pointer unchecked.
    show_link(false);
    grid->addWidget(power_holder, 0, 0);

    grid->addWidget(caption(section, "COM Port:", 9, Qt::AlignRight), 0, 1);
    _port_combo = read_only_combo(section, 8);
    _port_combo->setObjectName("portCombo");
    _port_combo->setAccessibleName("COM port");
    // Qt does not take ownership of an item delegate, so the combo is made its parent to have it
    // deleted along with the combo.
    _port_combo->setItemDelegate(new PortItemDelegate(_port_combo));
    bind_combo(_port_combo, v.port_var);
    grid->addWidget(_port_combo, 0, 2);

    grid->addWidget(caption(section, "Baud:", 9, Qt::AlignRight), 0, 3);
    QComboBox* baud_combo = read_only_combo(section, 7);
    baud_combo->setObjectName("baudCombo");
    baud_combo->setAccessibleName("Baud rate");
    // These rates are a fixed list, unlike the ports, which set_port_choices() can replace at any
    // time.
    baud_combo->addItems({"4800", "9600", "19200", "38400", "57600", "115200"});
    bind_combo(baud_combo, v.baud_var);
    grid->addWidget(baud_combo, 0, 4);

    auto* rts = new QCheckBox("RTS", section);
    rts->setObjectName("rtsCheck");
    bind_check(rts, v.rts_enabled_var);
    grid->addWidget(rts, 0, 5);

    auto* connect_btn = new QPushButton("Connect", section);
    connect_btn->setObjectName("connectButton");
    set_variant(connect_btn, "Connect");
    QObject::connect(connect_btn, &QPushButton::clicked, connect_btn,
                     [this] { _buttons.connect(); });
    grid->addWidget(connect_btn, 0, 6);

    auto* defaults_btn = new QPushButton("Set Defaults", section);
    defaults_btn->setObjectName("setDefaultsButton");
    set_variant(defaults_btn, "SetDefault");
    QObject::connect(defaults_btn, &QPushButton::clicked, defaults_btn,
                     [this] { _buttons.set_defaults(); });
    grid->addWidget(defaults_btn, 0, 7);

    // The status stands at the right end of the panel, beside the titles rather than at
    // the end of the crowded control row: there a port name could show only a few letters.
    ElidedLabel* status = bound_label(section, v.connected_var, nullptr);
    status->setObjectName("connectionStatus");
    status->setAccessibleName("Connection status");
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setContentsMargins(0, 12, 0, 6);
    // Columns 6 to 8 of row 1; the two titles take 0 to 2 and 3 to 5, so the three do not overlap.
    grid->addWidget(status, 1, 6, 1, 3);
    // Below it, while the operator's actions queue behind others at the radio.
    ElidedLabel* waiting = bound_label(section, v.radio_wait_var, nullptr);
    waiting->setObjectName("radioWaitStatus");
    waiting->setAccessibleName("Radio queue status");
    waiting->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(waiting, 2, 6, 1, 3);

    // Row 1: the two titles.
    ElidedLabel* selected_title = bound_label(section, v.selected_title_var, "Title");
    selected_title->setAccessibleName("Selected VFO");
    selected_title->setContentsMargins(0, 12, 0, 6);
    grid->addWidget(selected_title, 1, 0, 1, 3);
    ElidedLabel* unselected_title = bound_label(section, v.unselected_title_var, "Title");
    unselected_title->setAccessibleName("Unselected VFO");
    unselected_title->setContentsMargins(0, 12, 0, 6);
    grid->addWidget(unselected_title, 1, 3, 1, 3);

    // Row 2: frequencies, each tuning its own VFO.
    auto readout = [&](const char* name, const char* object, ReadoutTuner& tuner,
                       Bound<std::string>& value) {
        // Capturing `tuner` by reference binds to the panel's member, not to this helper's
        // parameter, so the callbacks remain valid after the helper returns, for as long as the
        // panel lives.
        auto* shown = new FrequencyReadout(
            section, QString::fromUtf8(name),
            [&tuner](std::int64_t hz, bool from_wheel) { tuner.tune(hz, from_wheel); },
            [&tuner](const std::string& message) { tuner.refuse(message); });
        shown->setObjectName(QLatin1String(object));
        set_variant(shown, "Title");
        bind_label(shown, value);
        return shown;
    };
    _selected_readout =
        readout("Selected VFO frequency", "selectedFrequency", _selected_tuner, v.selected_freq_var);
    _unselected_readout = readout("Unselected VFO frequency", "unselectedFrequency",
                                  _unselected_tuner, v.unselected_freq_var);
    // The read-outs cover columns 0 to 1 and 3 to 4, which leaves columns 6 to 8 of this row to
    // the queue status.
    grid->addWidget(_selected_readout, 2, 0, 1, 2);
    grid->addWidget(_unselected_readout, 2, 3, 1, 2);

    // Rows 3 and 4: mode and band of each VFO.
    auto add_pair = [&](int row, int column, const char* text, Bound<std::string>& value, int top,
                        const char* spoken) {
        QLabel* name = caption(section, text, 10, Qt::AlignLeft);
        ElidedLabel* shown = bound_label(section, value, nullptr);
        shown->setAccessibleName(QString::fromUtf8(spoken));
        // Caption and value get the same top margin so that their texts stay level: 8 sets the
        // mode row off from the frequencies, 0 keeps the band row close below it.
        name->setContentsMargins(0, top, 0, 0);
        shown->setContentsMargins(0, top, 0, 0);
        grid->addWidget(name, row, column);
        // The value stands directly right of its caption: column 3 puts the caption in 3 and the
        // value in 4, under the unselected frequency.
        grid->addWidget(shown, row, column + 1);
    };
    add_pair(3, 0, "Mode:", v.selected_mode_var, 8, "Selected VFO mode");
    add_pair(3, 3, "Mode:", v.unselected_mode_var, 8, "Unselected VFO mode");
    add_pair(4, 0, "Band:", v.selected_band_var, 0, "Selected VFO band");
    add_pair(4, 3, "Band:", v.unselected_band_var, 0, "Unselected VFO band");

    // Row 5: a separator across the panel.
    auto* rule_holder = new QWidget(section);
    auto* rule_layout = new QVBoxLayout(rule_holder);
    rule_layout->setContentsMargins(0, 10, 0, 10);
    auto* rule = new QFrame(rule_holder);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule_layout->addWidget(rule);
    grid->addWidget(rule_holder, 5, 0, 1, LIVE_COLUMNS);

    _app.place_section(Column::Left, 0, section);
}

// Rebuilds the list without changing the stored port. The choice is then restored by name, so it
// survives ports being added, removed or reordered.
void LivePanel::set_port_choices(const std::vector<SerialPortEntry>& ports) {
    if (!_port_combo) return;
    {
        // Filling the list must not pick a port by itself; the bound value decides.
        const QSignalBlocker block(_port_combo);
        _port_combo->clear();
        for (const auto& port : ports) {
            // The item's text is the device name, the value stored; the open list also
            // shows what the system calls the port.
            _port_combo->addItem(QString::fromStdString(port.device));
            // Without a description the item has neither the extra role nor a tooltip, and the
            // delegate shows the device name alone.
            if (port.description.empty()) continue;
            // The new item was appended, so it is the last one: with three items in the list its
            // row is 2.
            const int row = _port_combo->count() - 1;
            const QString description = QString::fromStdString(port.description);
            _port_combo->setItemData(row, description, PORT_DESCRIPTION_ROLE);
            _port_combo->setItemData(row, description, Qt::ToolTipRole);
        }
        const QString wanted = QString::fromStdString(_app.vars().port_var.get());
        const int index = _port_combo->findText(wanted);
        // Set even when the index is -1, because Qt may make the first item current while an empty
        // combo is being filled, and that would show a port nobody chose.
        _port_combo->setCurrentIndex(index);
        // With "COM5" stored and only "COM3" and "COM4" listed, no item is current and "COM5"
        // appears as the placeholder, so the operator still sees which port is stored.
        if (index < 0) _port_combo->setPlaceholderText(wanted);
    }
}

// Changes only the button's text and style. A click leads to _power_off() in both states, and that
// method does its own connection check.
void LivePanel::show_link(bool connected) {
    _power_btn->setText(connected ? "Radio On" : "Power Off");
    set_variant(_power_btn, connected ? "On" : "Danger");
}

void LivePanel::_power_off() {
    // Checked before the question, so the operator is not asked to confirm a command that could
    // not be sent.
    if (!_app._require_connection()) return;
    if (!_app.dialogs().ask_yes_no("Power off", "Send CAT Power Off to the radio?")) return;
    // The command is handed to the app context as an action, and the operator is told the result
    // from its outcome, not from this method returning.
    _app._act([](YaesuCAT& link) { link.power_off(); }, Refresh::Never,
              [this](const ActionOutcome& outcome) {
                  _app._tell_outcome(outcome, "Power Off command sent");
              });
}

}  // namespace tidewell
