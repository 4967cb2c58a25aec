/*
 * Answers four kinds of request: ferry crossings, labyrinth doors, longer journeys and totem
 * rewards. Hooks find the service through the avatar's network manager, then each handler looks up
 * the named object, runs its refusals and only then changes anything. Moves inside a zone share
 * move_within_zone; journeys to another zone are granted on the avatar and announced to it. Doors
 * and reward totems also keep the time of their last success per peer, which forget clears. Zone
 * bounds, hosted zones and the test-zone rule are checked online only.
 */
#include "game/world/travel_service.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/text/loc.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/passeur.hpp"
#include "game/world/porte_labyrinthe.hpp"
#include "game/world/totem.hpp"
#include "game/world/travik_destinations.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// Reward totems give only in the test zones: anywhere else a looping request would level a
// character in minutes.
bool is_test_zone(const std::string& base_zone) {
    // Takes a zone path without its instance key; the caller strips it first, or an instance of
    // the test zone would not match.
    return base_zone == DungeonManager::zone_path("Scenes/zone/Zone_test");
}

}  // namespace

TravelService::TravelService(NetworkManager& network) : engine::Node(NODE_NAME), _network(network) {}

TravelService* TravelService::of(const engine::Node& avatar) {
    NetworkManager* network = NetworkManager::of(&avatar);
    // Null when the avatar has no network manager or the manager has no such service; the hooks
    // then ignore the request.
    return network ? network->find_as<TravelService>(NODE_NAME) : nullptr;
}

// The lambdas capture nothing and look the service up at each call, so no hook holds a pointer to
// one service, and installing again only replaces them with the same behaviour.
void TravelService::install_hooks() {
    PlayerCharacter::TravelHooks& hooks = PlayerCharacter::travel_hooks();
    hooks.ferry = [](PlayerCharacter& a, const std::string& name, int64_t choice) {
        if (TravelService* s = of(a)) s->ferry(a, name, choice);
    };
    hooks.door = [](PlayerCharacter& a, const std::string& name) {
        if (TravelService* s = of(a)) s->door(a, name);
    };
    hooks.travel = [](PlayerCharacter& a, const std::string& kind, const std::string& target) {
        if (TravelService* s = of(a)) s->travel(a, kind, target);
    };
    PlayerInventory::totem_hook() = [](PlayerCharacter& a, const std::string& name) {
        if (TravelService* s = of(a)) s->totem(a, name);
    };
}

// True only while this process hosts an active session. Everything else follows the offline
// branches of the handlers.
bool TravelService::online() const { return _network.is_active() && _network.is_host(); }

int64_t TravelService::now_msec() const { return _network.tree() ? _network.tree()->clock().ticks_msec() : 0; }

void TravelService::tell(PlayerCharacter& avatar, const std::string& text, bool error) {
    if (!online()) return;
    _network.deliver_chat(avatar.authority_peer(), error ? "error" : "system", "", text);
}

void TravelService::move_within_zone(PlayerCharacter& avatar, Vec2 to) {
    if (online()) {
        avatar.server_force_position(to);
        return;
    }
    // The walking target moves along with the avatar. Left at its old value, it would still point
    // to where the avatar was heading before the move.
    avatar.moving = false;
    avatar.set_position(to);
    avatar.target_position = to;
}

