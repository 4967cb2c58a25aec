/*
 * An avatar standing still is sent to a new random point around its arrival point; nothing happens
 * while it walks, while a zone screen runs or when the radius is 0.
 */
#include "tools/velmora-bot/bot_roam.hpp"

#include <algorithm>
#include <cmath>

#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

BotRoam::BotRoam(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _radius(static_cast<double>(std::max(0LL, args.int_value("--roam").value_or(0)))) {}

void BotRoam::frame(engine::Vec2 arrival) {
    auto* avatar = _radius > 0.0 ? dynamic_cast<PlayerCharacter*>(_network.local_player.get()) : nullptr;
    if (!avatar || ZoneLoader::running_screen()) return;
    // Bots started together draw different walks.
    if (!_seeded) {
        _random = engine::Random(static_cast<uint64_t>(std::max(1, _network.own_peer_id())));
        _seeded = true;
    }
    AvatarWalker& walker = avatar->walker();
    if (walker.moving) return;
    const double angle = _random.range_real(0.0, 2.0 * M_PI);
    // The square root spreads points evenly over the disc: a draw of 0.25 gives half the radius,
    // which encloses a quarter of the area. A plain draw would crowd the centre.
    const double distance = _radius * std::sqrt(_random.range_real(0.0, 1.0));
    walker.walk_to(arrival + engine::Vec2{std::cos(angle), std::sin(angle)} * distance);
}

}  // namespace velmora::game
