/*
 * Loads the pictures of a dungeon's monsters in the background ahead of the moment they are
 * needed. A plan is gathered by reading the packaged JSON directly: the layout names monster
 * scenes, scenes name child scenes, frame sets and textures, and frame sets name more textures.
 * The start calls request that plan and remember it under one zone; settling waits for whatever is
 * not ready and holds the results. Entering a dungeon starts a plan, and preparing the zone
 * settles it before loading the layout and scenes. One plan is pending at a time.
 */
#include "game/dungeon/dungeon_art_prefetch.hpp"

#include <filesystem>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/dungeon/dungeon_layout.hpp"
#include "game/dungeon/dungeon_manager.hpp"

namespace velmora::game {

namespace {

using engine::Variant;

// The error text is dropped: a file that cannot be read simply adds nothing to the plan.
std::optional<Variant> read_packaged(std::string_view path) {
    auto file = engine::packaged_file(path, ".json");
    if (!file) return std::nullopt;
    std::string error;
    return engine::ResourceCache::read_json_data(*file, error);
}

// A path that cannot be normalised becomes empty, which the plan refuses. Using one spelling per
// file also lets the duplicate check work.
std::string normal(const std::string& path) { return engine::normalize_packaged_path(path).value_or(""); }

// A missing key yields a shared empty value, so lookups can be chained without checks in between.
// Otherwise the reference points into the given value, which must outlive it.
const Variant& member(const Variant& v, const char* key) {
    static const Variant none;
    return v.is_object() && v.contains(key) ? v[key] : none;
}

// The cache's background calls by the leaf's kind.
bool loaded(engine::ResourceCache& cache, const DungeonArtPrefetch::Leaf& leaf) {
    return leaf.frame_set ? cache.cached<engine::SpriteFrameSet>(leaf.path) != nullptr
                          : cache.cached<engine::Texture>(leaf.path) != nullptr;
}
// Gives both kinds of leaf as their common base type, null when the cache does not hold the path.
std::shared_ptr<const engine::Resource> result(engine::ResourceCache& cache, const DungeonArtPrefetch::Leaf& leaf) {
    if (leaf.frame_set) return cache.cached<engine::SpriteFrameSet>(leaf.path);
    return cache.cached<engine::Texture>(leaf.path);
}

// The plan under construction: each path once, never more than the cap.
struct Plan {
    std::vector<std::string> frame_sets;
    std::vector<std::string> textures;
    std::set<std::string> seen;

    // Frame sets and textures share one cap.
    bool full() const { return frame_sets.size() + textures.size() >= DungeonArtPrefetch::MAX_PATHS; }
    // Asking also marks the path as seen, so callers test the depth or the cap first; a path
    // refused there stays unmarked and may still be taken elsewhere.
    bool first_time(const std::string& path) { return !path.empty() && seen.insert(path).second; }

