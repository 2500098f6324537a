/*
 * Shows the program's dialogs through Qt's static message box and file chooser functions,
 * converting strings and paths on the way in and the answer on the way out. Each call returns only
 * once the dialog is closed, and Qt keeps handling events meanwhile, so timers and posted calls
 * can run before the caller continues.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/qt_path.h"

namespace tidewell {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Qt reports a cancelled chooser as an empty name, which becomes nullopt here so that callers
// never receive an empty path.
std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) return std::nullopt;
    return to_fs_path(file);
}
}  // namespace

void MessageBoxDialogs::warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(_parent, q(title), q(text));
}

void MessageBoxDialogs::error(const std::string& title, const std::string& text) {
    QMessageBox::critical(_parent, q(title), q(text));
}

bool MessageBoxDialogs::ask_yes_no(const std::string& title, const std::string& text) {
    // Only the Yes button gives true; closing the box with Escape counts as No.
    return QMessageBox::question(_parent, q(title), q(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::filesystem::path> MessageBoxDialogs::choose_save_file(
    const std::string& title, const std::filesystem::path& suggested, const std::string& filter) {
    return chosen(QFileDialog::getSaveFileName(_parent, q(title), to_qstring(suggested), q(filter)));
}

std::optional<std::filesystem::path> MessageBoxDialogs::choose_open_file(
    const std::string& title, const std::filesystem::path& folder, const std::string& filter) {
    return chosen(QFileDialog::getOpenFileName(_parent, q(title), to_qstring(folder), q(filter)));
}

}  // namespace tidewell
