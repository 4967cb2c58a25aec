/*
 * Places a floating panel inside the view and reports its opening and closing to the event router.
 * Closing is handled in the visibility handler, so a plain hide() reports it too.
 */
#include "engine/ui/ui_overlay_panel.hpp"

#include <algorithm>

#include "engine/ui/ui_event_router.hpp"

namespace velmora::engine {

UiOverlayPanel::UiOverlayPanel(std::string name) : UiPanel(std::move(name)) {
    set_floating(true);
    set_z_relative(false);
    set_z_index(VisualNode::Z_MAX - 1);
    // Hidden before the handler is connected, so construction emits no closed.
    set_visible(false);
    visibility_changed.connect([this] {
        if (is_visible()) return;
        if (UiEventRouter* r = router()) r->overlay_closed(this);
        closed.emit();
    });
}

void UiOverlayPanel::open_at(Vec2 position, Vec2 wanted) {
    Vec2 min = minimum_size();
    Vec2 s{std::max(min.x, wanted.x), std::max(min.y, wanted.y)};
    Vec2 view = view_size();
    // In an 800 wide view, a 200 wide panel asked for at x = 700 goes to 600; one larger than the
    // view starts at 0.
    Vec2 p{std::clamp(position.x, 0.0, std::max(0.0, view.x - s.x)),
           std::clamp(position.y, 0.0, std::max(0.0, view.y - s.y))};
    set_anchors(0, 0, 0, 0);
    set_offsets(p.x, p.y, p.x + s.x, p.y + s.y);
    show();
    if (UiEventRouter* r = router()) r->overlay_opened(this);
}

void UiOverlayPanel::show_centred(Vec2 wanted) {
    Vec2 min = minimum_size();
    Vec2 s{std::max(min.x, wanted.x), std::max(min.y, wanted.y)};
    open_at((view_size() - s) * 0.5, s);
}

}  // namespace velmora::engine
