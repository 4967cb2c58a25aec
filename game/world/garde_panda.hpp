#pragma once
// GardePanda: a boat keeper (or a path's scout) placed in a zone (group "npcs") that takes
// the player to another zone. Its dialogue runs on the client that clicked it; online the
// journey is the avatar's travel request of kind "boat", which the server decides
// (TravelService); offline the keeper changes zone itself with the arrival point in the
// pending character. Settings are map object properties; main thread, every peer.
#include <string>

#include "engine/scene/world_node.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class GardePanda : public engine::WorldNode, public Interactable {
public:
    static constexpr const char* GROUP = "npcs";
    static constexpr const char* CLASS_NAME = "GardePanda";

    explicit GardePanda(std::string name = "GardePanda");

    std::string npc_name = "Garde Panda";
    // A packaged zone path ("Scenes/zone/x"), or empty.
    std::string destination_scene;
    std::string destination_label;
    std::string question;
    std::string accept_label;
    // A world position of the destination zone; (0, 0) means its spawn point.
    engine::Vec2 arrival_position;
    engine::Vec2 interact_offset{0, -28};

    engine::Vec2 get_interact_point() const override { return global_position() + interact_offset; }
    void interact(PlayerCharacter& avatar) override;
    // Where the offline journey or the granted one goes: the full zone path.
    std::string destination_zone() const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void draw(engine::Painter& painter) override;
};

}  // namespace velmora::game
