#pragma once
// ClassSpellbook lists one class's spells in book order (the first one marked ultimate is
// the class ultimate) and the class name shown on the character sheet. One JSON file per
// class under data/Spells/Class/<Class>/<Class>Spellbook.json, loaded through the resource
// cache and shared read-only; the dedicated server loads every book at start, avatars load
// their own class's book. Read on every peer, main thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class ClassSpellbook : public engine::Resource {
public:
    std::string class_display_name;
    // Book order; an entry whose spell could not be loaded stays empty so later spells keep
    // their place.
    std::vector<SpellRef> spells;

    // The first spell of the book marked ultimate, or none.
    SpellRef ultimate() const;
    // Whether a spell of that packaged path is in the book.
    bool contains(std::string_view packaged_path) const;

    static void register_loader(engine::ResourceCache& cache);
    static std::shared_ptr<const ClassSpellbook> load(std::string_view packaged_path,
                                                      engine::ResourceCache& cache = engine::ResourceCache::shared());
    static std::shared_ptr<ClassSpellbook> from_variant(const engine::Variant& record, const std::string& packaged_path,
                                                        engine::ResourceCache& cache, std::vector<std::string>& issues);
};

}  // namespace velmora::game
