#pragma once
// A panel shown above everything else at a place on screen (a context menu, a drop-down
// list, a small confirmation): `open_at` shows it and tells the event router, which closes
// it on a press outside it (that press goes nowhere else) or on Escape. Its rectangle is in
// view pixels whatever its parent, and it is kept inside the view. Main thread, clients.
#include "engine/ui/ui_panel.hpp"

namespace velmora::engine {

class UiOverlayPanel : public UiPanel {
public:
    explicit UiOverlayPanel(std::string name = "UiOverlayPanel");
    std::string_view theme_type() const override { return "UiOverlayPanel"; }

    // Shows it with its top-left corner at `position` (view pixels), at least its minimum
    // size (or `size` when larger), moved back inside the view when it would leave it.
    void open_at(Vec2 position, Vec2 size = Vec2());
    void show_centred(Vec2 size = Vec2());
    // Hides it (the same as hide(), which also closes it).
    void close() { hide(); }

    void set_closes_on_outside_press(bool on) { _outside_closes = on; }
    bool closes_on_outside_press() const { return _outside_closes; }

    Signal<> closed;

private:
    bool _outside_closes = true;
};

}  // namespace velmora::engine
