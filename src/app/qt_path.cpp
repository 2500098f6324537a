#include "app/qt_path.h"

namespace tidewell {

std::filesystem::path to_fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace tidewell
