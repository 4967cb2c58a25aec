#pragma once
// HeroOrderWheel: the radial wheel of hero orders. Shift + a middle press on the world, while
// a hero of this player is present, opens it over six orders (follow, assist, hold at the
// point, focus on the monster under the point, ultimate, next stance); "focus" is disabled
// when no monster was under the point. It sees the press before the signal wheel. Hidden
// at start; a child of the HUD. Main thread, clients.
#include "engine/core/node_ref.hpp"
#include "game/community/radial_wheel.hpp"

namespace velmora::game {

class HeroOrderWheel : public RadialWheel {
public:
    static constexpr const char* NODE_NAME = "HeroOrderWheel";
    static constexpr double OUTER_RADIUS = 190.0;
    static constexpr std::array<const char*, 6> SECTORS = {"follow", "assist", "hold", "focus", "ultimate", "stance"};

    HeroOrderWheel();
    bool on_input_after_ui(const engine::PlayerInput& event) override;
    engine::Node* enemy() const { return _enemy.get(); }

protected:
    void on_opened() override;
    std::vector<Sector> build_sectors() override;
    void confirm(const Sector& sector) override;
    double hover_darkening() const override { return 0.3; }
    void draw_sector_face(engine::Canvas& canvas, const Sector& sector, engine::Vec2 label_point) override;
    void draw_centre(engine::Canvas& canvas, bool any_hovered) override;

private:
    engine::NodeRef<engine::Node> _enemy;
};

}  // namespace velmora::game
