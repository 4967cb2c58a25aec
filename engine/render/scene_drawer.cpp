/*
 * Paints a frame in two passes over the node tree: due off-screen views into their textures, then
 * the main view, both through draw_view. A view is gathered before it is drawn: collect files
 * layers, clips and items in member vectors that refer to each other by index, then the items are
 * sorted and painted one by one. Those vectors are shared by all views and cleared at the start of
 * draw_view, so one view must be finished before the next begins. Textures are found through
 * _textures, a per-path look-up in front of the resource cache.
 */
#include "engine/render/scene_drawer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/paths.hpp"
#include "engine/render/clips_descendants.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/visual_node.hpp"
#include "engine/scene/y_ordered_group.hpp"

namespace velmora::engine {

namespace {

// Gathers the current cameras in pre-order. The test against `domain` lets an off-screen view be
// searched as its own domain, while views nested inside it are passed over with their cameras.
void find_cameras(Node* node, Node* domain, std::vector<ViewCamera*>& out) {
    if (node != domain && dynamic_cast<OffscreenView*>(node)) return;
    if (auto* cam = dynamic_cast<ViewCamera*>(node); cam && cam->is_current() && !cam->is_queued_for_deletion())
        out.push_back(cam);
    for (int i = 0; i < node->child_count(); ++i) find_cameras(node->child(i), domain, out);
}

// Unlike find_cameras, goes on inside a view it has found, since views can be nested and each has
// its own texture to paint.
void find_views(Node* node, std::vector<OffscreenView*>& out) {
    if (auto* view = dynamic_cast<OffscreenView*>(node)) out.push_back(view);
    for (int i = 0; i < node->child_count(); ++i) find_views(node->child(i), out);
}

// Smallest upright box around the transformed rectangle. All four corners are needed because a
// rotation can make any of them the extreme one: a 10 x 10 square turned by 45 degrees spans about
// 14.1 both ways.
Rect bounds_of(const Transform& t, const Rect& r) {
    Rect box(t.apply(r.position), Vec2());
    box = box.expanded_to(t.apply(r.position + Vec2(r.size.x, 0)));
    box = box.expanded_to(t.apply(r.position + Vec2(0, r.size.y)));
    return box.expanded_to(t.apply(r.end()));
}

}  // namespace

SceneDrawer::SceneDrawer(ResourceCache& cache) : _cache(cache) {}

// The key is the path as the caller wrote it, so two spellings of one path get an entry each;
// forget_texture allows for that. A placeholder is kept like any other texture until it is
// forgotten.
std::shared_ptr<const Texture> SceneDrawer::texture(std::string_view packaged_path) {
    std::string key(packaged_path);
    if (auto it = _textures.find(key); it != _textures.end()) return it->second;
    auto tex = Texture::load(packaged_path, _cache);
    _textures.emplace(std::move(key), tex);
    return tex;
}

void SceneDrawer::forget_texture(std::string_view packaged_path) {
    const auto normal = normalize_packaged_path(packaged_path);
    // Without this test, an empty result would equal that of every stored path that cannot be
    // normalized either, and all of those entries would go.
    if (!normal) return;
    std::erase_if(_textures, [&](const auto& entry) { return normalize_packaged_path(entry.first) == normal; });
}

bool SceneDrawer::replace_texture(std::string_view packaged_path, std::shared_ptr<const Texture> fresh) {
    // The cache is changed first, so a refusal leaves the look-ups intact. After a success the
    // look-up must go, since texture() answers from _textures before asking the cache and would
    // keep handing out the old picture.
    if (!_cache.replace<Texture>(packaged_path, std::move(fresh))) return false;
    forget_texture(packaged_path);
    return true;
}

ViewCamera* SceneDrawer::find_camera(Node* domain) {
    if (!domain) return nullptr;
    std::vector<ViewCamera*> cams;
    find_cameras(domain, domain, cams);
    if (cams.empty()) return nullptr;
    if (cams.size() == 1) return cams.front();
    // The named camera counts only if the walk found it too; one that find_cameras left out is not
    // returned.
    ViewCamera* named = domain->is_inside_tree() ? ViewCamera::current_in(domain) : nullptr;
    if (named && std::find(cams.begin(), cams.end(), named) != cams.end()) return named;
    return cams.back();
}

void SceneDrawer::draw_frame(Painter& painter, Node* root, Vec2 view_size, uint32_t mask) {
    if (!root) return;
    // Views come first because the main view may show their textures. draw_view restarts the item
    // count, so after a frame last_item_count gives the main view's count alone.
    draw_offscreen_views(painter, root);
    draw_view(painter, root, root, view_size, mask);
}

void SceneDrawer::draw_offscreen_views(Painter& painter, Node* root) {
    if (!root) return;
    std::vector<OffscreenView*> views;
    find_views(root, views);
    // Pre-order lists an outer view before the views inside it: paint in reverse so an
    // inner picture is ready when the outer view shows it.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        OffscreenView* view = *it;
        if (!view->wants_render()) continue;
        painter.begin_offscreen(view->texture(), view->clear_color());
        // collect reads this flag, so it is set for this one view and reset before the next, which
        // may want its screen layers.
        _world_only = view->world_only();
        draw_view(painter, view->content_root(), view, view->size(), view->render_mask());
        _world_only = false;
        // Must stay paired with begin_offscreen: the SDL painter saves its target and clips on a
        // stack there and restores them here.
        painter.end_offscreen();
        view->mark_rendered();
    }
}

