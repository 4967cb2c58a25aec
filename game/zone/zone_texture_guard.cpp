/*
 * Groups a zone's visible tile layers by the tile set they paint with, judges each atlas picture
 * by a grid of alpha samples, and tries one reload of a set that has a problem. `watch` turns away
 * processes that draw nothing and delays `check`, which runs `tileset_problems` first on the drawn
 * pictures and then on freshly loaded ones. The swap function, the sampler and the set of
 * transparent paths are statics without a lock, shared by all calls. The two functions must be
 * installed before a check runs, or it judges the pictures by their own pixels and cannot repair a
 * set.
 */
#include "game/zone/zone_texture_guard.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/map_tile_set.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/tile_catalog.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/net/peer_role.hpp"
#include "game/zone/crash_journal.hpp"

namespace velmora::game {

using engine::ResourceCache;
using engine::Texture;
using engine::TileCatalog;
using engine::TileLayer;

namespace {

// Both live for the whole run, on the main thread.
std::set<std::string>& transparent_sets() {
    static std::set<std::string> sets;
    return sets;
}
// Empty until the client installs one. Calling an empty std::function throws, so `check` tests it
// before the first call.
ZoneTextureGuard::TextureSwap& texture_swap() {
    static ZoneTextureGuard::TextureSwap swap;
    return swap;
}
ZoneTextureGuard::TextureSampler& texture_sampler() {
    static ZoneTextureGuard::TextureSampler sampler;
    return sampler;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

std::string file_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks at the end of each text, because `tileset_problems` puts the problem last, after the
// source number and file name. An empty list gives false, although all_of alone would say true, so
// a set without problems is not mistaken for a transparent one.
bool all_transparent(const std::vector<std::string>& problems) {
    const std::string tail = ZoneTextureGuard::TRANSPARENT;
    return !problems.empty() && std::all_of(problems.begin(), problems.end(), [&](const std::string& p) {
        return p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
    });
}

// A source without a path gives null, which `texture_problem` reports as ABSENT.
std::shared_ptr<const Texture> source_texture(const TileCatalog::Source& source, ResourceCache& cache) {
    if (source.texture.empty()) return nullptr;
    return Texture::try_load(source.texture, cache);
}

// The layers that share one tile set object. Holding `set` here keeps the old tile set alive while
// its layers are moved to the new one; the layer pointers are only good for the duration of one
// check.
struct LayerGroup {
    std::shared_ptr<const TileCatalog> set;
    std::vector<TileLayer*> layers;
    std::vector<std::string> layer_names;
};

// The alpha of a picture at each sample point, read back from the graphics card through
// the sampler, else from the copy the renderer uploads from; nothing when neither can be read.
std::optional<std::vector<uint8_t>> sampled_alphas(const std::shared_ptr<const Texture>& texture) {
    constexpr int GRID = ZoneTextureGuard::SAMPLE_GRID;
    std::vector<uint8_t> alphas;
    alphas.reserve(GRID * GRID);
    // An installed sampler has the last word: when it fails, the picture is unreadable, and the
    // pixels in memory are not tried instead.
    if (texture_sampler()) {
        const std::optional<engine::Image> read = texture_sampler()(texture, GRID);
        // The loops below read every cell of the grid, so a picture of another size is refused.
        if (!read || read->width() != GRID || read->height() != GRID) return std::nullopt;
        for (int gy = 0; gy < GRID; ++gy)
            for (int gx = 0; gx < GRID; ++gx) alphas.push_back(static_cast<uint8_t>(read->pixel_rgba8(gx, gy) & 0xFFu));
        return alphas;
    }
    const engine::Image* image = texture->image();
    if (!image || image->empty()) return std::nullopt;
    const int w = image->width(), h = image->height();
    // Takes the centre of each cell, which stays inside the picture: with a width of 48, gx 0
    // reads x = int(0.5 * 48 / 24) = 1 and gx 23 reads x = 47. A picture narrower than the grid
    // has some pixels read more than once.
    for (int gy = 0; gy < GRID; ++gy)
        for (int gx = 0; gx < GRID; ++gx)
            alphas.push_back(static_cast<uint8_t>(
                image->pixel_rgba8(static_cast<int>((gx + 0.5) * w / GRID), static_cast<int>((gy + 0.5) * h / GRID)) &
                0xFFu));
    return alphas;
}

}  // namespace

void ZoneTextureGuard::set_texture_swap(TextureSwap swap) { texture_swap() = std::move(swap); }
void ZoneTextureGuard::set_texture_sampler(TextureSampler sampler) { texture_sampler() = std::move(sampler); }

bool ZoneTextureGuard::is_known_transparent(const std::string& tile_set_path) {
    return transparent_sets().count(tile_set_path) != 0;
}

// The null test comes first because the later ones use the picture. One sample with an alpha above
// 0 makes it sound, so TRANSPARENT means that all 24 * 24 = 576 samples were 0.
std::string ZoneTextureGuard::texture_problem(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->is_placeholder()) return ABSENT;
    if (texture->width() <= 0 || texture->height() <= 0) return ZERO_SIZE;
    const auto alphas = sampled_alphas(texture);
    if (!alphas) return UNREADABLE;
    return std::any_of(alphas->begin(), alphas->end(), [](uint8_t a) { return a > 0; }) ? std::string() : TRANSPARENT;
}

std::vector<std::string> ZoneTextureGuard::tileset_problems(const TileCatalog& set, ResourceCache& cache) {
    std::vector<std::string> problems;
    const auto& sources = set.sources();
    // The number in the message is the place in the whole source list, other kinds included: an
    // atlas that follows one source of another kind is reported as source 1.
    for (size_t i = 0; i < sources.size(); ++i) {
        const TileCatalog::Source& source = sources[i];
        if (source.kind != TileCatalog::SourceKind::Atlas) continue;
        const auto texture = source_texture(source, cache);
        const std::string problem = texture_problem(texture);
        if (problem.empty()) continue;
        const std::string name = source.texture.empty() ? "?" : file_name(source.texture);
        problems.push_back(engine::format_text("source %zu %s : %s", i, name.c_str(), problem.c_str()));
    }
    return problems;
}

void ZoneTextureGuard::watch(engine::Node* zone) {
    if (!zone || !zone->is_inside_tree()) return;
    const engine::Platform& platform = engine::Platform::shared();
    if (platform.is_headless() || platform.has_feature(engine::FEATURE_DEDICATED_SERVER)) return;
    engine::NodeTree* tree = zone->tree();
    if (const PeerRole* role = PeerRole::of(zone); role && role->is_dedicated_server) return;
    // The zone can be freed or leave the tree before the timer ends, so the reference is resolved
    // and the tree asked again when it fires.
    tree->create_timer(CHECK_DELAY)->timeout.connect([ref = engine::NodeRef<engine::Node>(zone)] {
        engine::Node* target = ref.get();
        if (target && target->is_inside_tree()) check(target);
    });
}

int ZoneTextureGuard::check(engine::Node* zone) { return check(zone, ResourceCache::shared()); }

int ZoneTextureGuard::check(engine::Node* zone, ResourceCache& cache) {
    if (!zone) return 0;
    std::vector<LayerGroup> groups;
    // Layers are grouped by tile set object, not by content: layers painting with A, B and A give
    // two groups, the first with two layers. Each set is then judged, reloaded and reported once,
    // however many layers use it.
    for (TileLayer* layer : engine::ZoneMap::tile_layers_in(*zone)) {
        if (!layer->catalog() || !layer->is_visible_in_tree()) continue;
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const LayerGroup& g) { return g.set == layer->catalog(); });
        if (it == groups.end()) {
            groups.push_back({layer->catalog(), {}, {}});
            it = std::prev(groups.end());
        }
        it->layers.push_back(layer);
        it->layer_names.push_back(layer->name());
    }

    const std::string scene = file_name(engine::SceneFile::scene_path_of(*zone).value_or(zone->name()));
    CrashJournal* journal = CrashJournal::of(zone->tree());
    int swapped = 0;
    for (const LayerGroup& group : groups) {
        const TileCatalog& set = *group.set;
        const std::string& path = set.resource_path;
        if (!path.empty() && is_known_transparent(path)) continue;
        const std::vector<std::string> problems = tileset_problems(set, cache);
        if (problems.empty()) continue;

        std::string message =
            engine::format_text("[ZONE] textures de tuiles manquantes dans %s (%s) : %s", scene.c_str(),
                                joined(group.layer_names, ", ").c_str(), joined(problems, "; ").c_str());

        // Past every cache: a private one, dropped at the end of this tile set.
        ResourceCache fresh(0);
        // Starts with a problem, so a set that could not be loaded again is never taken for one
        // with nothing left to repair.
        std::vector<std::string> remaining{NO_PATH};
        bool reloaded = false;
        if (!path.empty()) {
            engine::MapTileSet::register_loader(fresh);
            if (fresh.load<engine::MapTileSet>(path)) {
                reloaded = true;
                // Goes through the sources of the set in use, but takes their pictures from the
                // private cache, so the two lists of problems are about the same sources.
                remaining = tileset_problems(set, fresh);
            }
        }
        // Loading again changed nothing, so the path is remembered and no incident is reported.
        // Every problem must be transparency, both times: one absent picture among transparent
        // ones still leads to a report.
        if (reloaded && all_transparent(problems) && all_transparent(remaining)) {
            transparent_sets().insert(path);
            continue;
        }
        if (reloaded && remaining.empty()) {
            // Without a swap function `ok` is false from the start, and the loop ends before
            // calling it. The first refusal also ends the loop, and the layers then keep the tile
            // set they have.
            bool ok = static_cast<bool>(texture_swap());
            for (const TileCatalog::Source& source : set.sources()) {
                if (!ok) break;
                if (source.kind != TileCatalog::SourceKind::Atlas) continue;
                ok = texture_swap()(source.texture, fresh.cached<Texture>(source.texture));
            }
            if (ok) {
                // The layers repaint from a tile set of their own, drawn with the fresh pictures.
                auto renewed = std::make_shared<const TileCatalog>(set);
                // One copy serves the whole group, so a later check finds these layers sharing a
                // tile set again.
                for (TileLayer* layer : group.layers) layer->set_catalog(renewed);
                ++swapped;
                message += " -> TileSet rechargé, OK";
            } else {
                // The list was empty here, since the fresh pictures are sound; this entry makes
                // the message below tell of a failure.
                remaining = {NO_SWAP};
            }
        }
        if (!remaining.empty()) message += " -> échec du rechargement : " + joined(remaining, "; ");
        // Added before the message is logged, so the log and the journal carry the same text.
        if (journal) message += " (" + journal->memory_text() + ")";
        engine::log_warn(message);
        if (journal) {
            // The message is put in the journal before the report is asked for.
            journal->mark(message);
            journal->report_now(INCIDENT);
        }
    }
    return swapped;
}

}  // namespace velmora::game
