#pragma once
// DesignerRecordLoader teaches a resource cache to build one kind of designer record
// (spells, class spell books) from its JSON file: the file must be an object whose
// "resource_type" names the kind, the record is built by the type's own `from_variant`,
// and every issue it gathered is logged once with the packaged path. Spell and spell book
// loaders share it so that both kinds refuse and report files the same way. Runs wherever
// the cache loads (main thread or a background worker), on every peer.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

template <class Record>
class DesignerRecordLoader {
public:
    // A record read from any JSON file by `Record::from_variant(record, error)`, which
    // refuses with a sentence; an unreadable file is refused the same way by every kind.
    static void install_plain(engine::ResourceCache& cache) {
        if (cache.has_loader(typeid(Record))) return;
        cache.register_loader<Record>(".json",
                                      [](const std::filesystem::path& file, const std::string&,
                                         std::string& error) -> std::shared_ptr<engine::Resource> {
                                          auto record = engine::read_json(file);
                                          if (!record) {
                                              error = "fichier illisible";
                                              return nullptr;
                                          }
                                          return Record::from_variant(*record, error);
                                      });
    }

    // `resource_type`: the value the file's "resource_type" must hold; `wrong_kind`: the
    // refusal when it does not (French); `label`: the word that opens each issue line.
    static void install(engine::ResourceCache& cache, std::string resource_type, std::string wrong_kind,
                        std::string label) {
        cache.register_loader<Record>(
            ".json",
            [&cache, resource_type, wrong_kind, label](const std::filesystem::path& file,
                                                       const std::string& packaged_path,
                                                       std::string& error) -> std::shared_ptr<engine::Resource> {
                auto record = engine::read_json(file);
                if (!record) {
                    error = "fichier illisible";
                    return nullptr;
                }
                if (!record->is_object() || engine::variant_string(*record, "resource_type") != resource_type) {
                    error = wrong_kind;
                    return nullptr;
                }
                std::vector<std::string> issues;
                auto made = Record::from_variant(*record, packaged_path, cache, issues);
                for (const auto& issue : issues)
                    engine::log_warn(
                        engine::format_text("%s %s : %s", label.c_str(), packaged_path.c_str(), issue.c_str()));
                return made;
            });
    }
};

}  // namespace velmora::game