void SceneDrawer::collect_children(Node* node, Node* content, int layer, int clip, uint32_t mask) {
    if (auto* group = dynamic_cast<YOrderedGroup*>(node)) {
        // The two loops share out the group's children: visual ones in the group's own order, then
        // the rest in tree order. The cast in the second loop keeps a visual child from being
        // collected twice.
        for (VisualNode* child : group->children_in_draw_order()) collect(child, content, layer, clip, mask);
        // Plain children are not sorted but may hold visual nodes of their own.
        for (int i = 0; i < node->child_count(); ++i) {
            Node* child = node->child(i);
            if (!dynamic_cast<VisualNode*>(child)) collect(child, content, layer, clip, mask);
        }
        return;
    }
    for (int i = 0; i < node->child_count(); ++i) collect(node->child(i), content, layer, clip, mask);
}

// Files one node, then its subtree. `layer` and `clip` are indices passed by value, so a change
// made for this node reaches its descendants but not its siblings.
void SceneDrawer::collect(Node* node, Node* content, int layer, int clip, uint32_t mask) {
    if (node != content && dynamic_cast<OffscreenView*>(node)) return;  // drawn into its own texture
    if (auto* draw_layer = dynamic_cast<DrawLayer*>(node)) {
        if (!draw_layer->is_visible() || (_world_only && !draw_layer->follows_camera())) return;
        Layer l;
        l.layer = draw_layer;
        l.index = draw_layer->layer();
        // Read before the push, so it equals the layer's own index in _layers and rises in tree
        // order.
        l.sequence = static_cast<int>(_layers.size());
        _layers.push_back(l);
        // The clip restarts at -1, so a clipper above the layer does not cut what the layer holds.
        collect_children(node, content, static_cast<int>(_layers.size()) - 1, -1, mask);
        return;
    }
    if (auto* visual = dynamic_cast<VisualNode*>(node)) {
        // One shared bit is enough: layers 0b0110 pass a mask of 0b0100, while a mask of 0b0001
        // drops the node with everything below it. Nodes that are not visual are not tested
        // against the mask.
        if (!visual->is_visible() || (visual->render_layers() & mask) == 0) return;
        // The item keeps the clip of its ancestors. A clip opened just below applies to
        // descendants only, so a clipper's own drawing is not cut by its own rectangle.
        _items.push_back({visual, layer, visual->effective_z_index(), _sequence++, clip});
        if (auto* clipper = dynamic_cast<ClipsDescendants*>(visual)) {
            if (auto rect = clipper->descendant_clip_rect()) {
                _clips.push_back({visual, *rect, layer, clip});
                clip = static_cast<int>(_clips.size()) - 1;
            }
        }
    }
    collect_children(node, content, layer, clip, mask);
}

