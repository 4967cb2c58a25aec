#pragma once
// PartyWheel: the party's signal wheel. A middle press on the world (no control under the
// mouse, a connection active) opens it over the eight signals; the chosen one is sent for
// the world point under the opening press. Hidden at start; a child of the HUD. Main
// thread, clients.
#include "game/community/radial_wheel.hpp"

namespace velmora::game {

class PartyWheel : public RadialWheel {
public:
    static constexpr const char* NODE_NAME = "PartyWheel";
    static constexpr double OUTER_RADIUS = 205.0;

    PartyWheel();
    bool on_input_after_ui(const engine::PlayerInput& event) override;

protected:
    std::vector<Sector> build_sectors() override;
    void confirm(const Sector& sector) override;
    double hover_darkening() const override { return 0.25; }
    void draw_sector_face(engine::Canvas& canvas, const Sector& sector, engine::Vec2 label_point) override;
};

}  // namespace velmora::game
