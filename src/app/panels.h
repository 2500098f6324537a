// The panels of the window's two columns, built in their order of placement.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "app/panel.h"

namespace tidewell {

class RadioSharing;
class SharingBoard;

struct ColumnPanels {
    std::vector<std::unique_ptr<Panel>> panels;
    TargetActions* target = nullptr;  // the target section, one of `panels`
};

// Left rows 1 to 5, then right rows 0 to 6 (the live panel and the log are the shell's
// own). `data_dir` is the folder of the data files (the memories);
// `sharing` is what the radio-sharing section switches, `sharing_board` what it shows.
ColumnPanels build_column_panels(AppContext& app, const std::filesystem::path& data_dir,
                                 RadioSharing& sharing, SharingBoard& sharing_board);

}  // namespace tidewell