// Moves the painter from the clips of the previous item to those of this one, touching only the
// part that differs. _clip_chain must mirror what is pushed on the painter.
void SceneDrawer::apply_clip(Painter& painter, int clip, const std::vector<Transform>& bases) {
    std::vector<int> wanted;
    // Parent links run from the innermost clip outwards, while clips must be pushed outermost
    // first, hence the reverse.
    for (int c = clip; c >= 0; c = _clips[static_cast<size_t>(c)].parent) wanted.push_back(c);
    std::reverse(wanted.begin(), wanted.end());
    if (wanted == _clip_chain) return;
    size_t keep = 0;
    while (keep < wanted.size() && keep < _clip_chain.size() && wanted[keep] == _clip_chain[keep]) ++keep;
    // Going from chain {0, 1} to {0, 2} keeps clip 0, pops once, then pushes clip 2.
    for (size_t i = _clip_chain.size(); i > keep; --i) painter.pop_clip();
    _clip_chain.resize(keep);
    for (size_t i = keep; i < wanted.size(); ++i) {
        const Clip& c = _clips[static_cast<size_t>(wanted[i])];
        // The clip rectangle is in the clipper's own coordinates and push_clip reads it through
        // the current transform, so that is set first. draw_view sets the item's transform after
        // this call for the same reason.
        painter.set_transform(bases[static_cast<size_t>(c.layer + 1)] * c.node->draw_transform());
        painter.push_clip(c.rect);
        _clip_chain.push_back(wanted[i]);
    }
}

void SceneDrawer::draw_view(Painter& painter, Node* content, Node* camera_domain, Vec2 view_size, uint32_t mask) {
    _layers.clear();
    _clips.clear();
    _items.clear();
    _clip_chain.clear();
    _sequence = 0;
    // Reset before the null test, so last_item_count reads 0 for a view without content.
    _last_items = 0;
    if (!content) return;
    collect(content, content, -1, -1, mask);

    Transform camera;
    if (ViewCamera* cam = find_camera(camera_domain)) camera = cam->view_transform(view_size);
    // bases[0] is the world; bases[i + 1] the layer _layers[i].
    std::vector<Transform> bases;
    bases.reserve(_layers.size() + 1);
    bases.push_back(camera);
    for (const Layer& l : _layers)
        bases.push_back(l.layer->follows_camera() ? l.layer->layer_transform() * camera : l.layer->layer_transform());

    auto layer_index = [&](int layer) { return layer < 0 ? 0 : _layers[static_cast<size_t>(layer)].index; };
    // The world's -1 puts it before any draw layer that also has index 0.
    auto layer_sequence = [&](int layer) { return layer < 0 ? -1 : _layers[static_cast<size_t>(layer)].sequence; };
    // Walk order is the last key and differs for every item, so the order is fully determined. It
    // also comes after z: an item with a higher z index leaves its place in a YOrderedGroup's
    // order.
    std::stable_sort(_items.begin(), _items.end(), [&](const Item& a, const Item& b) {
        const int la = layer_index(a.layer), lb = layer_index(b.layer);
        if (la != lb) return la < lb;
        const int sa = layer_sequence(a.layer), sb = layer_sequence(b.layer);
        if (sa != sb) return sa < sb;
        if (a.z != b.z) return a.z < b.z;
        return a.sequence < b.sequence;
    });

    const Transform saved_transform = painter.transform();
    const Color saved_modulate = painter.modulate();
    for (const Item& item : _items) {
        apply_clip(painter, item.clip, bases);
        const Transform t = bases[static_cast<size_t>(item.layer + 1)] * item.node->draw_transform();
        painter.set_transform(t);
        painter.set_modulate(item.node->draw_modulate());
        draw_node(painter, item.node, t, view_size);
        ++_last_items;
    }
    // Takes off what the last item left pushed. The next view starts with an empty _clip_chain and
    // would not know of a clip still on the painter.
    for (size_t i = _clip_chain.size(); i > 0; --i) painter.pop_clip();
    _clip_chain.clear();
    painter.set_transform(saved_transform);
    painter.set_modulate(saved_modulate);
}

