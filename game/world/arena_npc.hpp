#pragma once
// ArenaNpc: the arena's character, placed by the zone maps. As the entrance (in Morbel) it
// takes one arena token for a pass into the arena instance of the player's party, online
// through the arena's pass request (the server finds this same node again by class and
// node name near the avatar), then `enter_arena` once granted; as the master (inside the
// arena) it starts the waves or lets the player out. Talking opens a dialogue on the
// talking player's client; it joins "npcs". Main thread, every peer.
#include <string>

#include "engine/scene/sprite_node.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class ArenaManager;

class ArenaNpc : public engine::SpriteNode, public Interactable {
public:
    static constexpr const char* CLASS_NAME = "ArenaNpc";
    static constexpr const char* GROUP = "npcs";
    static constexpr const char* FIGURE = "Art/npcs/ArenaNpc.png";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -70};
    // Where a player coming out of the arena stands, from the entrance's feet.
    static constexpr engine::Vec2 RETURN_OFFSET{0, 50};
    static constexpr size_t MAX_NAME_BYTES = 64;

    enum class Mode { ENTRANCE = 0, MASTER = 1 };

    ArenaNpc();

    Mode mode = Mode::ENTRANCE;
    std::string npc_name = "Maître de l'arène";

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    void interact(PlayerCharacter& avatar) override;
    // Into the arena: the return point beside this character, then the arena's zone.
    void enter_arena();
    // The rules told by both modes, translated.
    static std::string rules_text();
    static bool holds_token(const PlayerCharacter& avatar);
    ArenaManager* arena() const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
};

}  // namespace velmora::game
