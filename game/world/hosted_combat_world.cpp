/*
 * Answers the combat rules' questions about units, parties, zones and packs by looking them up
 * live in one network manager's tree, and hands drops, pet feeding and hero interactions on to the
 * objects that carry them out. The only state is a reference to that manager, resolved again
 * through network() by the calls that need it. Once the manager is gone, those calls fall back to
 * null, zero, false, an empty result or no action. Peer ids arrive as 64-bit values and are
 * range-checked before they are narrowed to the int the manager uses.
 */
#include "game/world/hosted_combat_world.hpp"

#include <limits>
#include <optional>

#include "engine/core/node_tree.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

namespace {

constexpr const char* HERO_GROUP = "hero";

// A node queued for deletion still has a usable pointer until it is freed, so a null test alone
// would let it through.
bool living(const engine::Node* node) { return node && !node->is_queued_for_deletion(); }

// Found by child name, then checked by type: a unit without an "AI" child, or with another class
// under that name, gives null.
MonsterAI* ai_of(engine::Node* unit) { return unit ? dynamic_cast<MonsterAI*>(unit->find_child("AI")) : nullptr; }

// The owner set as the spawner carries it; ids that name no peer are left out. A set that
// named only such ids gives nothing: an empty set would hand the drop to anyone.
std::optional<std::vector<int>> peer_ids(const std::vector<int64_t>& owners) {
    std::vector<int> out;
    out.reserve(owners.size());
    for (int64_t peer : owners)
        if (peer > 0 && peer <= std::numeric_limits<int>::max()) out.push_back(static_cast<int>(peer));
    // Owners {5, -2} give {5}; {-2, 0} give nullopt and the drop is not made; an empty input stays
    // empty and is passed on as a drop without owners.
    if (out.empty() && !owners.empty()) return std::nullopt;
    return out;
}

}  // namespace

HostedCombatWorld::HostedCombatWorld(NetworkManager& network) : _network(&network) {}

NetworkManager* HostedCombatWorld::network() const { return _network.get(); }

bool HostedCombatWorld::serves(const NetworkManager& network) const {
    // Compares life tokens without resolving the reference, so the answer does not depend on the
    // manager still being alive. The first operand keeps two empty tokens from counting as a
    // match.
    return _network.life_token() && _network.life_token() == network.life_token();
}

bool HostedCombatWorld::is_host() const {
    const NetworkManager* nm = network();
    return nm && nm->is_host();
}

engine::Node* HostedCombatWorld::summoner_of(engine::Node* unit) {
    MonsterAI* ai = ai_of(unit);
    return ai ? ai->summoner.get() : nullptr;
}

int64_t HostedCombatWorld::owner_peer_of(engine::Node* unit) {
    if (!unit) return 0;
    // The leader is asked for first because a hero's network authority need not be its leader. The
    // test is on whether a leader is recorded, not on its value.
    if (auto leader = PlayerCharacter::hero_owner_of(unit)) return *leader;
    return unit->authority_peer();
}

// The avatar comes first when there is one, then the heroes in group order. A missing avatar does
// not stop the search for heroes.
std::vector<engine::Node*> HostedCombatWorld::characters_of(int64_t peer) {
    std::vector<engine::Node*> out;
    if (engine::Node* avatar = player_avatar(peer)) out.push_back(avatar);
    // Heroes are spawned into the group "hero" with their leader's peer in their metadata;
    // until the hero manager keeps its teams, that is where a leader's heroes are found.
    NetworkManager* nm = network();
    engine::NodeTree* tree = nm ? nm->tree() : nullptr;
    if (!tree || peer <= 0) return out;
    for (engine::Node* hero : tree->nodes_in_group(HERO_GROUP)) {
        auto leader = PlayerCharacter::hero_owner_of(hero);
        // The group can still list heroes that are being freed, and members without a recorded
        // leader, so both are ruled out before the peers are compared.
        if (living(hero) && leader && *leader == peer) out.push_back(hero);
    }
    return out;
}

