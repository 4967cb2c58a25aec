#pragma once
// DungeonArtPrefetch: the client's head start on a dungeon's monster art. When the player
// enters a dungeon, the art of its whole layout (the animation frame sets its monster scenes
// name, then the textures those frame sets show) is asked of the resource cache's workers,
// so the loading screen absorbs it instead of the first frames inside. What was asked is
// collected before the next monster spawn and at the zone preparation, into a kept list that
// holds it in memory until the layout itself is in. The plan reads our own scene and layout
// files (never builds a node), walks child scenes at most MAX_DEPTH deep, names each path
// once and at most MAX_PATHS of them. A plan for a dungeon the player no longer enters is
// forgotten without waiting for it. The arena's next wave is asked the same way. Made by the game assembly for a client
// with a display, beside the dungeon manager whose table and layout cache it reads; client main thread.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"

namespace velmora::game {

class DungeonManager;

class DungeonArtPrefetch {
public:
    static constexpr size_t MAX_PATHS = 64;
    static constexpr int MAX_DEPTH = 8;

    struct Leaf {
        bool frame_set = false;  // else a texture
        std::string path;
    };

    explicit DungeonArtPrefetch(engine::ResourceCache& cache);

    // The art a layout file's monsters show: frame sets first, then their textures.
    std::vector<Leaf> art_of_layout(std::string_view layout_path) const;
    // The same for a list of monster scenes (an arena's next wave).
    std::vector<Leaf> art_of_scenes(const std::vector<std::string>& monster_scenes) const;

    // Asks the workers for the art of `layout_path`, the layout of the dungeon `base_zone`;
    // how many loads were asked. Nothing when the layout is missing or already loaded.
    size_t start(const std::string& base_zone, std::string_view layout_path);
    // Asks for the art of the monster scenes the server planned next in `zone` (the arena
    // announces each wave ahead); collected, like a dungeon's, before the next monster spawn.
    size_t start_scenes(const std::string& zone, const std::vector<std::string>& monster_scenes);
    // Takes what was asked into the kept list (waiting for loads still running) when the
    // plan is for `base_zone`, or for any dungeon when `base_zone` is empty; forgets it
    // otherwise. The milliseconds spent waiting.
    double settle(std::string_view base_zone = {});
    void drop_kept() { _kept.clear(); }

    // The dungeon entry: asks for the art of the entered dungeon's layout unless the layout is
    // in memory already (its art came with it).
    void enter_dungeon(const std::string& dungeon_scene);
    // Every zone entry of an online client, before the instance entry request: keeps only the
    // entered dungeon's layout, collects its art, and loads the layout with its monster
    // scenes while the loading screen shows; outside dungeons the kept art is let go.
    void prepare_zone(DungeonManager& dungeons, const std::string& zone_path);

    const std::string& planned_zone() const { return _zone; }
    const std::vector<Leaf>& requested() const { return _requested; }
    size_t kept() const { return _kept.size(); }

private:
    size_t request(const std::string& zone, const std::vector<Leaf>& leaves);

    engine::ResourceCache& _cache;
    std::string _zone;
    std::vector<Leaf> _requested;
    std::vector<std::shared_ptr<const engine::Resource>> _kept;
};

}  // namespace velmora::game
