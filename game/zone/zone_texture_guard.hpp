#pragma once
// ZoneTextureGuard: one second after a client enters a zone, checks that the atlas
// pictures of the zone's tile sets are there, readable and not fully transparent. A
// broken tile set is loaded again once from the packaged files, past every cache; when the
// fresh pictures are sound they replace the broken ones for every layer that paints with
// them. Either way the incident goes to the log and to the crash reporter's journal, and
// is sent to the server at once, so a black or missing floor on a player's screen leaves a
// trace. A tile set whose pictures are fully transparent before and after the reload is
// taken as drawn that way on purpose and never looked at again during the run.
//
// The pictures are judged by what the graphics card holds: the client installs a sampler
// (the window's) that reads a grid of points of each picture back from the renderer. A
// sound reload is put where every drawer finds its path, and the layers of the group are
// given a fresh tile set that paints with it. Without a sampler (no window: the rule
// tests) the pixels the renderer would upload from stand in, and a picture without them
// (a drawing target) or with an empty image counts as unreadable.
//
// A class of static functions (plus the run-wide set of transparent tile sets). Started
// by the zone limit's readiness hook with `watch`; never runs on the dedicated server or
// on a headless process. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.hpp"

namespace velmora::engine {
class Node;
class ResourceCache;
class Texture;
class TileCatalog;
}  // namespace velmora::engine

namespace velmora::game {

class ZoneTextureGuard {
public:
    static constexpr double CHECK_DELAY = 1.0;
    static constexpr int SAMPLE_GRID = 24;
    static constexpr const char* TRANSPARENT = "entièrement transparente sur le GPU";
    static constexpr const char* ABSENT = "absente";
    static constexpr const char* ZERO_SIZE = "taille nulle";
    static constexpr const char* UNREADABLE = "illisible sur le GPU";
    static constexpr const char* NO_PATH = "TileSet sans chemin";
    static constexpr const char* NO_SWAP = "remplacement des textures indisponible";
    static constexpr const char* INCIDENT = "textures de zone manquantes";

    // Puts a freshly loaded picture in place of the one every drawer finds at `path`;
    // false when it could not. Installed once by the client (the renderer owns the
    // textures it draws); without one a sound reload cannot be swapped in and is reported
    // as a failed reload.
    using TextureSwap =
        std::function<bool(const std::string& path, const std::shared_ptr<const engine::Texture>& fresh)>;
    static void set_texture_swap(TextureSwap swap);
    // What the graphics card holds of a picture at SAMPLE_GRID x SAMPLE_GRID points (the
    // point of cell (gx, gy) is the pixel at x = int((gx + 0.5) * width / SAMPLE_GRID), y
    // likewise), read back from the renderer; nothing when it cannot be read. Installed
    // once by the client (the window's sampler).
    using TextureSampler =
        std::function<std::optional<engine::Image>(const std::shared_ptr<const engine::Texture>& texture, int grid)>;
    static void set_texture_sampler(TextureSampler sampler);

    // Schedules `check` of the zone CHECK_DELAY seconds from now (a tree timer holding only
    // a weak reference), unless the zone is null or outside the tree, the display is
    // headless, or the process is (or is built as) the dedicated server.
    static void watch(engine::Node* zone);
    // Checks every visible tile layer below the zone; returns how many tile sets were
    // reloaded and swapped in. `cache` is where the drawn pictures come from.
    static int check(engine::Node* zone);
    static int check(engine::Node* zone, engine::ResourceCache& cache);

    // The problem of one picture, or an empty text when it is sound. The placeholder that
    // stands for a missing file counts as absent.
    static std::string texture_problem(const std::shared_ptr<const engine::Texture>& texture);
    // "source %d %s : %s" for each atlas source of the tile set whose picture has a problem.
    static std::vector<std::string> tileset_problems(const engine::TileCatalog& tile_set, engine::ResourceCache& cache);
    // Whether a tile set's path is in the run-wide transparent set.
    static bool is_known_transparent(const std::string& tile_set_path);
};

}  // namespace velmora::game
