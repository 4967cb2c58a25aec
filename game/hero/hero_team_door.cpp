/*
 * Forwards hero team calls to the HeroManager it refers to and keeps no team state of its own.
 * Each method fetches the manager anew and tests it. Without one, commands do nothing and queries
 * return an empty list or object, so callers need no test of their own.
 */
#include "game/hero/hero_team_door.hpp"

#include "game/player/player_character.hpp"

namespace velmora::game {

void HeroTeamDoor::claim(int peer, const std::string& character_id, const engine::Variant& record,
                         const std::vector<std::string>& hero_ids) {
    if (HeroManager* m = _manager.get()) m->server_claim_team(peer, character_id, record, hero_ids);
}

void HeroTeamDoor::save(int peer, engine::Variant& record) {
    if (HeroManager* m = _manager.get()) m->server_save_team(peer, record);
}

void HeroTeamDoor::spawn_team(int peer) {
    if (HeroManager* m = _manager.get()) m->server_spawn_team(peer);
}

void HeroTeamDoor::release(int peer) {
    if (HeroManager* m = _manager.get()) m->server_release_team(peer);
}

void HeroTeamDoor::transit(int peer, const std::string& zone) {
    if (HeroManager* m = _manager.get()) m->server_on_leader_zone(peer, zone);
}

void HeroTeamDoor::note_interaction(engine::Node* actor, engine::Node* target) {
    if (HeroManager* m = _manager.get()) m->note_interaction(actor, target);
}

std::vector<engine::Node*> HeroTeamDoor::hero_subjects() const {
    std::vector<engine::Node*> out;
    // Keeps the slot order of local_heroes but drops the slot numbers, so a position in the result
    // is not a slot.
    if (HeroManager* m = _manager.get())
        for (const auto& [slot, node] : m->local_heroes()) out.push_back(node);
    return out;
}

std::vector<std::pair<std::string, engine::Variant>> HeroTeamDoor::take_hero_records(int peer) {
    HeroManager* m = _manager.get();
    return m ? m->take_hero_records(peer) : std::vector<std::pair<std::string, engine::Variant>>{};
}

void HeroTeamDoor::hero_private_state(engine::Node* hero, const engine::Variant& state) {
    HeroManager* m = _manager.get();
    // The cast turns away null and nodes that are not player characters; nothing is pushed unless
    // both hero and manager exist.
    if (auto* h = dynamic_cast<PlayerCharacter*>(hero); m && h) m->server_push_mirror(*h, state);
}

engine::Variant HeroTeamDoor::hero_mirror(int slot) const {
    HeroManager* m = _manager.get();
    return m ? m->mirror(slot) : engine::Variant::object();
}

}  // namespace velmora::game