// The built-in picture goes down first, so the node's own hook paints over it. Only tile layers
// need the transform and view size, to work out which cells are in view.
void SceneDrawer::draw_node(Painter& painter, VisualNode* node, const Transform& transform, Vec2 view_size) {
    if (auto* sprite = dynamic_cast<SpriteNode*>(node))
        draw_sprite(painter, *sprite);
    else if (auto* animated = dynamic_cast<AnimatedSpriteNode*>(node))
        draw_animated(painter, *animated);
    else if (auto* tiles = dynamic_cast<TileLayer*>(node))
        draw_tiles(painter, *tiles, transform, view_size);
    node->draw(painter);
}

void SceneDrawer::draw_picture(Painter& painter, const std::string& path, Rect dest, const std::optional<Rect>& region,
                               Vec2 offset, bool centred, bool flip_h, bool flip_v, const PictureMaterial* material) {
    if (path.empty()) return;
    auto tex = texture(path);
    // Effects are skipped for the placeholder, so the checker shows unaltered.
    if (material && !tex->is_placeholder()) tex = PictureEffects::shared().apply(tex, *material);
    Rect source = region ? *region : Rect();
    if (tex->is_placeholder()) {
        // The region was chosen for the real picture; an empty source shows the whole checker
        // instead.
        source = Rect();
        // A picture whose file is missing has no size of its own: show the checker where
        // it should be, large enough to be noticed.
        if (dest.size.x <= 0 || dest.size.y <= 0) {
            dest.size = Vec2(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);
            // Centred with offset (10, 0), the 32 x 32 checker starts at (-6, -16).
            dest.position = centred ? offset - dest.size * 0.5 : offset;
        }
    }
    if (dest.size.x <= 0 || dest.size.y <= 0) return;
    painter.draw_texture(tex, dest, source, Color(), flip_h, flip_v);
}

void SceneDrawer::draw_sprite(Painter& painter, SpriteNode& sprite) {
    draw_picture(painter, sprite.texture(), sprite.local_rect(), sprite.region(), sprite.offset(), sprite.is_centred(),
                 sprite.flip_h(), sprite.flip_v(), sprite.material().get());
}

void SceneDrawer::draw_animated(Painter& painter, AnimatedSpriteNode& sprite) {
    const SpriteFrameSet::Frame* frame = sprite.current_frame();
    // With no current frame no picture is painted, but draw_node still calls the node's own hook.
    if (!frame) return;
    draw_picture(painter, frame->texture, sprite.local_rect(), frame->region, sprite.offset(), sprite.is_centred(),
                 sprite.flip_h(), sprite.flip_v(), sprite.material().get());
}

