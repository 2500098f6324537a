// A fresh folder per test, plus the small file helpers the file tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

namespace fs = std::filesystem;

// The bytes come back exactly as stored, because binary mode stops a text stream from folding CR
// LF into LF on Windows. A file that cannot be opened reads as an empty string, not as an error.
inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted to let tests compare
    // them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
            auto candidate =
                fs::temp_directory_path() / ("tidewell-files-" + std::to_string(random()));
            // create_directory returns false when the folder already exists, so a taken number
            // leads to another try and an older folder is not reused.
            if (fs::create_directory(candidate)) dir = candidate;
        }
        ASSERT_FALSE(dir.empty()) << "no fresh temporary folder";
    }
    void TearDown() override {
        std::error_code ignored;
        // Tests may take permissions away, so the owner's are added back first; otherwise
        // remove_all could fail on a locked folder.
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
};

}  // namespace tidewell::testing
