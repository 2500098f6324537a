// Where the program keeps its settings, memories and log: beside its executable for a copy
// run from a folder of its own (as it always has), or in the user's data folder for an
// installed copy, whose folder is shared by every user and often read-only.
#pragma once

#include <QString>
#include <string>

namespace tidewell {

// The file whose presence beside bin/ marks an installed copy (see the install rules).
inline constexpr const char* INSTALLED_DESKTOP_ENTRY = "share/applications/tidewell.desktop";

struct DataFolder {
    QString path;
    // Why the files are not beside the program, as a start-up line; empty when they are.
    std::string startup_line;
};

// The data folder for a program in `program_dir`: that folder when it takes new files and
// is not an installation's bin/ folder, `user_dir` otherwise.
DataFolder choose_data_folder(const QString& program_dir, const QString& user_dir);

// The user's data folder for Tidewell: "Tidewell" in the XDG data home (~/.local/share
// unless XDG_DATA_HOME names another absolute folder).
QString user_data_folder();

// True when a new file can be created in `dir` now. Asking the file system is the only
// sure test: permission bits say nothing of read-only mounts, ACLs or the superuser.
bool folder_takes_new_files(const QString& dir);

// True when `program_dir` is the bin/ folder of an installation (the desktop entry the
// install rules put beside it is there). Such a folder is never a place for the user's
// files, even for the superuser who could write there.
bool is_installed_program_folder(const QString& program_dir);

}  // namespace tidewell
