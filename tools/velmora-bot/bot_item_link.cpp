/*
 * Rewrites a chat line so that its placeholder names a real bag entry by uid, looked up anew for
 * each line.
 */
#include "tools/velmora-bot/bot_item_link.hpp"

#include <algorithm>

#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

BotItemLink::BotItemLink(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _template(args.last_value("--link")) {}

std::string BotItemLink::expand(std::string line) const {
    const size_t at = line.find(PLACEHOLDER);
    // Without the option, the placeholder, a bag or a matching item, the line comes back
    // unchanged, placeholder included.
    if (!_template || at == std::string::npos) return line;
    const PlayerInventory* bag = PlayerInventory::of(_network.local_player.get());
    if (!bag) return line;
    auto item = std::find_if(bag->items.begin(), bag->items.end(),
                             [this](const ItemData& i) { return i.record_path() == *_template; });
    if (item == bag->items.end()) return line;
    // The first placeholder alone is replaced: with uid 42, "vends {objet}" becomes "vends
    // {i:42}".
    return line.replace(at, std::string(PLACEHOLDER).size(), "{i:" + std::to_string(item->uid) + "}");
}

}  // namespace velmora::game
