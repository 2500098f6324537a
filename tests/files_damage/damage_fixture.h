// Helpers for starting the real window over damaged or unwritable data files: raw bytes
// in and out, the leftovers of an interrupted replace, and what the operator sees on the
// log area when the log file itself cannot be written.
#pragma once

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "files/settings_file.h"
#include "memories/memory_file.h"

namespace tidewell::testing {

inline std::string read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

inline bool write_bytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

// Temporary files of a replace that did not finish (".name.tmp-…").
inline std::vector<std::string> stray_files(const QString& dir) {
    std::vector<std::string> out;
    const auto names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.contains(".tmp-")) out.push_back(name.toStdString());
    }
    return out;
}

// A complete settings file as the program writes it, with a few values that differ from
// the defaults so a load that took them is visible.
inline std::string good_settings_text() {
    SettingsValues values = default_settings();
    values["volume_pct"] = 61LL;
    values["tx_timeout_seconds"] = 77LL;
    values["scan_to"] = std::string("7.250000");
    return settings_file_text(values);
}

// A memory file as the program writes it, slot 4 named.
inline std::string good_memories_text() {
    MemoryStore store;
    store.set_entry(4, MemoryEntry{"Net", "40m", "7.074000", "LSB", "FIL2"});
    return store.file_text();
}

// The messages the log area shows (the time in front taken off). Lines reach it every
// 100 ms, so pump before looking.
inline std::vector<std::string> screen_messages(AppHarness& h) {
    std::vector<std::string> out;
    for (const std::string& line : h.screen_lines()) {
        const auto end = line.find("] ");
        out.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return out;
}

inline bool on_screen(AppHarness& h, const std::string& prefix, int timeout_ms = 3000) {
    return h.pump_until(
        [&] {
            for (const std::string& message : screen_messages(h))
                if (message.rfind(prefix, 0) == 0) return true;
            return false;
        },
        timeout_ms);
}

}  // namespace tidewell::testing
