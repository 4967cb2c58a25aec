#pragma once
// Turns a node tree into drawing: walks it in tree order, leaves out hidden subtrees,
// subtrees whose render layers the view's mask excludes, the screen layers of a world-only
// off-screen view, and the contents of off-screen views (painted into their own textures
// first), orders what remains by draw layer (index,
// then tree order; the world is layer 0 and comes first), then z index, then walk order
// (y order inside a YOrderedGroup), and paints each node with its draw transform under the
// layer's transform and the current camera, and with its inherited modulation. Sprites,
// animated sprites and tile layers are drawn here; every node then gets its own `draw`
// hook. Textures come by packaged path through the resource cache; a missing one draws
// the placeholder (at 32 x 32 when its size is unknown). Works on any Painter: the window's
// SDL painter, or a RecordingCanvas in headless tests. Owned by the RenderWindow (or a
// test); main thread, clients.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/transform.hpp"
#include "engine/render/painter.hpp"

namespace velmora::engine {

class VisualNode;
class DrawLayer;
class ViewCamera;
class OffscreenView;
class SpriteNode;
class AnimatedSpriteNode;
class TileLayer;
class PictureMaterial;

class SceneDrawer {
public:
    static constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;
    // The size a picture of unknown size (missing file) is drawn at.
    static constexpr double PLACEHOLDER_SIZE = 32.0;

    explicit SceneDrawer(ResourceCache& cache = ResourceCache::shared());

    // A whole frame: every due off-screen view under `root` (inner views first), then the
    // view of `root` itself at `view_size`.
    void draw_frame(Painter& painter, Node* root, Vec2 view_size, uint32_t mask = ALL_LAYERS);
    // Paints the due off-screen views under `root` into their textures.
    void draw_offscreen_views(Painter& painter, Node* root);
    // One view: the subtree of `content` with the camera current under `camera_domain`
    // (nested off-screen views and their cameras left out).
    void draw_view(Painter& painter, Node* content, Node* camera_domain, Vec2 view_size, uint32_t mask = ALL_LAYERS);

    // The current camera of a view, among the current cameras below `domain` and outside
    // nested off-screen views: the one ViewCamera::current_in names when it is among them,
    // else the last of them in tree order; nullptr when there is none.
    static ViewCamera* find_camera(Node* domain);

    // The texture at a packaged path (the placeholder when it cannot be loaded), looked
    // up once per path.
    std::shared_ptr<const Texture> texture(std::string_view packaged_path);
    // Forgets the looked-up textures (after art is reloaded).
    void forget_textures() { _textures.clear(); }
    // Forgets the looked-up texture of one path, however the path was written.
    void forget_texture(std::string_view packaged_path);
    // Puts `fresh` in the cache in place of the texture of that path and forgets the old
    // look-up, so the next draw of the path paints `fresh`. False, nothing changed, for no
    // texture or a path outside the data.
    bool replace_texture(std::string_view packaged_path, std::shared_ptr<const Texture> fresh);

    // What the last draw_view painted (nodes whose drawing ran).
    int last_item_count() const { return _last_items; }

private:
    struct Layer {
        const DrawLayer* layer = nullptr;  // nullptr = the world
        int index = 0;
        int sequence = -1;
    };
    struct Clip {
        const VisualNode* node;
        Rect rect;
        int layer;   // the clipper's layer (index in _layers, -1 for the world)
        int parent;  // index in _clips, -1 for none
    };
    struct Item {
        VisualNode* node;
        int layer;  // index in _layers
        int z;
        int sequence;
        int clip;  // index in _clips, -1 for none
    };

    void collect(Node* node, Node* content, int layer, int clip, uint32_t mask);
    void collect_children(Node* node, Node* content, int layer, int clip, uint32_t mask);
    void apply_clip(Painter& painter, int clip, const std::vector<Transform>& bases);
    void draw_node(Painter& painter, VisualNode* node, const Transform& transform, Vec2 view_size);
    void draw_sprite(Painter& painter, SpriteNode& sprite);
    void draw_animated(Painter& painter, AnimatedSpriteNode& sprite);
    void draw_tiles(Painter& painter, TileLayer& layer, const Transform& transform, Vec2 view_size);
    void draw_picture(Painter& painter, const std::string& path, Rect dest, const std::optional<Rect>& region,
                      Vec2 offset, bool centred, bool flip_h, bool flip_v, const PictureMaterial* material = nullptr);

    ResourceCache& _cache;
    std::unordered_map<std::string, std::shared_ptr<const Texture>> _textures;
    std::vector<Layer> _layers;
    std::vector<Clip> _clips;
    std::vector<Item> _items;
    std::vector<int> _clip_chain;  // clips pushed on the painter, outermost first
    int _sequence = 0;
    int _last_items = 0;
    bool _world_only = false;  // while painting a world-only off-screen view
};

}  // namespace velmora::engine
