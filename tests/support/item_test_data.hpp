#pragma once
// Test scaffolding for the item model and the save files: a packaged data root of the
// test's own (fixture templates written as JSON, read through a cache of its own) and a
// per-user folder of the test's own. Each puts the process-wide folder back when it goes,
// so suites sharing an executable keep the real packaged data.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "support/temp_dir.hpp"

namespace velmora::test {

namespace fs = std::filesystem;

// A packaged data root made of fixture files, with its own resource cache.
class FixtureDataRoot {
public:
    FixtureDataRoot() : _previous(engine::data_root()) { engine::set_data_root(_dir.path); }
    ~FixtureDataRoot() { engine::set_data_root(_previous); }
    FixtureDataRoot(const FixtureDataRoot&) = delete;
    FixtureDataRoot& operator=(const FixtureDataRoot&) = delete;

    // Writes `content` as the JSON file of a packaged path ("Items/x" -> <root>/Items/x.json).
    void write(std::string_view packaged, const engine::Variant& content) {
        write_raw(_dir.path / (std::string(packaged) + ".json"), content.dump(1, '\t'));
    }
    // An item template file: `fields` with the resource type added.
    void write_item(std::string_view packaged, engine::Variant fields) {
        fields["resource_type"] = "ItemData";
        write(packaged, fields);
    }
    void remove(std::string_view packaged) { fs::remove(_dir.path / (std::string(packaged) + ".json")); }
    const fs::path& path() const { return _dir.path; }

    engine::ResourceCache cache{1};

private:
    TempDir _dir;
    fs::path _previous;
};

// A per-user folder of the test's own (banks and other server files land there).
class FixtureUserDir {
public:
    FixtureUserDir() : _previous(engine::user_dir()) { engine::set_user_dir(_dir.path); }
    ~FixtureUserDir() { engine::set_user_dir(_previous); }
    FixtureUserDir(const FixtureUserDir&) = delete;
    FixtureUserDir& operator=(const FixtureUserDir&) = delete;
    const fs::path& path() const { return _dir.path; }

private:
    TempDir _dir;
    fs::path _previous;
};

}  // namespace velmora::test
