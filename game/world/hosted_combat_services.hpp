#pragma once
// HostedCombatServices: the CombatServices a real game installs on every unit it hosts.
// Beyond the rules (party scaling, kill rewards and loot over a HostedCombatWorld) it sends
// the result broadcasts of the unit statistics to the peers that see the unit, as the
// network manager's `zone_viewers` names them, and bounds forced moves by the unit's zone
// navigation.
//
// One object per NetworkManager, made on first use and shared by every unit of that
// tree; the spawn functions give it to each monster, avatar, hero and pet they build on
// the authority (the server, or the offline game). It relays each combat report to the
// dealer's owner; the traps on a knockback's path keep the neutral answer of
// CombatServices until their subsystem serves them. Main thread, authority side.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/core/variant.hpp"
#include "game/combat/combat_rules_services.hpp"

namespace velmora::game {

class HostedCombatWorld;
class NetworkManager;

class HostedCombatServices : public CombatRulesServices {
public:
    HostedCombatServices(NetworkManager& network, engine::Random rng = engine::Random());

    // The services of the tree of `network`, made on first use and kept while the manager
    // lives.
    static std::shared_ptr<HostedCombatServices> of(NetworkManager& network);
    // Gives `unit`'s statistics (the unit itself, or its child "CharacterStats") the
    // services of `network`; nothing off the authority or for a unit without statistics.
    static void install(NetworkManager& network, engine::Node* unit);

    void broadcast_damage_result(CharacterStats& unit, double amount, double vitality, bool dead,
                                 double max_vitality) override;
    void broadcast_heal_result(CharacterStats& unit, double amount, double vitality, double max_vitality) override;
    void broadcast_restore_mana_result(CharacterStats& unit, double amount, double mana) override;
    void broadcast_party_scale(CharacterStats& unit, double max_vitality, double vitality, double regen) override;
    engine::Vec2 forced_move_target(CharacterStats& unit, engine::Vec2 from, engine::Vec2 to) override;
    // The network manager's relay credits the hit or heal to its player.
    void report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                             const std::string& spell_name) override;

    HostedCombatWorld& hosted_world() { return *_hosted; }

private:
    HostedCombatServices(std::shared_ptr<HostedCombatWorld> world, engine::Random rng);
    // The peers that see the unit's body, this process left out; empty offline.
    std::vector<int> viewers(CharacterStats& unit) const;
    void send_to_viewers(CharacterStats& unit, std::string_view method, const engine::Variant& args);

    std::shared_ptr<HostedCombatWorld> _hosted;
};

}  // namespace velmora::game
