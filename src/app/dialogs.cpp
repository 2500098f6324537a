#include "app/dialogs.h"

#include <QMessageBox>

namespace tidewell {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void MessageBoxDialogs::warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(_parent, q(title), q(text));
}

void MessageBoxDialogs::error(const std::string& title, const std::string& text) {
    QMessageBox::critical(_parent, q(title), q(text));
}

bool MessageBoxDialogs::ask_yes_no(const std::string& title, const std::string& text) {
    return QMessageBox::question(_parent, q(title), q(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace tidewell
