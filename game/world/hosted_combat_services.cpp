/*
 * Ties the combat rules to the server's network. of() keeps one services object per live network
 * manager, and install gives it to a unit's stats where the state is decided. Combat results then
 * go through send_to_viewers, which calls the same unit on the other peers that viewers() selects.
 * Pushes are bent to the zone's navigation, and dealt combat is passed on to the manager.
 */
#include "game/world/hosted_combat_services.hpp"

#include <algorithm>
#include <cmath>

#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/world/hosted_combat_world.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

namespace {

// Every manager's services; an entry whose manager is freed goes at the next look-up.
std::vector<std::shared_ptr<HostedCombatServices>>& registry() {
    static std::vector<std::shared_ptr<HostedCombatServices>> services;
    return services;
}

// Stats are normally a child of the unit, and zone and navigation look-ups need that unit; stats
// without a parent stand for themselves.
engine::Node* body_of(CharacterStats& unit) { return unit.get_parent() ? unit.get_parent() : &unit; }

}  // namespace

HostedCombatServices::HostedCombatServices(NetworkManager& network, engine::Random rng)
    : HostedCombatServices(std::make_shared<HostedCombatWorld>(network), rng) {}

HostedCombatServices::HostedCombatServices(std::shared_ptr<HostedCombatWorld> world, engine::Random rng)
    : CombatRulesServices(world, rng), _hosted(std::move(world)) {}

std::shared_ptr<HostedCombatServices> HostedCombatServices::of(NetworkManager& network) {
    auto& all = registry();
    // Entries of freed managers go before the search, so the loop below meets only live ones.
    std::erase_if(all, [](const auto& s) { return !s->_hosted->network_alive(); });
    for (const auto& s : all)
        if (s->_hosted->serves(network)) return s;
    all.push_back(std::make_shared<HostedCombatServices>(network));
    return all.back();
}

void HostedCombatServices::install(NetworkManager& network, engine::Node* unit) {
    // Elsewhere the unit keeps the services it already has.
    if (!network.is_state_authority()) return;
    if (CharacterStats* stats = CharacterStats::of(unit)) stats->set_services(of(network));
}

// Empty when the manager is gone, this peer is not the host, or the unit is outside the tree.
std::vector<int> HostedCombatServices::viewers(CharacterStats& unit) const {
    NetworkManager* nm = _hosted->network();
    engine::MultiplayerSession* session = nm ? nm->session() : nullptr;
    if (!nm || !nm->is_host() || !session || !unit.is_inside_tree()) return {};
    std::vector<int> peers = nm->visibility().zone_viewers(body_of(unit));
    // The host's own id is removed because these peers are the targets of remote calls.
    std::erase(peers, session->own_peer_id());
    return peers;
}

void HostedCombatServices::send_to_viewers(CharacterStats& unit, std::string_view method, const engine::Variant& args) {
    const std::vector<int> peers = viewers(unit);
    // This return also guards the next line: a non-empty list proves that the manager and its
    // session exist.
    if (peers.empty()) return;
    _hosted->network()->session()->call_remote_variant(&peers, &unit, method, args);
}

void HostedCombatServices::broadcast_damage_result(CharacterStats& unit, double amount, double vitality, bool dead,
                                                   double max_vitality) {
    // The values travel by position, so their order must match the parameters of the receiving
    // method.
    send_to_viewers(unit, "_broadcast_damage_result", engine::Variant::array({amount, vitality, dead, max_vitality}));
}

void HostedCombatServices::broadcast_heal_result(CharacterStats& unit, double amount, double vitality,
                                                 double max_vitality) {
    send_to_viewers(unit, "_broadcast_heal_result", engine::Variant::array({amount, vitality, max_vitality}));
}

void HostedCombatServices::broadcast_restore_mana_result(CharacterStats& unit, double amount, double mana) {
    send_to_viewers(unit, "_broadcast_restore_mana_result", engine::Variant::array({amount, mana}));
}

void HostedCombatServices::broadcast_party_scale(CharacterStats& unit, double max_vitality, double vitality,
                                                 double regen) {
    // The maximum comes before the current vitality here, unlike in the damage and heal messages.
    send_to_viewers(unit, "_broadcast_party_scale", engine::Variant::array({max_vitality, vitality, regen}));
}

engine::Vec2 HostedCombatServices::forced_move_target(CharacterStats& unit, engine::Vec2 from, engine::Vec2 to) {
    // A zone without navigation lets the push go where it was aimed; one still being built
    // answers for itself (on the server it keeps the unit where it stands).
    ZoneNav* nav = unit.is_inside_tree() ? ZoneNav::for_monster(body_of(unit)) : nullptr;
    return nav ? nav->forced_move_target(from, to) : to;
}

void HostedCombatServices::report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                                               const std::string& spell_name) {
    // A report that arrives after the manager is gone is dropped.
    if (NetworkManager* nm = _hosted->network()) nm->report_combat_dealt(source, kind, amount, spell_name);
}

// The traps on a knockback's path (first_trap_on_path) keep the neutral answer of
// CombatServices: the traps are built by a later subsystem, which overrides it here.

}  // namespace velmora::game
