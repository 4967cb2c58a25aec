#pragma once
// Forgeron: the smith of the towns. Talking to it opens the smelting window through the zone's HUD; the
// server re-checks by class only (any smith near the avatar serves a smelting). Placed by the zone maps; main thread,
// every peer (see ServiceNpc).
#include "game/hud/service_npc.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Forgeron : public ServiceNpc {
public:
    static constexpr const char* CLASS_NAME = "Forgeron";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -19};

    Forgeron() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
