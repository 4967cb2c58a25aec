#pragma once
// HeroTeamDoor: the heroes' door (HeroCompanions) the lower folders reach, handing each
// question to the hero manager node "Heroes" while it lives; once it is gone every answer
// is the neutral one. Installed by the game assembly. Main thread, every peer.
#include "engine/core/node_ref.hpp"
#include "game/account/hero_companions.hpp"
#include "game/hero/hero_manager.hpp"

namespace velmora::game {

class HeroTeamDoor : public HeroCompanions {
public:
    explicit HeroTeamDoor(HeroManager& manager) : _manager(&manager) {}

    void claim(int peer, const std::string& character_id, const engine::Variant& record,
               const std::vector<std::string>& hero_ids) override;
    void save(int peer, engine::Variant& record) override;
    void spawn_team(int peer) override;
    void release(int peer) override;
    void transit(int peer, const std::string& zone) override;
    void note_interaction(engine::Node* actor, engine::Node* target) override;
    std::vector<engine::Node*> hero_subjects() const override;
    std::vector<std::pair<std::string, engine::Variant>> take_hero_records(int peer) override;
    void hero_private_state(engine::Node* hero, const engine::Variant& state) override;
    engine::Variant hero_mirror(int slot) const override;

private:
    engine::NodeRef<HeroManager> _manager;
};

}  // namespace velmora::game
