#pragma once
// HotelDeVente: the auctioneer of the towns. Talking to it opens the auction window through the zone's HUD; the
// server re-checks by class only (any auctioneer near the avatar serves selling, buying and cancelling). Placed by the
// zone maps; main thread, every peer (see ServiceNpc).
#include "game/hud/service_npc.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class HotelDeVente : public ServiceNpc {
public:
    static constexpr const char* CLASS_NAME = "HotelDeVente";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -22};

    HotelDeVente() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
