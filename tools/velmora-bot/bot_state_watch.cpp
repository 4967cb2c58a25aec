/*
 * Turns the avatars' state into text and prints a line only when it differs from the last one said
 * for that avatar. Deaths and respawns are followed apart, through a map holding the avatars now
 * known as dead. Nothing is told or asked until the own avatar's identity is applied. The equip
 * request is handled before the watch and works without it.
 */
#include "tools/velmora-bot/bot_state_watch.hpp"

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/network_manager.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/overhead/paragon_emblem.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

// A missing plate or emblem counts as tier 0, so the line keeps its field either way.
int emblem_tier(const PlayerCharacter& avatar) {
    const NicknameBackground* plate = avatar.nameplate();
    return plate && plate->emblem() ? plate->emblem()->tier() : 0;
}

std::string worn_list(const PlayerInventory& bag) {
    std::string out;
    for (const auto& [slot, item] : bag.equipped) out += (out.empty() ? "" : ",") + slot + ":" + item.record_path();
    return out.empty() ? "-" : out;
}

}  // namespace

BotStateWatch::BotStateWatch(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _watch(args.has("--watch-state")), _until_respawn(args.has("--until-respawn")) {
    if (auto equip = args.last_value("--equip")) {
        const size_t colon = equip->find(':');
        // Without a colon, or with nothing before it, the slot stays unset and no equip is tried.
        // The first colon splits, so "ring:a:b" means slot "ring" and template "a:b".
        if (colon != std::string::npos && colon > 0) {
            _equip_slot = equip->substr(0, colon);
            _equip_template = equip->substr(colon + 1);
        }
    }
}

// Each bag item reads as UIDxQUANTITY after the item count: "sac=2 12x3 15x1" is a stack of three
// with uid 12 and a single item with uid 15. Any change in these fields makes a new line in frame.
std::string BotStateWatch::own_line(const PlayerCharacter& avatar) const {
    const PlayerInventory& bag = avatar.inventory();
    std::string uids;
    for (const ItemData& item : bag.items) uids += " " + std::to_string(item.uid) + "x" + std::to_string(item.quantity);
    std::string titles;
    for (const std::string& title : avatar.progression().titles) titles += (titles.empty() ? "" : ",") + title;
    return "moi : sac=" + std::to_string(bag.items.size()) + uids + " sivres=" + std::to_string(bag.sivres) +
           " titres=" + (titles.empty() ? "-" : titles) +
           " actif=" + (avatar.progression().active_title.empty() ? "-" : avatar.progression().active_title) +
           " parangon=" + std::to_string(avatar.progression().paragon_level) +
           " emblème=" + std::to_string(emblem_tier(avatar)) + " équipé=" + worn_list(bag);
}

// Tells what this client holds of an avatar other than its own: the paragon level comes from the
// display field, and the bag and titles are given as counts, not listed.
std::string BotStateWatch::seen_line(const PlayerCharacter& avatar) const {
    return "vu : " + avatar.character_name +
           " titre=" + (avatar.progression().active_title.empty() ? "-" : avatar.progression().active_title) +
           " parangon=" + std::to_string(avatar.progression().paragon_display_level) +
           " emblème=" + std::to_string(emblem_tier(avatar)) +
           " sac=" + std::to_string(avatar.inventory().items.size()) +
           " sivres=" + std::to_string(avatar.inventory().sivres) +
           " titres=" + std::to_string(avatar.progression().titles.size()) + " équipé=" + worn_list(avatar.inventory());
}

// Runs in two phases over several frames. The bag is searched each frame until an item of the
// template turns up, and one request goes out for the first match. Later frames wait for the slot
// to hold that template and say so once.
void BotStateWatch::try_equip(PlayerCharacter& avatar) {
    PlayerInventory& bag = avatar.inventory();
    if (!_equip_asked) {
        for (const ItemData& item : bag.items)
            if (item.record_path() == _equip_template) {
                _equip_asked = true;
                bot_say("équipe : " + *_equip_slot + " " + std::to_string(item.uid));
                bag.equip_item(*_equip_slot, item.uid);
                break;
            }
        return;
    }
    auto worn = bag.equipped.find(*_equip_slot);
    // Another template in the slot does not count, so an item worn there before the request is not
    // taken for the answer unless it has the same template.
    if (_equip_told || worn == bag.equipped.end() || worn->second.record_path() != _equip_template) return;
    _equip_told = true;
    bot_say("équipé : " + *_equip_slot + " " + std::to_string(worn->second.uid));
}

void BotStateWatch::watch_life(const PlayerCharacter& avatar) {
    const CharacterStats* s = avatar.stats();
    const bool dead = avatar.is_dead || (s && s->is_dead);
    // Presence in the map is the remembered state: dead with no entry is a new death, alive with
    // an entry is a respawn, and the other two cases change nothing. An avatar already dead when
    // first seen is told as a death then, and its wait counts from that moment.
    auto since = _dead_since.find(avatar.name());
    const bool was_dead = since != _dead_since.end();
    if (dead == was_dead) return;
    const engine::Vec2 at = avatar.global_position();
    const std::string place = engine::format_text(" à %.0f,%.0f", at.x, at.y);
    if (dead) {
        _dead_since[avatar.name()] = std::chrono::steady_clock::now();
        bot_say("mort : " + avatar.character_name + place);
        return;
    }
    // The wait is computed before the erase, which invalidates the iterator.
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - since->second;
    _dead_since.erase(since);
    _respawn_seen = true;
    bot_say("réapparu : " + avatar.character_name + place + engine::format_text(" après %.1f s", waited.count()));
}

void BotStateWatch::frame() {
    auto* own = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!own || !own->identity_applied()) return;
    if (_equip_slot) try_equip(*own);
    if (!_watch) return;
    watch_life(*own);
    if (std::string line = own_line(*own); line != _own_said) {
        _own_said = line;
        bot_say(line);
    }
    if (!_network.players_root) return;
    for (int i = 0; i < _network.players_root->child_count(); ++i) {
        auto* other = dynamic_cast<PlayerCharacter*>(_network.players_root->child(i));
        // The own avatar may stand under the same root; it is left out because it already has its
        // own line and life watch above.
        if (!other || other == own || !other->identity_applied()) continue;
        watch_life(*other);
        std::string line = seen_line(*other);
        // Keyed by node name, not by the displayed name. A new entry is empty and a built line
        // never is, so an avatar is told at first sight. The reference lets the new line be stored
        // without a second lookup.
        std::string& said = _seen_said[other->name()];
        if (line == said) continue;
        said = line;
        bot_say(line);
    }
}

}  // namespace velmora::game