    // One node entry of a scene file and its children; a child scene is read as its own file.
    void walk_node(const Variant& node, int depth) {
        if (!node.is_object() || full()) return;
        const std::string child_scene = normal(engine::variant_string(node, "scene"));
        // Depth counts nested scene files, not nodes. The seen set also stops scenes that include
        // each other from being read forever.
        if (depth + 1 < DungeonArtPrefetch::MAX_DEPTH && first_time(child_scene)) walk_scene(child_scene, depth + 1);
        const Variant& fields = member(node, "fields");
        const std::string frames = normal(engine::variant_string(fields, "frames"));
        if (!full() && first_time(frames)) frame_sets.push_back(frames);
        const std::string texture = normal(engine::variant_string(fields, "texture"));
        if (!full() && first_time(texture)) textures.push_back(texture);
        const Variant& children = member(node, "children");
        if (!children.is_array()) return;
        // Children belong to the same file, so they keep the same depth.
        for (size_t i = 0; i < children.size() && !full(); ++i) walk_node(children[i], depth);
    }
    void walk_scene(const std::string& path, int depth) {
        if (auto data = read_packaged(path)) walk_node(member(*data, "root"), depth);
    }
    // The pictures a frame set shows, in its order.
    void walk_frame_set(const std::string& path) {
        // This must stay a named local: the animation and frame references below point into it.
        const auto data = read_packaged(path);
        if (!data) return;
        const Variant& animations = member(*data, "animations");
        for (size_t a = 0; animations.is_array() && a < animations.size() && !full(); ++a) {
            const Variant& frames = member(animations[a], "frames");
            for (size_t f = 0; frames.is_array() && f < frames.size() && !full(); ++f) {
                const std::string texture = normal(engine::variant_string(frames[f], "texture"));
                if (first_time(texture)) textures.push_back(texture);
            }
        }
    }
};

}  // namespace

DungeonArtPrefetch::DungeonArtPrefetch(engine::ResourceCache& cache) : _cache(cache) {}

std::vector<DungeonArtPrefetch::Leaf> DungeonArtPrefetch::art_of_layout(std::string_view layout_path) const {
    const auto layout = read_packaged(layout_path);
    if (!layout) return {};
    std::vector<std::string> scenes;
    const Variant& monsters = member(*layout, "monsters");
    // Repeated monsters may be listed here; the scene walk drops the duplicates.
    for (size_t i = 0; monsters.is_array() && i < monsters.size(); ++i)
        scenes.push_back(engine::variant_string(monsters[i], "monster_scene"));
    return art_of_scenes(scenes);
}

std::vector<DungeonArtPrefetch::Leaf> DungeonArtPrefetch::art_of_scenes(
    const std::vector<std::string>& monster_scenes) const {
    Plan plan;
    for (size_t i = 0; i < monster_scenes.size() && !plan.full(); ++i) {
        const std::string scene = normal(monster_scenes[i]);
        if (plan.first_time(scene)) plan.walk_scene(scene, 0);
    }
    // The frame sets come first: without them a monster cannot even be built.
    const std::vector<std::string> frame_sets = plan.frame_sets;
    // Scenes were walked first, so their frame sets already have their places under the cap; the
    // pictures inside them fill what is left.
    for (const std::string& set : frame_sets) plan.walk_frame_set(set);
    std::vector<Leaf> out;
    for (const std::string& path : plan.frame_sets) out.push_back({true, path});
    for (const std::string& path : plan.textures) out.push_back({false, path});
    if (out.size() > MAX_PATHS) out.resize(MAX_PATHS);
    return out;
}

size_t DungeonArtPrefetch::start(const std::string& base_zone, std::string_view layout_path) {
    const auto file_of_layout = engine::packaged_file(layout_path);
    std::error_code ec;
    if (!file_of_layout || !std::filesystem::exists(*file_of_layout, ec)) {
        // A new plan replaces one that was never collected: that dungeon is not entered now.
        _requested.clear();
        _zone = base_zone;
        return 0;
    }
    // The frame set loader is registered here on demand. Textures get no such help: without their
    // loader they are skipped when requested.
    if (!_cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(_cache);
    return request(base_zone, art_of_layout(layout_path));
}

size_t DungeonArtPrefetch::start_scenes(const std::string& zone, const std::vector<std::string>& monster_scenes) {
    if (!_cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(_cache);
    return request(zone, art_of_scenes(monster_scenes));
}

size_t DungeonArtPrefetch::request(const std::string& zone, const std::vector<Leaf>& leaves) {
    // A new plan replaces one that was never collected: that place is not entered now.
    _requested.clear();
    _zone = zone;
    const auto began = std::chrono::steady_clock::now();
    for (const Leaf& leaf : leaves) {
        // Art already in the cache is neither requested nor counted: of 40 leaves with 10 loaded,
        // at most 30 are returned.
        if (loaded(_cache, leaf)) continue;
        if (leaf.frame_set)
            _cache.request_background<engine::SpriteFrameSet>(leaf.path);
        else if (_cache.has_loader(typeid(engine::Texture)))
            _cache.request_background<engine::Texture>(leaf.path);
        else
            continue;
        // Reached just for leaves really requested, so settling never asks about one that had no
        // loader.
        _requested.push_back(leaf);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // Without a slash the search gives npos, and adding 1 wraps to 0, so the whole name is kept.
    const std::string file = zone.substr(zone.find_last_of('/') + 1);
    engine::log_info(
        engine::format_text("Client : %d textures et animations des monstres de %s préchargées (liste en %.0f ms).",
                            static_cast<int>(_requested.size()), file.c_str(), ms));
    return _requested.size();
}

double DungeonArtPrefetch::settle(std::string_view base_zone) {
    // The list is taken out and the zone forgotten whether or not the zone matches, so a plan can
    // be settled just once.
    const std::vector<Leaf> requested = std::move(_requested);
    _requested.clear();
    // An empty zone accepts whatever plan is pending.
    const bool ours = base_zone.empty() || base_zone == _zone;
    _zone.clear();
    if (!ours) return 0.0;
    const auto began = std::chrono::steady_clock::now();
    bool waited = false;
    for (const Leaf& leaf : requested) {
        const double progress = leaf.frame_set ? _cache.background_progress<engine::SpriteFrameSet>(leaf.path)
                                               : _cache.background_progress<engine::Texture>(leaf.path);
        // One wait serves the whole list: if the second of three leaves is at 0.4, the wait
        // happens there and the third does not repeat it.
        if (!waited && progress < 1.0) {
            _cache.wait_background();
            waited = true;
        }
        // The shared pointer keeps the art alive independently of the cache. A leaf that gave no
        // resource is left out.
        if (auto resource = result(_cache, leaf)) _kept.push_back(std::move(resource));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

void DungeonArtPrefetch::enter_dungeon(const std::string& dungeon_scene) {
    const std::string base = DungeonManager::strip_instance_key(dungeon_scene);
    const DungeonRow* row = DungeonManager::dungeon_row(base);
    // A layout already in the cache needs no new plan, and any pending one is then left untouched.
    if (!row || row->monster_template.empty() || _cache.cached<DungeonLayout>(row->monster_template)) return;
    start(base, row->monster_template);
}

void DungeonArtPrefetch::prepare_zone(DungeonManager& dungeons, const std::string& zone_path) {
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    // Must come before the layout count is tested below, which relies on the other layouts being
    // gone.
    dungeons.keep_only_layout(base);
    // A plan for another dungeon is forgotten unread: the player did not go there.
    const double waited = settle(base);
    if (!DungeonManager::is_dungeon_zone(base)) return drop_kept();
    // Only the entered dungeon's layout is left: when one is, it came before with its art.
    if (dungeons.cached_layouts() > 0) return;
    const auto began = std::chrono::steady_clock::now();
    std::shared_ptr<const DungeonLayout> layout = dungeons.monster_layout(base);
    // Without a scene loader the layout is still loaded, but its scenes are not.
    if (layout && _cache.has_loader(typeid(engine::SceneFile))) {
        // The monster scenes come in with the layout, so the first spawn reads them from memory.
        std::set<std::string> scenes;
        // The set makes a scene shared by several monsters load once.
        for (const DungeonMonsterEntry& entry : layout->monsters)
            if (scenes.insert(entry.monster_scene).second) _cache.load<engine::SceneFile>(entry.monster_scene);
        // The total includes the earlier wait: 300 ms of loading after 200 ms of waiting is logged
        // as 500 ms, of which 200 ms waiting.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() + waited;
        const std::string file = base.substr(base.find_last_of('/') + 1);
        engine::log_info(engine::format_text(
            "Client : monstres de %s chargés en %d ms, dont %d ms d'attente des textures (écran de chargement).",
            file.c_str(), static_cast<int>(ms), static_cast<int>(waited)));
    }
    // Released after the scenes are loaded, so the art is held while they come in.
    drop_kept();
}

}  // namespace velmora::game
