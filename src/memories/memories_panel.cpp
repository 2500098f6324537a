/*
 * Builds the memories section of the window and moves memory entries between three places: the
 * form fields, the in-memory store and the JSON file on disk. The Slot box decides which entry the
 * form shows and which one Save, Recall and Delete act on; picking a list line or pressing an
 * arrow sets that box and then loads the form. Changes go into a store that is written out as a
 * whole file, after which the list is rebuilt from the store. CSV import and export work on the
 * store and not on the form. Building the section leaves form and list unfilled until the memories
 * are loaded.
 */
#include "memories/memories_panel.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/binding.h"
#include "app/elided_widgets.h"
#include "app/qt_path.h"
#include "app/style.h"
#include "files/atomic_file.h"
#include "files/file_system.h"
#include "memories/memory_csv.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

// The ":/" prefix makes this a Qt resource path, so the file is read from the resources built into
// the program and not from a folder. If it cannot be opened there is no package copy, and the load
// goes ahead without one.
std::optional<PackageCopy> package_memory_copy() {
    QFile file(":/rig_memories.json");
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return PackageCopy{"the package copy of rig_memories.json", file.readAll().toStdString()};
}

// Makes a fixed-choice box tied to a bound value. The choices are added before bind_combo runs, so
// they are already there when the value is connected. The parent widget owns the box, so callers
// never delete it.
QComboBox* choice_box(QWidget* parent, const QStringList& values, int width_chars,
                      Bound<std::string>& value, const char* object_name, const char* spoken) {
    auto* combo = new ElidingComboBox(parent, width_chars);
    combo->setObjectName(QString::fromLatin1(object_name));
    // Named for a screen reader, which would otherwise call the box by its choice.
    combo->setAccessibleName(QString::fromUtf8(spoken));
    combo->setEditable(false);
    combo->addItems(values);
    bind_combo(combo, value);
    return combo;
}

constexpr const char* CSV_FILTER = "CSV files (*.csv);;All files (*)";
// A confirmation lists at most this many refused rows; the log has every one.
constexpr std::size_t LISTED_REFUSALS = 12;

// Joins slot numbers for messages: 3, 7 and 12 give "3, 7, 12", and an empty list gives an empty
// string. The order is the caller's.
std::string slot_list(const std::vector<int>& numbers) {
    std::string out;
    for (int slot : numbers) out += (out.empty() ? "" : ", ") + std::to_string(slot);
    return out;
}

// Each line starts with a newline, so the result can be appended straight to a sentence, and no
// refusals add nothing. With 15 refusals it shows 12 and then "… and 3 more"; with exactly 12
// there is no closing line.
std::string refusal_lines(const std::vector<MemoryCsvRefusal>& refused) {
    std::string out;
    for (std::size_t i = 0; i < refused.size() && i < LISTED_REFUSALS; ++i) {
        out += "\nLine " + std::to_string(refused[i].line) + ": " + refused[i].reason;
    }
    if (refused.size() > LISTED_REFUSALS) {
        out += "\n… and " + std::to_string(refused.size() - LISTED_REFUSALS) +
               " more (the log lists them all)";
    }
    return out;
}

QLabel* text_label(QWidget* parent, const char* text, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

}  // namespace

// Only builds the widgets. The store is read later by _load_memories, which needs the list and the
// bound fields to exist before it can fill them.
MemoriesPanel::MemoriesPanel(AppContext& app, std::filesystem::path data_dir)
    : _app(app), _data_dir(std::move(data_dir)) {
    _build();
}

std::filesystem::path MemoriesPanel::memory_file() const {
    return _data_dir / "rig_memories.json";
}

