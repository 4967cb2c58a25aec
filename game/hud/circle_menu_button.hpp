#pragma once
// CircleMenuButton: one of the four disc-shaped menu buttons of the action bar (character
// sheet, spell book, inventory, social): a disc with its icon and a ring, lighter while the
// pointer is over it, that emits `pressed` on the press of the left mouse button (not on the
// release). The HUD connects it; its tooltip is the control's own text. Main thread, every
// peer (the dedicated server builds it with the HUD and never draws it).
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class CircleMenuButton : public engine::UiControl {
public:
    static constexpr engine::Color BORDER_COLOR{0.5, 0.4, 0.25, 1};
    static constexpr double BORDER_WIDTH = 2.5;

    explicit CircleMenuButton(std::string name = "CircleMenuButton");

    engine::Color circle_color{0.78, 0.72, 0.58, 1};
    void set_icon(std::shared_ptr<const engine::Texture> icon) { _icon = std::move(icon); }
    const std::shared_ptr<const engine::Texture>& icon() const { return _icon; }
    bool hovering() const { return _hovering; }

    engine::Signal<> pressed;

    bool contains_point(engine::Vec2 local) const override;
    void draw_control(engine::Canvas& canvas) override;

protected:
    bool handle_input(const engine::PlayerInput& event) override;
    void on_pointer_entered() override { _hovering = true; }
    void on_pointer_left() override { _hovering = false; }

private:
    std::shared_ptr<const engine::Texture> _icon;
    bool _hovering = false;
};

}  // namespace velmora::game