// Paints the cells in view, either by visiting the visible range or by filtering the used cells,
// whichever means fewer steps.
void SceneDrawer::draw_tiles(Painter& painter, TileLayer& layer, const Transform& transform, Vec2 view_size) {
    if (!layer.is_enabled() || layer.cell_count() == 0) return;
    const CellGeometry& geometry = layer.geometry();
    // The view in the layer's own coordinates, to visit only the cells it can show.
    const Rect local_view = bounds_of(transform.inverse(), Rect(Vec2(), view_size));
    int pad_up = 1;
    if (const auto& catalog = layer.catalog()) {
        const Vec2 cell = geometry.cell_size();
        for (const auto& source : catalog->sources()) {
            // Height in cells, rounded up, plus one: a 48-unit tile on 16-unit cells gives 4. The
            // test on cell.y avoids a division by zero, and the cap below bounds the extra rows
            // one huge picture can add.
            if (cell.y > 0) pad_up = std::max(pad_up, static_cast<int>(std::ceil(source.tile_size.y / cell.y)) + 1);
            for (const auto& tile : source.tiles)
                if (cell.y > 0) pad_up = std::max(pad_up, static_cast<int>(std::ceil(tile.region.size.y / cell.y)) + 1);
        }
        pad_up = std::min(pad_up, 64);
    }
    // Starts inside out, so the first corner sets all four limits. Taking all corners makes no
    // assumption about which one lands in the extreme cell.
    int min_x = CellGeometry::CELL_LIMIT, min_y = CellGeometry::CELL_LIMIT;
    int max_x = -CellGeometry::CELL_LIMIT, max_y = -CellGeometry::CELL_LIMIT;
    for (Vec2 corner : {local_view.position, Vec2(local_view.end().x, local_view.position.y),
                        Vec2(local_view.position.x, local_view.end().y), local_view.end()}) {
        Cell c = geometry.cell_at(corner);
        min_x = std::min(min_x, c.x);
        min_y = std::min(min_y, c.y);
        max_x = std::max(max_x, c.x);
        max_y = std::max(max_y, c.y);
    }
    // Taller pictures rise above their cells: look further down for cells whose picture
    // reaches into the view.
    min_x -= 1;
    min_y -= 1;
    max_x += pad_up;
    max_y += pad_up;

    auto draw_cell = [&](Cell cell, const TileLayer::TileCell& painted) {
        const TileCatalog::Tile* tile = layer.tile_info(cell);
        if (!tile || tile->texture.empty()) return;
        auto tex = texture(tile->texture);
        Rect dest = layer.tile_draw_rect(cell);
        if (dest.size.x <= 0 || dest.size.y <= 0) return;
        Rect source = tex->is_placeholder() ? Rect() : tile->region;
        // A plain copy can mirror but not swap the axes, so transposed tiles go through triangles.
        if (!painted.transpose) {
            painter.draw_texture(tex, dest, source, Color(), painted.flip_h, painted.flip_v);
            return;
        }
        // Mirrored along the diagonal: map each corner of the cell to its texture corner
        // (the diagonal first, then the flips, as the map editor does).
        const Rect src = source.size.x > 0 ? source : Rect(Vec2(), tex->size());
        // Texture coordinates are fractions of the full texture; the lower bound of 1 avoids
        // dividing by zero.
        const Vec2 ts(std::max(1, tex->width()), std::max(1, tex->height()));
        // Goes from the cell back to the texture, so the steps are undone in reverse: flips first,
        // then the diagonal. Without flips the top right corner (1, 0) becomes (0, 1), the bottom
        // left of the picture.
        auto uv = [&](double ux, double uy) {
            if (painted.flip_h) ux = 1 - ux;
            if (painted.flip_v) uy = 1 - uy;
            std::swap(ux, uy);
            return Vec2((src.position.x + ux * src.size.x) / ts.x, (src.position.y + uy * src.size.y) / ts.y);
        };
        const Color white;
        const Vertex tl{dest.position, white, uv(0, 0)}, tr{Vec2(dest.end().x, dest.position.y), white, uv(1, 0)},
            br{dest.end(), white, uv(1, 1)}, bl{Vec2(dest.position.x, dest.end().y), white, uv(0, 1)};
        const Vertex quad[6] = {tl, tr, br, tl, br, bl};
        painter.draw_triangles(quad, tex);
    };

    // Computed in double because the product of two wide ranges can overflow an int. A range of 10
    // x 5 cells gives 50; a layer with 30 cells is then walked through its used cells instead.
    const double span = (static_cast<double>(max_x) - min_x + 1) * (static_cast<double>(max_y) - min_y + 1);
    if (span > static_cast<double>(layer.cell_count())) {
        for (Cell cell : layer.used_cells())
            if (cell.x >= min_x && cell.x <= max_x && cell.y >= min_y && cell.y <= max_y)
                if (const auto* painted = layer.tile_at(cell)) draw_cell(cell, *painted);
        return;
    }
    for (int y = min_y; y <= max_y; ++y)
        for (int x = min_x; x <= max_x; ++x)
            if (const auto* painted = layer.tile_at(Cell(x, y))) draw_cell(Cell(x, y), *painted);
}

}  // namespace velmora::engine