// Lays out a four-column grid: rows 0 to 2 hold the form, row 3 the action buttons, row 4 the list
// with the arrows and CSV buttons beside it. The click handlers capture this, so the panel must
// outlive the section; using the section as context makes Qt drop the connections when it is
// destroyed.
void MemoriesPanel::_build() {
    QGroupBox* section = _app._section(_app.canvas_frame(), "Memories (Favorites)");
    auto* grid = new QGridLayout(section);
    AppVars& v = _app.vars();

    QStringList slot_names, bands, modes;
    for (int n = 1; n <= MEMORY_SLOT_COUNT; ++n) slot_names << QString::number(n);
    // The names are passed with their length because such a view need not end in a zero byte.
    for (const auto& band : BANDS)
        bands << QString::fromUtf8(band.name.data(), static_cast<int>(band.name.size()));
    for (const auto& mode : MODE_TO_CODE)
        modes << QString::fromUtf8(mode.name.data(), static_cast<int>(mode.name.size()));

    grid->addWidget(text_label(section, "Slot (1-30):"), 0, 0);
    grid->addWidget(choice_box(section, slot_names, 8, v.memory_slot_var, "memorySlotCombo", "Memory slot"), 0, 1);
    grid->addWidget(text_label(section, "Name:", Qt::AlignRight), 0, 2);
    auto* name_edit = new QLineEdit(section);
    name_edit->setObjectName("memoryNameEdit");
    name_edit->setAccessibleName("Memory name");
    bind_line_edit(name_edit, memory_name_var);
    grid->addWidget(name_edit, 0, 3);

    grid->addWidget(text_label(section, "Band:"), 1, 0);
    grid->addWidget(choice_box(section, bands, 8, memory_band_var, "memoryBandCombo", "Memory band"), 1, 1);
    grid->addWidget(text_label(section, "Freq (MHz):"), 1, 2);
    auto* freq_edit = new QLineEdit(section);
    freq_edit->setObjectName("memoryFreqEdit");
    freq_edit->setAccessibleName("Memory frequency (MHz)");
    bind_line_edit(freq_edit, memory_freq_var);
    grid->addWidget(freq_edit, 1, 3);

    grid->addWidget(text_label(section, "Mode:"), 2, 0);
    grid->addWidget(choice_box(section, modes, 10, memory_mode_var, "memoryModeCombo", "Memory mode"), 2, 1);
    grid->addWidget(text_label(section, "Filter:"), 2, 2);
    grid->addWidget(
        choice_box(section, {"FIL1", "FIL2", "FIL3"}, 10, memory_filter_var, "memoryFilterCombo",
                   "Memory filter"),
        2, 3);

    auto* buttons = new QWidget(section);
    buttons->setObjectName("plainFrame");
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 4, 0, 4);
    // Each entry pairs a button with the method it runs. The object names identify the widgets to
    // the rest of the program, so changing one affects whatever looks them up.
    const struct {
        const char* text;
        const char* name;
        void (MemoriesPanel::*action)();
    } actions[] = {{"Save", "memorySaveBtn", &MemoriesPanel::_on_save_clicked},
                   {"Recall", "memoryRecallBtn", &MemoriesPanel::_recall_memory},
                   {"Delete", "memoryDeleteBtn", &MemoriesPanel::_delete_memory}};
    for (const auto& a : actions) {
        auto* button = new QPushButton(QString::fromUtf8(a.text), buttons);
        button->setObjectName(QString::fromLatin1(a.name));
        set_variant(button, "Big");
        // The method pointer is copied into the handler, because the table is a local that is gone
        // once _build returns. The same holds for the two tables further down.
        QObject::connect(button, &QPushButton::clicked, section,
                         [this, action = a.action] { (this->*action)(); });
        // The equal stretch of 1 gives the buttons equal shares of the spare width.
        button_row->addWidget(button, 1);
    }
    grid->addWidget(buttons, 3, 0, 1, 4);

    // The CSV buttons sit under the arrows, where the list leaves room, so the form keeps
    // its three equal buttons.
    _csv_folder = to_fs_path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    _memory_list = new QListWidget(section);
    _memory_list->setObjectName("memory_list");
    _memory_list->setAccessibleName("Memory slots");
    _memory_list->setSelectionMode(QAbstractItemView::SingleSelection);
    _memory_list->setFont(QFont(mono_font_family()));
    // Room for ten lines of text plus 8 pixels; further slots are reached by scrolling. The height
    // is taken from the list's font, so the font has to be set first.
    _memory_list->setFixedHeight(_memory_list->fontMetrics().lineSpacing() * 10 + 8);
    QObject::connect(_memory_list, &QListWidget::itemSelectionChanged, section,
                     [this] { _on_memory_select(); });
    // A click on the line already selected changes no selection, yet the Slot box may
    // point elsewhere by now: the click must load that line all the same, or the next
    // Save would write into another slot.
    QObject::connect(_memory_list, &QListWidget::itemClicked, section,
                     [this](QListWidgetItem* item) { _select_line(_memory_list->row(item)); });
    grid->addWidget(_memory_list, 4, 0, 1, 3);

    auto* arrows = new QWidget(section);
    arrows->setObjectName("plainFrame");
    auto* arrow_column = new QVBoxLayout(arrows);
    arrow_column->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* text;
        const char* name;
        const char* spoken;  // the arrow alone says nothing to a screen reader
        void (MemoriesPanel::*action)();
    } steps[] = {{"\u25B2", "memoryPrevBtn", "Previous memory", &MemoriesPanel::_memory_select_prev},
                 {"\u25BC", "memoryNextBtn", "Next memory", &MemoriesPanel::_memory_select_next}};
    for (const auto& s : steps) {
        auto* button = new QPushButton(QString::fromUtf8(s.text), arrows);
        button->setObjectName(QString::fromLatin1(s.name));
        button->setAccessibleName(QString::fromUtf8(s.spoken));
        button->setFixedWidth(button->fontMetrics().horizontalAdvance("MMM") + 8);
        QObject::connect(button, &QPushButton::clicked, section,
                         [this, action = s.action] { (this->*action)(); });
        arrow_column->addWidget(button, 0, Qt::AlignLeft);
    }
    arrow_column->addSpacing(8);
    const struct {
        const char* text;
        const char* name;
        const char* tip;
        void (MemoriesPanel::*action)();
    } files[] = {
        {"Export…", "memoryExportBtn",
         "Write all 30 slots to a CSV file (slot, name, frequency_hz, mode, band, filter) "
         "to edit in a spreadsheet",
         &MemoriesPanel::_export_memories},
        {"Import…", "memoryImportBtn",
         "Read slots from such a CSV file: rows it cannot take are listed with the reason, "
         "and nothing changes until you confirm",
         &MemoriesPanel::_import_memories},
    };
    for (const auto& f : files) {
        auto* button = new QPushButton(QString::fromUtf8(f.text), arrows);
        button->setObjectName(QString::fromLatin1(f.name));
        button->setToolTip(QString::fromUtf8(f.tip));
        QObject::connect(button, &QPushButton::clicked, section,
                         [this, action = f.action] { (this->*action)(); });
        arrow_column->addWidget(button);
    }
    arrow_column->addStretch(1);
    grid->addWidget(arrows, 4, 3, Qt::AlignLeft | Qt::AlignTop);
    // Spare width goes to the last column, which holds the name and frequency fields, and spare
    // height to the list row, so the form rows stay compact.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    _app.place_section(Column::Left, 3, section);
}

