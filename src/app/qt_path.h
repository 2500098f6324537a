// Qt's path strings as std::filesystem paths. The conversion goes through UTF-16: on
// Windows a path made from a narrow string is read in the ANSI code page, which would
// mangle a folder such as "C:\Users\Jürgen\Tidewell" given as UTF-8.
#pragma once

#include <QString>
#include <filesystem>

namespace tidewell {

std::filesystem::path to_fs_path(const QString& path);
QString to_qstring(const std::filesystem::path& path);

}  // namespace tidewell