void TravelService::ferry(PlayerCharacter& avatar, const std::string& ferryman, int64_t choice) {
    if (ferryman.size() > MAX_NAME_BYTES) return;
    auto* passeur =
        dynamic_cast<Passeur*>(_network.server_find_npc(&avatar, Passeur::CLASS_NAME, ferryman, Passeur::GROUP));
    if (!passeur) {
        tell(avatar, Loc::t(FERRY_TOO_FAR));
        return;
    }
    // The upper bound is exclusive: with three destinations, choices 0 to 2 pass and 3 is dropped
    // without a message. Testing the 64-bit value comes before the narrowing to int, which could
    // turn a huge choice into a valid index.
    if (choice < 0 || choice >= passeur->destination_count()) return;
    const int index = static_cast<int>(choice);
    // A negative price would pass the purse test below and then pay the traveller: with -50,
    // add_sivres would receive +50.
    if (passeur->price < 0) {
        engine::log_warn(engine::format_text("[VOYAGE] passeur %s refusé : prix négatif (%lld)", ferryman.c_str(),
                                             static_cast<long long>(passeur->price)));
        return;
    }
    // The landing is tested before anything is paid: a point outside the zone moves no one.
    const Vec2 arrival = passeur->destination_global(index);
    if (online() && !avatar.in_zone_bounds(arrival)) {
        engine::log_warn(engine::format_text("[VOYAGE] passeur %s refusé : destination (%.0f, %.0f) hors de la zone",
                                             ferryman.c_str(), arrival.x, arrival.y));
        return;
    }
    PlayerInventory& purse = avatar.inventory();
    if (purse.sivres < passeur->price) {
        tell(avatar, Loc::fill(FERRY_TOO_POOR, {std::to_string(passeur->price)}));
        return;
    }
    // Payment comes after the last refusal, so no refused crossing costs anything. A price of 120
    // is passed as -120.
    purse.add_sivres(-passeur->price);
    move_within_zone(avatar, arrival);
    tell(avatar, Loc::fill(FERRY_DONE, {passeur->destination_label(index), std::to_string(passeur->price)}));
}

void TravelService::door(PlayerCharacter& avatar, const std::string& door_name) {
    // A dead avatar cannot use a door; journeys apply the same test, so death is not escaped by
    // travelling.
    if (door_name.size() > MAX_NAME_BYTES || avatar.is_dead || avatar.avatar_is_dead()) return;
    auto* door = dynamic_cast<PorteLabyrinthe*>(
        _network.server_find_npc(&avatar, PorteLabyrinthe::CLASS_NAME, door_name, PorteLabyrinthe::GROUP));
    if (!door) return;
    // With a rayon of 40 the reach is 40 + 80 = 120 px from the door's centre, and exactly 120
    // still passes.
    if (avatar.global_position().distance_to(door->global_position()) > door->rayon + DOOR_TOLERANCE) return;
    const int peer = avatar.authority_peer();
    const int64_t now = now_msec();
    // A use at 10000 ms blocks the peer until 11199; 11200 passes. The key is the peer alone, so
    // one door's cooldown holds for all doors.
    if (auto it = _door_msec.find(peer); it != _door_msec.end() && now - it->second < DOOR_COOLDOWN_MSEC) return;
    const Vec2 arrival = door->destination_global();
    if (online() && !avatar.in_zone_bounds(arrival)) return;
    // Stamped after the bounds check, so a refused passage starts no cooldown.
    _door_msec[peer] = now;
    move_within_zone(avatar, arrival);
}