// Turns the Slot box text into a number, or logs and returns nothing. At most two digits are
// accepted after trimming: "7" and "07" both give 7, while an empty text, "0", "1a" and "100" are
// refused. Callers must check the result before touching the store.
std::optional<int> MemoriesPanel::_current_slot() {
    const std::string text = trimmed(_app.vars().memory_slot_var.get());
    int slot = 0;
    bool digits = !text.empty() && text.size() <= 2;
    for (char c : text) {
        if (c < '0' || c > '9')
            digits = false;
        else
            slot = slot * 10 + (c - '0');
    }
    if (!digits || slot < 1 || slot > MEMORY_SLOT_COUNT) {
        // Only a hand-edited settings file can get here; the combo offers 1 to 30.
        _app._log("Memory slot must be 1-30, not \"" + text + "\"");
        return std::nullopt;
    }
    return slot;
}

void MemoriesPanel::_save_memories_to_disk() {
    _write_file(_memories);
}

// Takes the store as a parameter so that an import can write a changed copy before the panel
// adopts it. A failure to create the folder is not reported here; callers catch the exception of a
// failed save and report that instead.
void MemoriesPanel::_write_file(const MemoryStore& store) {
    std::error_code ignored;
    std::filesystem::create_directories(_data_dir, ignored);
    store.save(memory_file());
}

// Exports the store, so edits typed into the form but not saved are not included. Cancelling the
// dialog ends it without a log line.
void MemoriesPanel::_export_memories() {
    const auto file = _app.dialogs().choose_save_file(
        "Export Memories", _csv_folder / "rig_memories.csv", CSV_FILTER);
    if (!file) return;
    // Remembered as soon as a file is chosen, so the next import or export starts in this folder
    // even if this one fails.
    _csv_folder = file->parent_path();
    const MemoryCsvExport exported = memories_csv(_memories);
    try {
        replace_file_atomically(*file, exported.text);
    } catch (const std::exception& error) {
        _app._log(std::string("Error: memories not exported: ") + error.what());
        _app.dialogs().error("Export failed", error.what());
        return;
    }
    _app._log("Exported " + std::to_string(MEMORY_SLOT_COUNT) + " memory slots to " +
              path_text(*file));
    if (!exported.frequency_as_typed.empty()) {
        _app._log("Warning: memory slots " + slot_list(exported.frequency_as_typed) +
                  " hold a frequency that is not a number of MHz; it is exported as typed, "
                  "and an import refuses those rows until it is corrected.");
    }
}

