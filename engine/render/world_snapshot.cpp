/*
 * Takes one picture over several frames: take builds the view and camera, the view's rendered
 * signal starts a countdown, and update counts frames until it reads the pixels or gives up. Every
 * outcome ends in finish, which stops the updates, releases the view and emits the signal.
 */
#include "engine/render/world_snapshot.hpp"

#include <cmath>

#include "engine/render/offscreen_view.hpp"
#include "engine/scene/view_camera.hpp"

namespace velmora::engine {

namespace {
WorldSnapshot::Reader& installed_reader() {
    static WorldSnapshot::Reader reader;
    return reader;
}
}  // namespace

void WorldSnapshot::set_reader(Reader reader) { installed_reader() = std::move(reader); }
bool WorldSnapshot::has_reader() { return static_cast<bool>(installed_reader()); }

WorldSnapshot::WorldSnapshot(std::string name) : Node(std::move(name)) {}

// Subtracting 1e-6 before rounding up absorbs noise: 200.0000001 stays 200, while 200.6 gives 201.
// NaN and infinity give 1, and large sides stop at MAX_SIDE.
int WorldSnapshot::picture_side(double world_side, double zoom) {
    const double side = world_side * zoom;
    if (!std::isfinite(side) || side <= 1.0) return 1;
    if (side >= OffscreenView::MAX_SIDE) return OffscreenView::MAX_SIDE;
    return static_cast<int>(std::ceil(side - 1e-6));
}

void WorldSnapshot::take(Node* world, Rect area, double zoom, uint32_t render_mask) {
    // _started is never reset, so one object takes one picture.
    if (_started) return;
    _started = true;
    set_update_enabled(true);
    // The negated comparisons also reject NaN, which a plain "<= 0" would let through.
    if (!world || !is_inside_tree() || !(zoom > 0.0) || !std::isfinite(zoom) || !(area.size.x > 0) ||
        !(area.size.y > 0) || !std::isfinite(area.size.x) || !std::isfinite(area.size.y))
        return;  // update finishes it empty
    auto* view = add_child(std::make_unique<OffscreenView>("View"));
    view->set_size(picture_side(area.size.x, zoom), picture_side(area.size.y, zoom));
    view->set_shared_root(world);
    view->set_render_mask(render_mask);
    view->set_world_only(true);
    view->set_refresh(OffscreenView::Refresh::Once);
    auto* camera = view->add_child(std::make_unique<ViewCamera>("Camera"));
    // In world coordinates whatever holds the snapshot: a control on screen has a place of
    // its own that must not move the picture.
    camera->set_global_position(area.center());
    camera->set_zoom(Vec2(zoom, zoom));
    camera->make_current();
    // Only the first drawing starts the count; a later signal must not restart it.
    view->rendered.connect(this, [this] {
        if (_frames_since_drawn < 0) _frames_since_drawn = 0;
    });
    _view = NodeRef<OffscreenView>(view);
}

void WorldSnapshot::update(double delta) {
    (void)delta;
    if (_done) return;
    ++_frames;
    OffscreenView* view = _view.get();
    // Also the path of a rejected request, whose _view was never set.
    if (!view) {
        finish(std::nullopt);
        return;
    }
    if (_frames_since_drawn < 0) {
        if (_frames >= GIVE_UP_FRAMES) finish(std::nullopt);
        return;
    }
    // The count starts at 0: with SETTLE_FRAMES at 2, the first update after the drawing returns
    // here and the second reads.
    if (++_frames_since_drawn < SETTLE_FRAMES) return;
    std::optional<Image> read;
    if (installed_reader()) read = installed_reader()(view->texture());
    finish(std::move(read));
}

void WorldSnapshot::finish(std::optional<Image> picture) {
    // The state is complete before the signal goes out, so a handler already sees is_done() and
    // the picture.
    _done = true;
    set_update_enabled(false);
    if (picture) _picture = std::move(*picture);
    // The render target goes with its view: only the picture in memory is kept.
    if (OffscreenView* view = _view.get()) view->delete_later();
    _view.reset();
    finished.emit();
}

}  // namespace velmora::engine
