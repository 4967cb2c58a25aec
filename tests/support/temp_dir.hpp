#pragma once
// A temporary folder that a test owns and that goes with it, and a raw file writer for
// fixtures (damaged files included: the bytes are written as given).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string_view>

namespace velmora::test {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char templ[] = "/tmp/velmora-test-XXXXXX";
        path = mkdtemp(templ);
    }
    ~TempDir() {
        std::error_code ec;
        // A test that made the folder read-only and failed before undoing it.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline void write_raw(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velmora::test
