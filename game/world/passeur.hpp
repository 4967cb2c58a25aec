#pragma once
// Passeur: a ferryman placed in a zone (group "npcs"). For its price in sivres it carries a
// player to one of its destination points in the same zone: its dialogue runs on the
// client that clicked it, the crossing itself is the avatar's ferry request, which the
// server decides (TravelService). Its destinations are given in its parent's coordinates.
// Settings are map object properties; main thread, every peer.
#include <string>
#include <vector>

#include "engine/scene/world_node.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class Passeur : public engine::WorldNode, public Interactable {
public:
    static constexpr const char* GROUP = "npcs";
    static constexpr const char* CLASS_NAME = "Passeur";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -17};
    static constexpr size_t MAX_DESTINATIONS = 16;
    static constexpr int64_t DEFAULT_PRICE = 500;

    explicit Passeur(std::string name = "Passeur");

    std::string npc_name = "Passeur";
    std::string destination_name;
    engine::Vec2 destination;
    std::vector<std::string> destination_names;
    std::vector<engine::Vec2> destination_points;
    int64_t price = DEFAULT_PRICE;

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    void interact(PlayerCharacter& avatar) override;
    int destination_count() const;
    std::string destination_label(int index = 0) const;
    engine::Vec2 destination_global(int index = 0) const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void draw(engine::Painter& painter) override;
};

}  // namespace velmora::game
