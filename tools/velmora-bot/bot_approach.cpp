/*
 * Each frame picks the nearest monster again through nearest_monster, tells its name when it
 * differs from the last one told, then either stops the walker or, when needed, gives it a new
 * destination.
 */
#include "tools/velmora-bot/bot_approach.hpp"

#include <cstdio>

#include "game/combat/character_stats.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"
#include "tools/velmora-bot/bot_targets.hpp"

namespace velmora::game {

BotApproach::BotApproach(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _on(args.has("--approach")) {}

void BotApproach::frame() {
    auto* avatar = _on ? dynamic_cast<PlayerCharacter*>(_network.local_player.get()) : nullptr;
    if (!avatar || ZoneLoader::running_screen() || !_network.monsters_root) return;
    const engine::Vec2 at = avatar->global_position();
    engine::WorldNode* nearest = nearest_monster(_network, avatar->current_zone, at);
    AvatarWalker& walker = avatar->walker();
    if (!nearest) return;
    if (nearest->name() != _prey) {
        _prey = nearest->name();
        bot_say("approche : " + _prey);
    }
    if (nearest->global_position().distance_to(at) <= NEAR_ENOUGH) {
        walker.stop();
        return;
    }
    // A new path is asked only when the avatar stands still or the monster has strayed more than
    // 60 (half of 120) from the walker's destination: 45 away keeps the path, 61 replaces it.
    if (!walker.moving || walker.target_position.distance_to(nearest->global_position()) > NEAR_ENOUGH / 2)
        walker.walk_to(nearest->global_position());
}

}  // namespace velmora::game
