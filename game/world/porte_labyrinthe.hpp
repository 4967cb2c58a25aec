#pragma once
// PorteLabyrinthe: a glowing spot on the ground (group "portes") that moves the local player
// to its destination in the same zone as soon as the player walks into it. The client fires
// it (one cooldown for every door of the process); the server checks the distance and its
// own per-avatar cooldown (TravelService). Its destination is given in its parent's
// coordinates. Settings are map object properties; main thread, every peer.
#include <string>

#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class PorteLabyrinthe : public engine::WorldNode {
public:
    static constexpr const char* GROUP = "portes";
    static constexpr const char* CLASS_NAME = "PorteLabyrinthe";
    static constexpr double DELAI = 1.2;
    static constexpr double TAILLE = 45.0;
    static constexpr double DRAW_ORDER = -9;

    explicit PorteLabyrinthe(std::string name = "PorteLabyrinthe");

    engine::Vec2 destination;
    double rayon = 40.0;

    engine::Vec2 destination_global() const;
    // The last passage of any door in this process, seconds (free at start).
    static double& last_passage();

    static void register_class(engine::ClassRegistry& registry);

protected:
    void update(double delta) override;
    void draw(engine::Painter& painter) override;

private:
    double _t = 0.0;
};

}  // namespace velmora::game
