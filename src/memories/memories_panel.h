// The "Memories (Favorites)" section: a form for one of 30 slots, Save / Recall / Delete,
// and a list of all slots. Recall hands band, frequency and mode to the target section's
// "Set All". Export… and Import… take the slots to and from a CSV file for a spreadsheet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/bound.h"
#include "app/panel.h"
#include "memories/memory_file.h"

class QListWidget;

namespace tidewell {

class MemoriesPanel : public Panel {
  public:
    // `data_dir` is the program's folder, where rig_memories.json lives.
    MemoriesPanel(AppContext& app, std::filesystem::path data_dir);

    void _load_memories() override;
    bool _save_memory() override;
    void _on_save_clicked();  // the Save button
    void _recall_memory();
    void _delete_memory();
    void _load_memory_slot();
    void _refresh_memory_list();
    void _on_memory_select();
    void _memory_select_prev();
    void _memory_select_next();
    // Throws FileError when the file cannot be written.
    void _save_memories_to_disk();
    // Writes the 30 slots to a CSV file the operator chooses.
    void _export_memories();
    // Reads a CSV file the operator chooses, says which rows it refuses and why, and
    // replaces the slots of the other rows once the operator agrees.
    void _import_memories();

    const MemoryStore& memories() const { return _memories; }
    std::filesystem::path memory_file() const;

    Bound<std::string> memory_name_var{""};
    Bound<std::string> memory_band_var{"20m"};
    Bound<std::string> memory_freq_var{"14.288000"};
    Bound<std::string> memory_mode_var{"USB"};
    Bound<std::string> memory_filter_var{"FIL1"};

  private:
    void _build();
    // The slot the form addresses, or nothing (with a log line) when the combo holds none.
    std::optional<int> _current_slot();
    void _select_line(int index);
    // Writes `store` as the memory file, in one step; throws FileError.
    void _write_file(const MemoryStore& store);

    AppContext& _app;
    std::filesystem::path _data_dir;
    MemoryStore _memories;
    QListWidget* _memory_list = nullptr;
    // Where the file choosers start: the folder of the last file exported or imported.
    std::filesystem::path _csv_folder;
};

}  // namespace tidewell
