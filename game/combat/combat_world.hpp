#pragma once
// CombatWorld: what the kill rewards and the party scaling need of the subsystems built
// around combat: who owns a unit, a player's characters and party, the zone a unit stands
// in, a summon's summoner, monster packs, the dungeon instance counts, pet feeding, the
// templates of dropped items and the ground drops themselves. The server (or the offline
// game) implements it over the network manager, the hero manager, the party table and
// world hosting; the rules never guess an answer it did not give. Main thread, authority
// side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class CombatWorld {
public:
    virtual ~CombatWorld() = default;

    // Network active and this process the server (offline play answers false).
    virtual bool is_host() const = 0;
    // The summoner named by the unit's "AI" child while it still exists; null otherwise.
    virtual engine::Node* summoner_of(engine::Node* unit) = 0;
    // A hero's owner, else the body's network owner.
    virtual int64_t owner_peer_of(engine::Node* unit) = 0;
    // The peer's avatar followed by its heroes.
    virtual std::vector<engine::Node*> characters_of(int64_t peer) = 0;
    // The other members of the peer's party; empty without a party.
    virtual std::vector<int64_t> party_members(int64_t peer) = 0;
    // The avatar "Player_<peer>" under the players root, or null.
    virtual engine::Node* player_avatar(int64_t peer) = 0;
    // The unit's `current_zone`; empty when it has none.
    virtual std::string zone_of(engine::Node* unit) = 0;
    // The monster family on which pets of that family feed; empty when none.
    virtual std::string family_of(engine::Node* unit) = 0;
    // `feed_pet` of the character's "Inventory" child; nothing without one.
    virtual void feed_pet(engine::Node* character, const std::string& family) = 0;
    // The hero manager remembers what leaders fight for their heroes.
    virtual void note_hero_interaction(engine::Node* actor, engine::Node* target) = 0;
    // The `pack_id` of the monster's AI; empty without a pack.
    virtual std::string pack_id(engine::Node* monster) = 0;
    // The other members of the monster's pack in its zone, in group order. The hosted
    // world answers from its per-zone pack index; this plain walk over `enemies` is for
    // worlds without one.
    virtual std::vector<engine::Node*> pack_mates(engine::Node* monster) {
        std::vector<engine::Node*> mates;
        const std::string pack = pack_id(monster);
        if (pack.empty() || !monster->tree()) return mates;
        const std::string zone = zone_of(monster);
        for (engine::Node* other : monster->tree()->nodes_in_group("enemies"))
            if (other != monster && zone_of(other) == zone && pack_id(other) == pack) mates.push_back(other);
        return mates;
    }
    // Characters of a dungeon instance (the most ever seen there); 0 outside instances.
    virtual int64_t instance_character_count(const std::string& zone) = 0;
    // A packaged item template by path; null when it does not exist.
    virtual std::shared_ptr<const ItemData> item_template(const std::string& path) = 0;
    // The arena token template; null when the arena is not part of this game.
    virtual std::shared_ptr<const ItemData> arena_token_template() = 0;
    // Ground drops at a position of a zone for an owner set (peer ids; empty: anyone).
    virtual void drop_item(ItemData item, engine::Vec2 position, const std::string& zone,
                           const std::vector<int64_t>& owners) = 0;
    virtual void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                             const std::vector<int64_t>& owners) = 0;
};

}  // namespace velmora::game
