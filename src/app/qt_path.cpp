/*
 * Turns paths from Qt to the standard library and back, passing UTF-16 each way.
 */
#include "app/qt_path.h"

namespace tidewell {

std::filesystem::path to_fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString to_qstring(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

}  // namespace tidewell