// Runs in stages that can each end it without changing a slot: choosing the file, reading it,
// finding at least one usable row, the user's confirmation, and writing the new file.
void MemoriesPanel::_import_memories() {
    const auto file = _app.dialogs().choose_open_file("Import Memories", _csv_folder, CSV_FILTER);
    if (!file) return;
    _csv_folder = file->parent_path();
    const std::string where = path_text(*file);
    const MemoryCsvImport imported = read_memories_csv_file(*file);
    if (!imported.fatal.empty()) {
        _app._log("Memory import from " + where + " failed: " + imported.fatal);
        _app.dialogs().error("Import failed", where + "\n\n" + imported.fatal);
        return;
    }
    // Logged before any question is asked, because the dialogs shorten the list and refer the user
    // to the log for the rest.
    for (const MemoryCsvRefusal& refusal : imported.refused) {
        _app._log("Memory import: line " + std::to_string(refusal.line) + " refused: " +
                  refusal.reason);
    }
    if (imported.accepted.empty()) {
        _app._log("Memory import from " + where + ": no row could be imported.");
        _app.dialogs().warning("Nothing to import", "No row of " + where +
                                                        " can be imported." +
                                                        refusal_lines(imported.refused));
        return;
    }
    // Sorted so that the question names the slots in ascending order, whatever the order of the
    // rows in the CSV file.
    std::vector<int> replaced;
    for (const MemoryCsvRow& row : imported.accepted) replaced.push_back(row.slot);
    std::sort(replaced.begin(), replaced.end());
    std::string question = "Import " + std::to_string(replaced.size()) + " memory slot" +
                           (replaced.size() == 1 ? "" : "s") + " from " + where + "?\n\n" +
                           "Replaced: slot" + (replaced.size() == 1 ? " " : "s ") +
                           slot_list(replaced) + ". The other slots keep what they hold.";
    if (!imported.refused.empty()) {
        question += "\n\nThese rows are refused and will not be imported:" +
                    refusal_lines(imported.refused);
    }
    if (!_app.dialogs().ask_yes_no("Import Memories", question)) {
        _app._log("Memory import from " + where + " cancelled; nothing changed.");
        return;
    }
    // The rows are applied to a copy, so slots without a row keep their entries and _memories
    // stays untouched until the file has been written.
    MemoryStore updated = _memories;
    apply_memory_rows(updated, imported.accepted);
    try {
        _write_file(updated);
    } catch (const std::exception& error) {
        // The slots in the window stay as the file on disk still has them.
        _app._log(std::string("Error: memories not imported: ") + error.what());
        _app.dialogs().error("Import failed", error.what());
        return;
    }
    // Reached only after the write succeeded. The slot shown in the form may be among the replaced
    // ones, so the form is reloaded along with the list.
    _memories = std::move(updated);
    _load_memory_slot();
    _refresh_memory_list();
    std::string done = "Imported " + std::to_string(replaced.size()) + " memory slot" +
                       (replaced.size() == 1 ? "" : "s") + " from " + where;
    if (!imported.refused.empty()) {
        done += " (" + std::to_string(imported.refused.size()) + " refused row" +
                (imported.refused.size() == 1 ? "" : "s") + " left out)";
    }
    _app._log(done);
}

// Reads the store from the memory file, offering the package copy as well, and passes on to the
// log whatever lines the load returns. Form and list are filled afterwards, since both show what
// the store now holds.
void MemoriesPanel::_load_memories() {
    std::error_code ignored;
    std::filesystem::create_directories(_data_dir, ignored);
    for (const std::string& line : _memories.load(memory_file(), package_memory_copy())) {
        _app._log(line);
    }
    _load_memory_slot();
    _refresh_memory_list();
}

// Overwrites all five form fields with the stored entry, so unsaved typing is lost. With an
// invalid slot the fields get the values of a default MemoryEntry.
void MemoriesPanel::_load_memory_slot() {
    const std::optional<int> slot = _current_slot();
    const MemoryEntry entry = slot ? _memories.form_entry(*slot) : MemoryEntry{};
    memory_name_var.set(entry.name);
    memory_band_var.set(entry.band);
    memory_freq_var.set(entry.freq);
    memory_mode_var.set(entry.mode);
    memory_filter_var.set(entry.filter);
}

