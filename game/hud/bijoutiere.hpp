#pragma once
// Bijoutiere: the jeweler of the towns. Talking to it opens the jeweler window through the zone's HUD; the
// server re-checks by class only (any jeweler near the avatar serves its gem work). Placed by the zone maps; main
// thread, every peer (see ServiceNpc).
#include "game/hud/service_npc.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Bijoutiere : public ServiceNpc {
public:
    static constexpr const char* CLASS_NAME = "Bijoutiere";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -20};

    Bijoutiere() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
