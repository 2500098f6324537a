/*
 * Picks the folder for the user's files by testing the program's folder, first for an
 * installation's desktop entry and then by creating a temporary file in it. The caller passes in
 * both candidate folders and gets back the chosen one with a line for the log.
 */
#include "app/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tidewell {

DataFolder choose_data_folder(const QString& program_dir, const QString& user_dir) {
    const std::string program = QDir::toNativeSeparators(program_dir).toStdString();
    const std::string user = QDir::toNativeSeparators(user_dir).toStdString();
    // Tested before the write probe, so an installation's folder is refused even when it is
    // writable, and no probe file is created there.
    if (is_installed_program_folder(program_dir)) {
        return {user_dir, "Data folder: " + user + " (Tidewell is installed in " + program +
                              ", so your files are kept in your own data folder)"};
    }
    if (!folder_takes_new_files(program_dir)) {
        return {user_dir, "Data folder: " + user + " (the program's folder " + program +
                              " is not writable)"};
    }
    return {program_dir, {}};
}

QString user_data_folder() {
    // Qt follows XDG_DATA_HOME; the XDG rules say a relative value is to be ignored.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Tidewell"));
}

bool folder_takes_new_files(const QString& dir) {
    // Qt replaces the XXXXXX with characters that make the name unique, so the probe never opens
    // an existing file.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tidewell-write-probe-XXXXXX")));
    return probe.open();  // removed again when the probe goes
}

bool is_installed_program_folder(const QString& program_dir) {
    // For /usr/bin this looks for /usr/bin/../share/applications/tidewell.desktop.
    return QFileInfo::exists(QDir(program_dir).filePath(QStringLiteral("../") +
                                                          QString(INSTALLED_DESKTOP_ENTRY)));
}

}  // namespace tidewell
