/*
 * A single coroutine, run, builds the zone, optionally lays the coloured coast over it, then moves
 * one camera from picture to picture. content_rect supplies the rectangle that frames the overview
 * and that the coast falls back on when there is no sprite to replace. Screenshots finish through
 * a callback, and the _shot signal carries that end back to run, which waits for it before going
 * on. The coast must be laid before the first picture, since every later view shows the same zone.
 */
#include "game/sandbox/zone_preview.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/painter.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/sandbox/coast_shading.hpp"
#include "game/sandbox/sandbox_window.hpp"
#include "game/sandbox/spawn_check.hpp"

namespace velmora::game {

using engine::Rect;
using engine::Vec2;

namespace {

// The coloured coast, drawn over a world rectangle.
class CoastPicture : public engine::WorldNode {
public:
    CoastPicture(std::shared_ptr<const engine::Texture> texture, Rect area)
        : engine::WorldNode("Littoral colorie"), _texture(std::move(texture)), _area(area) {}

protected:
    void draw(engine::Painter& painter) override { painter.draw_texture(_texture, _area); }

private:
    std::shared_ptr<const engine::Texture> _texture;
    Rect _area;
};

// Depth-first search below node, which is not itself tested; a null node gives null. Both type and
// name must match, so a node with the right name but another type is searched through rather than
// ending the search.
template <class T>
T* first_below(engine::Node* node, const char* name) {
    for (int i = 0; node && i < node->child_count(); ++i) {
        engine::Node* c = node->child(i);
        if (auto* hit = dynamic_cast<T*>(c); hit && c->name() == name) return hit;
        if (T* deeper = first_below<T>(c, name)) return deeper;
    }
    return nullptr;
}

// Empty when the packaged file is not found, which lay_coast treats as an incomplete set.
std::optional<engine::Image> plain_image(const std::string& packaged) {
    const auto file = engine::packaged_file(packaged, ".png");
    if (!file) return std::nullopt;
    return engine::Image::load(*file);
}

}  // namespace

Rect ZonePreview::content_rect(engine::Node* zone, double margin) {
    const auto* ground = first_below<engine::TileLayer>(zone, "Ground");
    if (!ground) return Rect();
    const engine::TileLayer::CellRect used = ground->used_rect();
    if (used.size.x <= 0 || used.size.y <= 0) return Rect();
    // All four corner cells: on an isometric map the first and the far cell stand one above
    // the other, and the two alone would give a strip one cell wide.
    const int x0 = used.position.x, y0 = used.position.y;
    // These indices lie one past the last used cell: a used width of 10 from 0 gives corners at 0
    // and 10, although the last cell is 9.
    const int x1 = x0 + used.size.x, y1 = y0 + used.size.y;
    // Starts inside out, so the first corner replaces both bounds whatever its sign.
    Vec2 low{1e300, 1e300}, high{-1e300, -1e300};
    for (const engine::Cell c :
         {engine::Cell{x0, y0}, engine::Cell{x1, y0}, engine::Cell{x0, y1}, engine::Cell{x1, y1}}) {
        const Vec2 p = ground->cell_centre_global(c);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    // The margin goes on both sides, so a margin of 60 makes the rectangle 120 wider and 120
    // taller.
    low = low - Vec2{margin, margin};
    high = high + Vec2{margin, margin};
    return Rect(low, high - low);
}

// Loads and combines the images before it changes anything, so a false return leaves the zone as
// it was built.
bool ZonePreview::lay_coast(engine::Node* zone, const std::string& tag, const Rect& ground) {
    const std::string base = std::string(COAST_FOLDER) + "littoral_" + tag + "_";
    const auto depth = plain_image(base + "profondeur");
    const auto palette = plain_image(base + "palette");
    const auto grain = plain_image(base + "grain");
    if (!depth || !palette || !grain) {
        report("images du littoral introuvables : " + base + "{profondeur,palette,grain}.png");
        return false;
    }
    const auto shaded = CoastShading::shade(*depth, *palette, *grain);
    if (!shaded) return false;
    Rect area = ground;
    if (auto* sprite = first_below<engine::SpriteNode>(zone, "Littoral")) {
        // A sprite that reports no frame width is measured by the depth image instead, so the area
        // does not collapse to nothing.
        const Vec2 size = sprite->frame_size().x > 0 ? sprite->frame_size() : Vec2(depth->width(), depth->height());
        const Vec2 scale = sprite->global_transform().scale();
        const Vec2 drawn{size.x * scale.x, size.y * scale.y};
        // The sprite's position is taken as its centre. A 2000 by 1000 frame at scale 2 is drawn
        // 4000 by 2000, so the corner lies (2000, 1000) before the position.
        area = Rect(sprite->global_position() - drawn * 0.5, drawn);
        // Hidden so that the original sprite does not show along with the coloured picture that
        // takes its place.
        sprite->hide();
    } else {
        report("la zone n'a pas de sprite Littoral : le rivage couvre tout le sol");
    }
    auto picture = std::make_unique<CoastPicture>(engine::Texture::from_image(*shaded, "littoral"), area);
    picture->set_z_index(1);
    zone->add_child(std::move(picture));
    return true;
}

void ZonePreview::on_ready() { engine::start_task(this, run(this)); }

// Reads littoral while it works, so that field has to be set before the scene becomes ready.
engine::Task ZonePreview::run(ZonePreview* self) {
    const auto zone_path = self->options().value("zone");
    const auto shots = self->options().value("shots");
    if (!zone_path || zone_path->empty() || !shots || shots->empty()) {
        report("--zone= (scène de zone) et --shots= (dossier) sont obligatoires");
        self->quit(1);
        co_return;
    }
    std::unique_ptr<engine::Node> built = SpawnCheck::build_zone(*zone_path);
    if (!built) {
        self->quit(1);
        co_return;
    }
    engine::Node* zone = self->add_child(std::move(built));
    auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->make_current();
    const Rect rect = content_rect(zone, self->littoral ? 160.0 : 60.0);
    // The result is not needed here: without the coast the pictures are still taken, and lay_coast
    // has reported any missing image.
    if (self->littoral) self->lay_coast(zone, self->options().value("tag").value_or("ovaline"), rect);
    engine::ensure_directory(*shots);
    const std::filesystem::path folder(*shots);

    // The signal is emitted whether or not the file was written, so a failed write does not leave
    // run waiting.
    auto snapshot = [self, folder](const std::string& name) {
        SandboxWindow::screenshot(self, folder / name, [self](bool written) { self->_shot.emit(written); });
    };
    if (rect.size.x > 0.0 && rect.size.y > 0.0) {
        const Vec2 view = SandboxWindow::size();
        // The smaller ratio makes both sides fit. A 1280 by 720 window over a 6400 by 7200 area
        // gives min(0.2, 0.1) = 0.1.
        double zoom = std::min(view.x / rect.size.x, view.y / rect.size.y);
        // Leaves a thin border around the ground, 0.1 becoming 0.097; the shoreline form keeps the
        // exact fit.
        if (!self->littoral) zoom *= 0.97;
        camera->set_position(rect.position + rect.size * 0.5);
        camera->set_zoom({zoom, zoom});
    } else {
        report("zone sans couche Ground peinte : vue d'ensemble au point d'origine");
    }
    // Lets a few frames go by so that the new nodes and the camera's place are in the picture.
    for (int i = 0; i < 3; ++i) co_await engine::next_frame();
    snapshot("overview.png");
    co_await engine::until(self->_shot);

    std::vector<std::string> skipped;
    const auto points = SandboxOptions::points(self->options().value("closeups").value_or(""), &skipped);
    for (const std::string& bad : skipped) report("gros plan ignoré (x,y attendu) : " + bad);
    auto* zone_body = dynamic_cast<engine::WorldNode*>(zone);
    for (size_t i = 0; i < points.size(); ++i) {
        // Points count from the zone's origin: with the zone at (1000, 0), the point (200, 50) is
        // seen at (1200, 50). A zone that is no WorldNode counts as standing at the world's
        // origin.
        camera->set_position((zone_body ? zone_body->global_position() : Vec2{}) + points[i]);
        camera->set_zoom({1.0, 1.0});
        for (int k = 0; k < 3; ++k) co_await engine::next_frame();
        snapshot(engine::format_text("closeup_%d.png", static_cast<int>(i)));
        // The camera must not move on to the next point before this picture is finished.
        co_await engine::until(self->_shot);
    }
    self->quit(0);
}

}  // namespace velmora::game