void MemoriesPanel::_refresh_memory_list() {
    if (!_memory_list) return;
    // Keeps the rebuild from running the selection handler, which would change the Slot box and
    // reload the form. The rebuild also leaves no line selected.
    const QSignalBlocker quiet(_memory_list);
    _memory_list->clear();
    // Lines are added in slot order with none left out, so row 0 is slot 1 and row 29 is slot 30.
    // The selection code relies on this offset of one.
    for (int slot = 1; slot <= MEMORY_SLOT_COUNT; ++slot) {
        _memory_list->addItem(QString::fromStdString(_memories.list_line(slot)));
    }
}

void MemoriesPanel::_on_memory_select() {
    const auto selected = _memory_list->selectedItems();
    if (selected.isEmpty()) return;
    const int row = _memory_list->row(selected.front());
    _app.vars().memory_slot_var.set(std::to_string(row + 1));
    _load_memory_slot();
}

// Selects a line and loads its slot even when that line was selected already. The list's signals
// are blocked during the change, so the selection handler does not run from the signal; it is
// called once by hand at the end.
void MemoriesPanel::_select_line(int index) {
    {
        const QSignalBlocker quiet(_memory_list);
        _memory_list->clearSelection();
        _memory_list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    _memory_list->scrollToItem(_memory_list->item(index));
    _on_memory_select();
}

// Stops at the first line instead of wrapping round. With nothing selected the index is 0, and
// max(-1, 0) again gives row 0, so the first slot is loaded.
void MemoriesPanel::_memory_select_prev() {
    const auto selected = _memory_list->selectedItems();
    const int index = selected.isEmpty() ? 0 : _memory_list->row(selected.front());
    _select_line(std::max(index - 1, 0));
}

void MemoriesPanel::_memory_select_next() {
    const auto selected = _memory_list->selectedItems();
    // Starting from -1 makes the first press select row 0 when nothing is selected. On the last
    // line the min keeps the selection where it is.
    const int index = selected.isEmpty() ? -1 : _memory_list->row(selected.front());
    _select_line(std::min(index + 1, MEMORY_SLOT_COUNT - 1));
}

// Drops the result of _save_memory, because the button table takes methods that return nothing.
void MemoriesPanel::_on_save_clicked() {
    _save_memory();
}

// Stores the form in the chosen slot and returns true only once the file is written; an invalid
// slot or a failed write gives false. Name and frequency are trimmed because they are typed
// freely. The frequency is not checked here for being a number, which is why the export looks for
// such slots.
bool MemoriesPanel::_save_memory() {
    const std::optional<int> slot = _current_slot();
    if (!slot) return false;
    MemoryEntry entry;
    entry.name = trimmed(memory_name_var.get());
    entry.band = memory_band_var.get();
    entry.freq = trimmed(memory_freq_var.get());
    entry.mode = memory_mode_var.get();
    entry.filter = memory_filter_var.get();
    _memories.set_entry(*slot, entry);
    try {
        _save_memories_to_disk();
    } catch (const std::exception& error) {
        _app._log(std::string("Error: memories not saved: ") + error.what());
        return false;
    }
    _refresh_memory_list();
    _app._log("Saved memory slot " + std::to_string(*slot));
    return true;
}

// Reloads the form from the store first, so the target gets the saved entry and not unsaved edits.
// Without a connected radio only the target fields change.
void MemoriesPanel::_recall_memory() {
    _load_memory_slot();
    const std::optional<int> slot = _current_slot();
    if (!slot) return;
    AppVars& v = _app.vars();
    v.target_band_var.set(memory_band_var.get());
    v.target_freq_var.set(memory_freq_var.get());
    v.target_mode_var.set(memory_mode_var.get());
    // The text is built now and captured by value, so it still names this slot if set_all runs the
    // callback after the Slot box has moved on.
    const auto tell = [this, line = "Recalled memory slot " + std::to_string(*slot)] {
        _app._log(line);
    };
    // After the recall's own line, as the radio is set first.
    if (_app.cat().is_connected()) {
        _app.target_actions().set_all(tell);
    } else {
        tell();
    }
}

// Resets the slot to an unused entry rather than removing it, so the numbers of the other slots do
// not shift. There is no confirmation question. The form is reloaded after the write, so a
// following Save does not put the old values back.
void MemoriesPanel::_delete_memory() {
    const std::optional<int> slot = _current_slot();
    if (!slot) return;
    _memories.reset(*slot);
    try {
        _save_memories_to_disk();
    } catch (const std::exception& error) {
        _app._log(std::string("Error: memories not saved: ") + error.what());
        return;
    }
    _load_memory_slot();
    _refresh_memory_list();
    _app._log("Deleted memory slot " + std::to_string(*slot));
}

}  // namespace tidewell
