/*
 * Constructs the sections of both columns one after another and returns them in one vector that
 * owns them. The shell's start-up, memory and shutdown hooks run in the order the panels were
 * built, so moving a line here can change more than the layout.
 */
#include "app/panels.h"

#include "activity/activity_panel.h"
#include "controls/levels_panel.h"
#include "controls/quick_modes_panel.h"
#include "controls/split_panel.h"
#include "controls/target_panel.h"
#include "controls/tx_timeout_panel.h"
#include "controls/vfo_panel.h"
#include "memories/memories_panel.h"
#include "meters/s_meter_panel.h"
#include "meters/tx_meter_panel.h"
#include "scanner/scanner_panel.h"
#include "share/panel/sharing_panel.h"

namespace tidewell {

ColumnPanels build_column_panels(AppContext& app, const std::filesystem::path& data_dir,
                                 RadioSharing& sharing, SharingBoard& sharing_board) {
    ColumnPanels built;
    // Refers to the member itself, so each panel added below lands in the struct that is returned.
    std::vector<std::unique_ptr<Panel>>& panels = built.panels;
    // Each panel places its own section in its row when it is constructed.
    panels.push_back(std::make_unique<SMeterPanel>(app));              // left 1
    panels.push_back(std::make_unique<VfoPanel>(app));                 // left 2
    panels.push_back(std::make_unique<MemoriesPanel>(app, data_dir));  // left 3
    panels.push_back(std::make_unique<SplitPanel>(app));               // left 4
    panels.push_back(std::make_unique<SharingPanel>(app, sharing, sharing_board));  // left 5
    auto target = std::make_unique<TargetPanel>(app);                  // right 0
    // Taken before the move below, which leaves `target` null. This pointer owns nothing: it is
    // valid only while the panel stays in the vector, though growing or moving the vector leaves
    // the panel's address unchanged.
    built.target = target.get();
    panels.push_back(std::move(target));
    panels.push_back(std::make_unique<LevelsPanel>(app));              // right 1
    panels.push_back(std::make_unique<TxMeterPanel>(app));             // right 2
    panels.push_back(std::make_unique<QuickModesPanel>(app));          // right 3
    panels.push_back(std::make_unique<ScannerPanel>(app));             // right 4
    panels.push_back(std::make_unique<ActivityPanel>(app, data_dir));  // right 5
    panels.push_back(std::make_unique<TxTimeoutPanel>(app));           // right 6
    return built;
}

}  // namespace tidewell
