// Small helpers the fuzz targets share: a failed check aborts the run, file targets work in
// one scratch folder per process, and an independent UTF-8 check to judge the code with.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace tidewell::fuzzing {

[[noreturn]] inline void fail(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void check(bool ok, std::string_view what) {
    if (!ok) fail(what);
}

// A fresh folder for this process, removed at exit. It lives in /dev/shm when that is
// there: the code under test syncs every file it replaces, which on a disk would cost
// milliseconds per input.
inline const std::filesystem::path& scratch_folder() {
    // Never destroyed, so the removal at exit still knows the name.
    static const std::filesystem::path* const folder = [] {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0) {
            base = fs::temp_directory_path();
        }
        std::string pattern = (base / "tidewell-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot create the scratch folder");
        return new fs::path(pattern);
    }();
    static const bool removed_at_exit = std::atexit([] {
                                            std::error_code ignored;
                                            std::filesystem::remove_all(*folder, ignored);
                                        }) == 0;
    (void)removed_at_exit;
    return *folder;
}

// Empties the scratch folder, so every input starts from the same state.
inline void clear_scratch_folder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read back " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) fail("cannot write " + path.string());
}

// Strict UTF-8 by the table of well-formed byte sequences: no overlong forms, no
// surrogates, nothing above U+10FFFF, no character cut off at the end.
inline bool well_formed_utf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = byte(i);
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;  // cut off at the end
        if (byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace tidewell::fuzzing
