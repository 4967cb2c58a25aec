/*
 * Connects the network layer to game types it reaches only through hooks. Installing sets up zone
 * services first, then attaches combat services to each unit as it spawns and supplies callbacks
 * for sleeping monsters, the status export, podium contenders and ground drops. Two of the lambdas
 * keep a raw pointer to the manager, which is why they must live no longer than it does.
 */
#include "game/world/world_services.hpp"

#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/ground_item.hpp"
#include "game/world/hosted_combat_services.hpp"
#include "game/world/server_status.hpp"
#include "game/zone/zone_services.hpp"

namespace velmora::game {

void WorldServices::install(NetworkManager& network) {
    ZoneServices::install(network);
    NetworkManager* owner = &network;
    // The hooks live in the manager's own services, so the manager outlives every call.
    network.spawning().unit_spawned.connect(
        owner, [owner](engine::Node& unit) { HostedCombatServices::install(*owner, &unit); });
    network.zones().hooks().sleeping_monster =
        [](const engine::Node& unit) -> std::optional<ZoneHost::SleepingMonster> {
        // No value tells the caller that the unit is not a monster. A monster without an "AI"
        // child still yields facts, with their default values.
        if (!dynamic_cast<const Monster*>(&unit)) return std::nullopt;
        ZoneHost::SleepingMonster facts;
        if (const auto* ai = dynamic_cast<const MonsterAI*>(unit.find_child("AI"))) {
            facts.pack_id = ai->pack_id;
            // Any one of the three is enough: a living summoner, forced aggro or a walk back home.
            facts.held_awake = ai->summoner.valid() || ai->forced_aggro || ai->returning_home;
        }
        return facts;
    };
    network.hooks().build_status_export = [](NetworkManager& manager) -> std::unique_ptr<engine::Node> {
        return std::make_unique<ServerStatus>(manager);
    };
    network.ladder().hooks().podium_contender = [owner](engine::Node& node) -> std::optional<LevelPodium::Contender> {
        auto* avatar = dynamic_cast<PlayerCharacter*>(&node);
        // Nodes other than avatars give no contender.
        if (!avatar) return std::nullopt;
        const int peer = avatar->authority_peer();
        LevelPodium::Contender contender;
        // Peers numbered above the server's take their character id from the manager's records.
        // For the server's own peer the avatar's saved id is used instead.
        contender.id = peer > engine::Transport::SERVER_PEER ? owner->peer_character_id(peer) : avatar->network_save_id;
        contender.name = avatar->character_name;
        contender.class_id = avatar->class_id;
        contender.gender = avatar->gender;
        contender.equipped = LevelPodium::equipped_of(avatar->inventory().equipped);
        return contender;
    };
    network.drops().hooks().build_drop = [](const engine::Variant& data) -> std::unique_ptr<engine::Node> {
        return GroundItem::from_spawn_data(data);
    };
}

}  // namespace velmora::game
