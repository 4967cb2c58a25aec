/*
 * Stores tiles by source and finds them through an index from id to the pair (source, tile).
 * add_source is what keeps the index and the sources in step.
 */
#include "engine/scene/tile_catalog.hpp"

#include <algorithm>

namespace velmora::engine {

bool TileCatalog::add_source(Source source) {
    std::sort(source.tiles.begin(), source.tiles.end(), [](const Tile& a, const Tile& b) { return a.id < b.id; });
    // Sorting has put equal ids side by side, so comparing neighbours finds repeats. The index is
    // written only after this whole loop passes, so a refusal changes nothing.
    for (size_t i = 0; i < source.tiles.size(); ++i) {
        if (_index.count(source.tiles[i].id)) return false;
        if (i > 0 && source.tiles[i].id == source.tiles[i - 1].id) return false;
    }
    const size_t s = _sources.size();
    for (size_t i = 0; i < source.tiles.size(); ++i) _index[source.tiles[i].id] = {s, i};
    _sources.push_back(std::move(source));
    return true;
}

const TileCatalog::Tile* TileCatalog::tile(int id) const {
    auto it = _index.find(id);
    if (it == _index.end()) return nullptr;
    return &_sources[it->second.first].tiles[it->second.second];
}

// The pointer goes into _sources; a later add_source may leave it dangling.
const TileCatalog::Source* TileCatalog::source_of(int id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &_sources[it->second.first];
}

Variant TileCatalog::custom_data(int id, std::string_view key) const {
    const Tile* t = tile(id);
    if (!t || !t->custom.is_object()) return nullptr;
    auto it = t->custom.find(key);
    return it == t->custom.end() ? Variant(nullptr) : *it;
}

}  // namespace velmora::engine