void TravelService::travel(PlayerCharacter& avatar, const std::string& kind, const std::string& target) {
    if (avatar.is_dead || avatar.avatar_is_dead()) return;
    if ((kind != "travik" && kind != "boat") || target.size() > MAX_NAME_BYTES) return;
    // Both kinds of journey only fill these two values. An empty destination stands for every
    // refusal, which lets one test below answer them all.
    std::string destination;
    std::optional<Vec2> arrival;
    if (kind == "travik") {
        auto* totem = dynamic_cast<Totem*>(_network.server_find_npc(&avatar, Totem::CLASS_NAME, {}, Totem::GROUP));
        const TravikDestination* row = TravikDestinations::find(target);
        const CharacterStats* stats = avatar.stats();
        // An avatar without stats counts as level 1, which opens only rows whose minimum is 0 or
        // 1.
        const int64_t level = stats ? stats->level : 1;
        if (totem && totem->is_teleport() && row && level >= row->min_level) {
            destination = row->scene;
            arrival = row->arrival;
        }
    } else if (auto* keeper = dynamic_cast<GardePanda*>(
                   _network.server_find_npc(&avatar, GardePanda::CLASS_NAME, target, GardePanda::GROUP))) {
        destination = keeper->destination_zone();
        if (keeper->arrival_position != Vec2{}) arrival = keeper->arrival_position;
    }
    // The zero vector means no arrival point here, so a row or a keeper cannot send anyone to
    // exactly (0, 0).
    if (arrival && *arrival == Vec2{}) arrival.reset();
    // Only a zone this server hosts: a journey elsewhere would strand the traveller.
    if (!destination.empty() && online() && _network.spawning().listed_zone_path(destination).empty())
        destination.clear();
    // The instance key is stripped so that an avatar in an instance of a zone compares equal to
    // the plain zone path. A journey to the zone it already stands in needs an arrival point,
    // since nothing else would change.
    const bool same_zone = destination == DungeonManager::strip_instance_key(avatar.current_zone);
    if (destination.empty() || (same_zone && !arrival)) {
        tell(avatar, Loc::t(TRAVEL_REFUSED));
        return;
    }
    if (same_zone) {
        if (online() && !avatar.in_zone_bounds(*arrival)) {
            tell(avatar, Loc::t(TRAVEL_REFUSED));
            return;
        }
        move_within_zone(avatar, *arrival);
        return;
    }
    if (arrival) avatar._admin_arrival_spot = *arrival;
    avatar.grant_travel(destination);
    // Without an arrival point the message carries the zero vector, the same value treated as none
    // above.
    avatar.send_travel_granted(destination, arrival.value_or(Vec2{}));
}

void TravelService::totem(PlayerCharacter& avatar, const std::string& totem_name) {
    if (totem_name.size() > MAX_NAME_BYTES) return;
    auto* totem = dynamic_cast<Totem*>(_network.server_find_npc(&avatar, Totem::CLASS_NAME, totem_name, Totem::GROUP));
    if (!totem || totem->is_teleport()) return;
    const std::string zone = DungeonManager::strip_instance_key(avatar.current_zone);
    if (online() && !is_test_zone(zone)) {
        engine::log_warn(engine::format_text("[VOYAGE] totem %s refusé hors d'une zone de test (%s)",
                                             totem_name.c_str(), zone.c_str()));
        return;
    }
    // Peer and totem name together form the key, so a peer may take from two differently named
    // totems in a row, and two peers do not block each other.
    const auto key = std::make_pair(avatar.authority_peer(), totem_name);
    const int64_t now = now_msec();
    if (auto it = _totem_msec.find(key); it != _totem_msec.end() && now - it->second < TOTEM_COOLDOWN_MSEC) return;
    PlayerInventory& bag = avatar.inventory();
    if (totem->effect_type == Totem::EffectType::GIVE_XP) {
        CharacterStats* stats = avatar.stats();
        if (!stats) return;
        // Stamped only once the stats are known to exist; a request that gave nothing leaves the
        // cooldown unstarted.
        _totem_msec[key] = now;
        stats->add_xp(totem->xp_amount);
        return;
    }
    std::vector<ItemData> gifts;
    // A path whose template does not load is skipped and the others are still given. If none
    // loads, the request ends without a cooldown.
    for (const std::string& path : totem->item_template_paths)
        if (auto model = ItemData::load_template(path)) gifts.push_back(model->create_instance());
    if (gifts.empty()) return;
    // These pointers refer to elements of gifts, so gifts must not grow or be moved from until the
    // room check is done.
    std::vector<const ItemData*> incoming;
    for (const ItemData& item : gifts) incoming.push_back(&item);
    // The whole set must fit or nothing is given. A full bag does not start the cooldown, so the
    // player can make room and ask again at once.
    if (!bag.has_room_for(incoming)) {
        bag.refuse_bag_full();
        return;
    }
    _totem_msec[key] = now;
    for (ItemData& item : gifts) bag.add_item(std::move(item));
}

void TravelService::forget(int peer) {
    _door_msec.erase(peer);
    // Totem entries are keyed by peer and name, so one peer may own several. Erasing yields the
    // next iterator, which keeps the walk valid.
    for (auto it = _totem_msec.begin(); it != _totem_msec.end();)
        it = it->first.first == peer ? _totem_msec.erase(it) : std::next(it);
}

}  // namespace velmora::game
