#pragma once
#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::game {

// SummonMarker: the green ellipse under every player-side summon on clients, added by the
// monster spawn as the summon's child "SummonMarker" and drawn behind it.
class SummonMarker : public engine::WorldNode {
public:
    static constexpr engine::Color COLOR{0.35, 0.95, 0.45, 0.85};
    static constexpr engine::Vec2 RADIUS{22.0, 10.0};

    SummonMarker();
    void draw(engine::Painter& painter) override;
};

}  // namespace velmora::game
