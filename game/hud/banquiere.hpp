#pragma once
// Banquiere: the banker of the towns. Talking to it opens the bank window through the zone's HUD; the
// server re-checks by class only (any banker near the avatar serves its deposits and withdrawals). Placed by the zone
// maps; main thread, every peer (see ServiceNpc).
#include "game/hud/service_npc.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Banquiere : public ServiceNpc {
public:
    static constexpr const char* CLASS_NAME = "Banquiere";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -22};

    Banquiere() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