std::vector<int64_t> HostedCombatWorld::party_members(int64_t peer) {
    std::vector<int64_t> out;
    NetworkManager* nm = network();
    if (!nm || peer <= 0 || peer > std::numeric_limits<int>::max()) return out;
    // The asking peer is left out of its own party: with members 3, 7 and 9, asking for 7 gives 3
    // and 9.
    for (int member : nm->parties().members_of(static_cast<int>(peer)))
        if (member != peer) out.push_back(member);
    return out;
}

engine::Node* HostedCombatWorld::player_avatar(int64_t peer) {
    NetworkManager* nm = network();
    // The upper bound matters as much as the lower one: narrowed to a 32-bit int, 4294967297 would
    // become 1 and name another player.
    if (!nm || peer <= 0 || peer > std::numeric_limits<int>::max()) return nullptr;
    return nm->player_of(static_cast<int>(peer));
}

std::string HostedCombatWorld::zone_of(engine::Node* unit) {
    const ZoneEntity* entity = ZoneEntity::of(unit);
    return entity ? entity->current_zone : std::string();
}

std::string HostedCombatWorld::family_of(engine::Node* unit) {
    const auto* monster = dynamic_cast<const Monster*>(unit);
    return monster ? monster->family : std::string();
}

void HostedCombatWorld::feed_pet(engine::Node* character, const std::string& family) {
    if (PlayerInventory* inventory = living(character) ? PlayerInventory::of(character) : nullptr)
        inventory->feed_pet(family);
}

void HostedCombatWorld::note_hero_interaction(engine::Node* actor, engine::Node* target) {
    if (NetworkManager* nm = network()) nm->heroes().note_interaction(actor, target);
}

std::string HostedCombatWorld::pack_id(engine::Node* monster) {
    MonsterAI* ai = ai_of(monster);
    return ai ? ai->pack_id : std::string();
}

std::vector<engine::Node*> HostedCombatWorld::pack_mates(engine::Node* monster) {
    std::vector<engine::Node*> mates;
    const std::string pack = pack_id(monster);
    // An empty pack id also covers a null monster, since pack_id() answers empty for null; only
    // after that test may `monster` be dereferenced.
    if (pack.empty() || !monster->tree()) return mates;
    // The lookup goes by zone as well as pack id, then drops the monster itself and members
    // outside the ENEMIES group.
    for (engine::Node* other : UnitGrid::of(*monster->tree()).pack_members(zone_of(monster), pack))
        if (other != monster && other->is_in_group(UnitGrid::ENEMIES)) mates.push_back(other);
    return mates;
}

int64_t HostedCombatWorld::instance_character_count(const std::string& zone) {
    // Outside a run (and until the dungeon runs are kept) monsters scale by their engaged
    // characters like anywhere else.
    NetworkManager* nm = network();
    return nm ? nm->dungeon_runs().instance_character_count(zone) : 0;
}

std::shared_ptr<const ItemData> HostedCombatWorld::item_template(const std::string& path) {
    return ItemData::load_template(path);
}

std::shared_ptr<const ItemData> HostedCombatWorld::arena_token_template() {
    return ItemData::load_template(ARENA_TOKEN_PATH);
}

// The item is taken by value and moved on to the drops. If the manager is gone or none of the
// given owner ids is usable, it is discarded here and the caller is not told.
void HostedCombatWorld::drop_item(ItemData item, engine::Vec2 position, const std::string& zone,
                                  const std::vector<int64_t>& owners) {
    NetworkManager* nm = network();
    auto peers = peer_ids(owners);
    if (nm && peers) nm->drops().drop_item(std::move(item), position, zone, std::move(*peers));
}

// Passes the same two gates as drop_item(): a live manager and an owner list that peer_ids() did
// not reject.
void HostedCombatWorld::drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                                    const std::vector<int64_t>& owners) {
    NetworkManager* nm = network();
    auto peers = peer_ids(owners);
    if (nm && peers) nm->drops().drop_sivres(amount, position, zone, std::move(*peers));
}

}  // namespace velmora::game
