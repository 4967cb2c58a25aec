#pragma once
// Decides what part of the world a view shows: its centre (or top-left corner), a zoom
// (2 shows the world twice as large), a pixel offset, and limits that keep the shown
// rectangle inside the zone. It can follow a target node each frame; the usual case is a
// camera child of the avatar, which follows by being its child. One camera per view is
// current: the one made current last among those in the tree under that view. The renderer
// and the mouse picking ask it for the world <-> screen transform. Main thread, clients
// (the server may build cameras with a zone scene and never uses them).
#include <climits>

#include "engine/core/node_ref.hpp"
#include "engine/math/rect.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class ViewCamera : public WorldNode {
public:
    enum class Anchor { Centre, TopLeft };

    static constexpr double ZOOM_MIN = 0.01;
    static constexpr double ZOOM_MAX = 100.0;

    explicit ViewCamera(std::string name = "ViewCamera");

    // --- current camera ------------------------------------------------------------
    // Making a camera current takes the role from the previous one of the same view; a
    // camera made current outside the tree becomes current when it enters.
    void set_current(bool on);
    bool is_current() const { return _current; }
    void make_current() { set_current(true); }
    // The current camera among the cameras in the tree below `view_root` (the whole tree
    // for its root), or nullptr.
    static ViewCamera* current_in(const Node* view_root);

    // --- framing -------------------------------------------------------------------
    // Each axis clamped to [ZOOM_MIN, ZOOM_MAX]; non-finite values are refused.
    void set_zoom(Vec2 zoom);
    Vec2 zoom() const { return _zoom; }
    void set_anchor(Anchor a) { _anchor = a; }
    Anchor anchor() const { return _anchor; }
    void set_offset(Vec2 offset);
    Vec2 offset() const { return _offset; }

    // World limits of the shown rectangle (pixels). The defaults do not limit.
    void set_limits(int left, int top, int right, int bottom);
    int limit_left() const { return _limit_left; }
    int limit_top() const { return _limit_top; }
    int limit_right() const { return _limit_right; }
    int limit_bottom() const { return _limit_bottom; }

    // --- following -----------------------------------------------------------------
    // Each frame the camera's global position becomes the target's; an invalid target is
    // dropped.
    void set_follow_target(WorldNode* target);
    WorldNode* follow_target() const { return _follow.get(); }

    // --- what the view shows -------------------------------------------------------
    // The world rectangle shown by a view of `view_size` pixels, limits applied. When the
    // limits are narrower than the view, the view is centred on them.
    Rect visible_rect(Vec2 view_size) const;
    // The world point at the centre of that rectangle.
    Vec2 view_centre(Vec2 view_size) const;
    // World -> view pixels (what the renderer applies to the world layer).
    Transform view_transform(Vec2 view_size) const;
    Vec2 world_to_view(Vec2 world, Vec2 view_size) const { return view_transform(view_size).apply(world); }
    Vec2 view_to_world(Vec2 view_point, Vec2 view_size) const {
        return view_transform(view_size).inverse().apply(view_point);
    }

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    NodeRef<WorldNode> _follow;
    Vec2 _zoom{1.0, 1.0};
    Vec2 _offset;
    uint64_t _current_stamp = 0;
    int _limit_left = -10'000'000;
    int _limit_top = -10'000'000;
    int _limit_right = 10'000'000;
    int _limit_bottom = 10'000'000;
    Anchor _anchor = Anchor::Centre;
    bool _current = false;
};

}  // namespace velmora::engine
