#pragma once
// DataCheck loads every JSON file of the rule data (data/Spells/ and data/Resources/) the
// way the game does and reports each problem with its file: unreadable JSON, unknown
// fields, wrong types, dangling paths, circular spell references, bad passive entries. The
// `velmora_datacheck` tool prints its report and fails on any issue; the tests run it on
// the packaged data. It changes nothing on disk. Main thread, no window, no network.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

struct DataIssue {
    std::string file;     // path relative to the data root
    std::string message;  // French
};

class DataCheck {
public:
    // The folders of the data root that are checked.
    static constexpr std::string_view CHECKED_FOLDERS[] = {"Spells", "Resources", "Items"};

    // Checks every JSON file under the checked folders of `data_root`; the data root of
    // the process points there while it runs and is put back afterwards.
    static std::vector<DataIssue> check_tree(const std::filesystem::path& data_root);
    // The problems of a passives table (the content of passifs.json).
    static std::vector<std::string> check_passives(const engine::Variant& table,
                                                   engine::ResourceCache& cache = engine::ResourceCache::shared());
    // One line per issue, "file : message".
    static std::string report(const std::vector<DataIssue>& issues);
};

}  // namespace velmora::game
