#pragma once
// Coloriste: the colorist of the towns. Talking to it opens the colorist window through the zone's HUD; the
// server re-checks by class only (any colorist near the avatar serves a recolouring). Placed by the zone maps; main
// thread, every peer (see ServiceNpc).
#include "game/hud/service_npc.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Coloriste : public ServiceNpc {
public:
    static constexpr const char* CLASS_NAME = "Coloriste";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -26};

    Coloriste() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
