/*
 * Moves a pet on the state authority and mirrors it on the other peers. Each authority step finds
 * the owner, picks a destination (the owner or a chosen drop), walks, sends the transform and, on
 * a slower timer, collects nearby drops and chooses the next one to walk to. Other peers take
 * position, facing and zone from _network_sync and simulate nothing. Equipment changes, unit
 * spawns and offline zone entries lead to refresh_for, which decides whether a pet must be
 * requested, kept or removed. The loot rules come through one shared hook table, and nothing is
 * collected until it is filled.
 */
#include "game/monster/pet.hpp"

#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/data/item_data.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* PLAYER_GROUP = "player";
constexpr const char* PLAIN_PET_SLOT = "pet";
constexpr const char* COSMETIC_PET_SLOT = "cosm_pet";

// One generator shared by every pet in the process, built on first use.
engine::Random& leash_random() {
    static engine::Random random;
    return random;
}

}  // namespace

// Handed out by mutable reference so the installer fills it in place. The functions start empty,
// and calling an empty std::function throws, so the pet tests each hook before using it.
Pet::LootHooks& Pet::loot_hooks() {
    static LootHooks hooks;
    return hooks;
}

Pet::Pet(std::string name) : engine::WorldNode(std::move(name)) {}

engine::AnimatedSpriteNode* Pet::sprite() const {
    return dynamic_cast<engine::AnimatedSpriteNode*>(find_child(SPRITE_NODE));
}

void Pet::set_animation(const std::string& prefix, int index) {
    engine::AnimatedSpriteNode* s = sprite();
    if (!s || !s->frames()) return;
    const std::string name = prefix + "_" + std::string(Monster::direction_base(index));
    if (!s->frames()->has_animation(name)) return;
    // The mirror is set even when the animation already plays, because two facings can share one
    // base name and differ only in the flip.
    s->set_flip_h(Monster::direction_mirrored(index));
    // This runs on every step; replaying the current animation each time would keep it on its
    // first frames.
    if (s->animation() != name || !s->is_playing()) s->play(name);
}

void Pet::refresh_for(NetworkManager& network, PlayerCharacter& owner) {
    if (!network.is_state_authority() || PlayerCharacter::hero_owner_of(&owner)) return;
    const auto& worn = owner.inventory().equipped;
    const auto plain = worn.find(PLAIN_PET_SLOT);
    auto shown = worn.find(COSMETIC_PET_SLOT);
    if (shown == worn.end()) shown = plain;
    EntitySpawning& spawning = network.spawning();
    // Offline the pet is looked up under the server's peer id, since no session has given the
    // owner one.
    const int peer = network.is_active() ? owner.authority_peer() : engine::Transport::SERVER_PEER;
    if (shown == worn.end() || shown->second.pet_scene.empty()) {
        if (spawning.pet_of(peer)) spawning.request_pet_despawn(&owner);
        return;
    }
    // Looting follows the plain slot even when the cosmetic pet is the one shown, so a cosmetic
    // pet worn alone gives false.
    const bool loots = plain != worn.end();
    // Keeps the present pet only if both scene and loot flag match. Putting a plain pet on under a
    // cosmetic one leaves the scene unchanged but turns loots from false to true, so a new spawn
    // is requested. A pet already queued for deletion does not count as present.
    if (const auto* pet = dynamic_cast<const Pet*>(spawning.pet_of(peer));
        pet && !pet->is_queued_for_deletion() && pet->scene_path == shown->second.pet_scene && pet->can_loot == loots)
        return;
    spawning.request_pet_spawn(shown->second, &owner, loots);
}

void Pet::refresh_visibility() {
    NetworkManager* network = NetworkManager::of(this);
    // Without a network, or when it has no answer for this zone, the present visibility is left
    // alone.
    if (auto shown = network ? network->visibility().drawn_here(current_zone) : std::nullopt) set_visible(*shown);
}

void Pet::on_enter_tree() {
    refresh_visibility();
    NetworkManager* network = NetworkManager::of(this);
    // Only the authority steps the pet; elsewhere its own movement would compete with the received
    // positions.
    set_fixed_update_enabled(network && network->is_state_authority());
    set_animation("idle", last_direction_index);
}

void Pet::fixed_update(double delta) { step(delta); }

engine::Node* Pet::owner_avatar(const NetworkManager& network) const {
    if (network.is_active()) return network.player_of(owner_peer_id);
    // Offline the one local player, wherever its zone scene put it.
    if (!tree()) return nullptr;
    for (engine::Node* node : tree()->nodes_in_group(PLAYER_GROUP))
        if (dynamic_cast<PlayerCharacter*>(node) && !node->is_queued_for_deletion()) return node;
    return nullptr;
}

// Looks the owner up again only when the cached avatar is gone or queued for deletion, so a
// rebuilt avatar is picked up without any notice. A failed search caches null and is repeated on
// the next step.
PlayerCharacter* Pet::resolve_owner(const NetworkManager* network) {
    if (PlayerCharacter* cached = _owner.get(); cached && !cached->is_queued_for_deletion()) return cached;
    auto* found = network ? dynamic_cast<PlayerCharacter*>(owner_avatar(*network)) : nullptr;
    if (found && found->is_queued_for_deletion()) found = nullptr;
    _owner = engine::NodeRef<PlayerCharacter>(found);
    return found;
}

double Pet::overmax_factor(const PlayerCharacter& owner) const {
    if (!can_loot) return 1.0;
    const auto& worn = owner.inventory().equipped;
    const auto pet = worn.find(PLAIN_PET_SLOT);
    if (pet == worn.end()) return 1.0;
    // A non-finite progress counts as none and the rest is held to 0..1, so 1.7 gives the same
    // factor as 1.0.
    const double progress =
        std::isfinite(pet->second.pet_overmax) ? std::clamp(pet->second.pet_overmax, 0.0, 1.0) : 0.0;
    return 1.0 + ItemData::MAX_BONUS_PCT * progress;
}

void Pet::step(double delta) {
    NetworkManager* network = NetworkManager::of(this);
    // Written as a negation so that a NaN delta is refused along with zero and negative ones.
    if (!network || !network->is_state_authority() || is_queued_for_deletion() || !(delta > 0.0)) return;
    PlayerCharacter* owner = resolve_owner(network);
    if (!owner) return;
    // A zone change replaces the whole step. The drop and the path belong to the old zone and must
    // be forgotten, and current_zone has to be set before the visibility calls because they work
    // from it.
    if (owner->current_zone != current_zone) {
        current_zone = owner->current_zone;
        set_position(owner->position());
        moving = false;
        _loot_target = {};
        _nav.reset();
        refresh_visibility();
        if (network->is_dedicated_server) network->zones().place_in_zone_space(this);
        network->visibility().refresh_entity_zone_visibility(this);
        return;
    }

    const double factor = overmax_factor(*owner);
    follow_owner(*owner, factor, delta);

    Vec2 direction;
    // Within ARRIVAL_DISTANCE the pet stands for this step, which avoids jittering around the
    // point. follow_owner decides afresh on the next step whether to move again.
    if (moving && (target_position - position()).length() > ARRIVAL_DISTANCE) {
        direction = (target_position - position()).normalized();
    } else {
        moving = false;
    }
    if (moving) {
        // At speed 220, factor 1.0 and a delta of 0.05 the pet advances 11 units. The clamp that
        // follows may shorten this, but the facing still comes from the intended direction.
        set_position(position() + direction * (speed * factor * delta));
        if (engine::NodeTree* t = tree()) set_position(MapLimit::clamp_position(t, position(), current_zone));
        last_direction_index = Monster::direction_index_of(direction, last_direction_index);
        set_animation("walk", last_direction_index);
    } else {
        set_animation("idle", last_direction_index);
    }
    broadcast_transform(delta);

    // Drops are collected before the next target is chosen, so the choice is made among what is
    // left and with the bag as it now stands. follow_owner has already run, so a new target is
    // walked to from the next step on.
    _pickup_timer -= delta;
    if (can_loot && _pickup_timer <= 0.0) {
        _pickup_timer = PICKUP_CHECK_INTERVAL;
        try_pickup_nearby(*owner, factor);
        refresh_loot_target(*owner, factor);
    }
}

// Sets target_position and moving by priority: jump back when beyond the leash, else go to the
// chosen drop, else close in on the owner. The leash grows with the factor, so 400 at 1.2 allows
// 480, while follow_buffer stays fixed.
void Pet::follow_owner(PlayerCharacter& owner, double factor, double delta) {
    const double distance = (owner.position() - position()).length();
    if (distance > leash_range * factor) {
        // Too far behind: it appears beside its owner, on a side drawn at random.
        const double angle = leash_random().range_real(0.0, 2.0 * M_PI);
        // The offset has length follow_buffer, so unless the map limit moves the point, the pet
        // lands where it has no need to walk.
        Vec2 at = owner.position() + Vec2{std::cos(angle), std::sin(angle)} * follow_buffer;
        if (engine::NodeTree* t = tree()) at = MapLimit::clamp_position(t, at, current_zone);
        set_position(at);
        moving = false;
        _loot_target = {};
        _nav.reset();
        return;
    }
    // The target was chosen up to PICKUP_CHECK_INTERVAL ago and may since have been taken or
    // freed, so it is checked again on every step.
    if (engine::WorldNode* loot = _loot_target.get(); loot && !loot->is_queued_for_deletion() &&
                                                      loot_hooks().collectable_by &&
                                                      loot_hooks().collectable_by(*loot, owner)) {
        target_position = _nav.next_point(this, loot->position(), delta);
        moving = true;
        return;
    }
    _loot_target = {};
    if (distance > follow_buffer) {
        target_position = _nav.next_point(this, owner.position(), delta);
        moving = true;
        return;
    }
    moving = false;
}

// A node that is not a ZoneEntity is never loot, as there is no zone to compare.
bool Pet::loot_in_my_zone(Node& item) const {
    const ZoneEntity* placed = ZoneEntity::of(&item);
    return placed && placed->current_zone == current_zone && !item.is_queued_for_deletion();
}

void Pet::try_pickup_nearby(PlayerCharacter& owner, double factor) {
    const LootHooks& hooks = loot_hooks();
    engine::NodeTree* t = tree();
    if (!t || !hooks.collectable_by || !hooks.fits_bag || !hooks.collect) return;
    // Squared once so that each drop is compared without a square root: 90 at factor 1.2 reaches
    // 108, kept as 11664. The distance is measured from the pet, whereas the target search
    // measures from the owner.
    const double reach2 = std::pow(pickup_radius * factor, 2);
    // A copy: collecting frees drops and so changes the group.
    const std::vector<Node*> drops = t->nodes_in_group(LOOT_GROUP);
    // Held as references rather than pointers because collecting one drop may free others still in
    // the list; each is resolved again just before use.
    std::vector<engine::NodeRef<Node>> near;
    for (Node* node : drops) {
        auto* drop = dynamic_cast<engine::WorldNode*>(node);
        if (!drop || !loot_in_my_zone(*drop) || (drop->position() - position()).length_squared() > reach2) continue;
        near.emplace_back(drop);
    }
    for (const auto& ref : near) {
        Node* drop = ref.get();
        if (!drop || drop->is_queued_for_deletion()) continue;
        // Asked again for each drop, since the previous pick-up may have filled the bag.
        if (hooks.collectable_by(*drop, owner) && hooks.fits_bag(*drop, owner)) hooks.collect(*drop, owner);
    }
}

// Chooses the collectable drop nearest to the owner, not to the pet, so that loot does not draw it
// away. The old target is cleared first, so every early return leaves none.
void Pet::refresh_loot_target(PlayerCharacter& owner, double factor) {
    _loot_target = {};
    const LootHooks& hooks = loot_hooks();
    engine::NodeTree* t = tree();
    if (!t || !hooks.collectable_by || !hooks.fits_bag) return;
    double reach = loot_search_radius * factor;
    // Online a drop farther than this from its owner is never handed over.
    if (const NetworkManager* network = NetworkManager::of(this); network && network->is_active())
        reach = std::min(reach, ONLINE_LOOT_REACH);
    // Starting from the full reach lets a drop exactly on the edge still qualify. Online, a search
    // radius of 300 is first cut to 220, giving 48400.
    double best = reach * reach;
    engine::WorldNode* chosen = nullptr;
    for (Node* node : t->nodes_in_group(LOOT_GROUP)) {
        auto* drop = dynamic_cast<engine::WorldNode*>(node);
        if (!drop || !loot_in_my_zone(*drop) || !hooks.collectable_by(*drop, owner)) continue;
        const double d2 = (drop->position() - owner.position()).length_squared();
        if (d2 > reach * reach) continue;
        if (!hooks.fits_bag(*drop, owner)) {
            // Only a drop that is in reach and collectable gets this far, so the warning is not
            // raised for distant loot. The search then goes on, and a farther drop that fits can
            // still be chosen.
            if (hooks.warn_bag_full) hooks.warn_bag_full(*drop, owner);
            continue;
        }
        // On a tie the later one in the group wins.
        if (d2 <= best) {
            best = d2;
            chosen = drop;
        }
    }
    _loot_target = engine::NodeRef<engine::WorldNode>(chosen);
}

void Pet::broadcast_transform(double delta) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active()) return;
    engine::MultiplayerSession* session = network->session();
    if (!session) return;
    _net_sync_timer -= delta;
    _net_idle_timer -= delta;
    if (_net_sync_timer > 0.0) return;
    // Standing still (and known to stand): once a second is enough.
    if (!moving && !_net_sent_moving && _net_idle_timer > 0.0) return;
    _net_sync_timer = NET_SYNC_INTERVAL;
    _net_idle_timer = NET_IDLE_INTERVAL;
    _net_sent_moving = moving;
    std::vector<int> peers;
    const int self = network->own_peer_id();
    // A congested peer is passed over, not queued for: every message carries the full state, so a
    // later one makes up for the gap. The idle repeat does the same for a lost stop message.
    for (int peer : network->visibility().zone_viewers(this))
        if (peer != self && !network->peer_congested(peer)) peers.push_back(peer);
    if (!peers.empty())
        session->call_remote_many(peers, this, "_network_sync", engine::compact_position(position()),
                                  last_direction_index, moving, current_zone);
}

// Applies one received state on a peer that is not the authority. A message from a peer id above
// the server's, a non-finite position or a facing outside 0..7 is dropped whole, leaving the pet
// as it was.
void Pet::_network_sync(Vec2 pos, int dir_index, bool is_moving, const std::string& zone) {
    if (!is_inside_tree()) return;
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    if (session && session->sender_id() > engine::Transport::SERVER_PEER) return;
    const NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_state_authority()) return;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || dir_index < 0 || dir_index > 7) return;
    if (zone != current_zone) {
        // Must precede refresh_visibility, which reads current_zone.
        current_zone = zone;
        refresh_visibility();
    }
    set_position(pos);
    last_direction_index = dir_index;
    moving = is_moving;
    set_animation(is_moving ? "walk" : "idle", dir_index);
}

const engine::RemoteMethodTable& Pet::remote_methods() const {
    using engine::Delivery;
    using engine::RemoteAccess;
    // Built once and shared by all pets. The name must match the string broadcast_transform
    // passes. Ordered delivery keeps a late, older position from overwriting a newer one, and a
    // lost one is not worth resending.
    static const engine::RemoteMethodTable table = engine::RemoteMethodTable::build<Pet>().add(
        "_network_sync", &Pet::_network_sync, RemoteAccess::server_only, Delivery::unreliable_ordered);
    return table;
}

void Pet::register_class(engine::ClassRegistry& registry) {
    // Builds the getter and setter for one distance-like field from its member pointer. The setter
    // returns false and leaves the field unchanged for negative, infinite or NaN values; zero is
    // accepted.
    auto distance = [](double Pet::*field) {
        return std::make_pair([field](const Pet& p) { return p.*field; },
                              [field](Pet& p, double v) {
                                  if (!std::isfinite(v) || v < 0.0) return false;
                                  p.*field = v;
                                  return true;
                              });
    };
    auto cls = registry.add_class<Pet>("Pet", "WorldNode");
    cls.field(
        "can_loot", [](const Pet& p) { return p.can_loot; }, [](Pet& p, bool v) { p.can_loot = v; });
    for (auto [name, field] :
         {std::pair{"speed", &Pet::speed}, std::pair{"follow_buffer", &Pet::follow_buffer},
          std::pair{"leash_range", &Pet::leash_range}, std::pair{"pickup_radius", &Pet::pickup_radius},
          std::pair{"loot_search_radius", &Pet::loot_search_radius}}) {
        auto [get, set] = distance(field);
        cls.field(name, get, set);
    }
}

void Pet::follow_worn_pets(NetworkManager& manager) {
    NetworkManager* network = &manager;
    network->spawning().unit_spawned.connect(network, [network](engine::Node& unit) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(&unit);
        if (!avatar || !network->is_state_authority() || PlayerCharacter::hero_owner_of(avatar)) return;
        // The callbacks below can run after the avatar is gone; the reference then gives null and
        // they do nothing.
        engine::NodeRef<PlayerCharacter> kept(avatar);
        avatar->inventory().equipment_changed.connect(avatar, [network, kept](const std::string& slot, bool) {
            if (slot != "pet" && slot != "cosm_pet") return;
            if (PlayerCharacter* a = kept.get()) refresh_for(*network, *a);
        });
        // After the deferred application of the avatar's record, queued by its build.
        network->tree()->call_deferred([network, kept] {
            if (PlayerCharacter* a = kept.get(); a && a->is_inside_tree()) refresh_for(*network, *a);
        });
    });
}

void Pet::follow_offline_pets(NetworkManager& manager) {
    // Marks an offline avatar whose pet slots are already followed.
    static constexpr const char* OFFLINE_PET_META = "offline_pet_followed";
    NetworkManager* network = &manager;
    ZoneLoader::zone_entered().connect(network, [network](engine::NodeTree* tree, const std::string&) {
        // The signal is static and so shared by every tree in the process; entries of other trees
        // are ignored.
        if (network->is_active() || !tree || tree != network->tree()) return;
        for (engine::Node* node : tree->nodes_in_group("player")) {
            auto* avatar = dynamic_cast<PlayerCharacter*>(node);
            if (!avatar || avatar->is_queued_for_deletion()) continue;
            engine::NodeRef<PlayerCharacter> kept(avatar);
            // The same avatar can pass through many zones. The mark keeps it to one equipment
            // connection, while the deferred refresh below is queued at each entry.
            if (!avatar->has_meta(OFFLINE_PET_META)) {
                avatar->set_meta(OFFLINE_PET_META, true);
                avatar->inventory().equipment_changed.connect(avatar, [network, kept](const std::string& slot, bool) {
                    PlayerCharacter* a = kept.get();
                    if (a && !network->is_active() && (slot == "pet" || slot == "cosm_pet")) refresh_for(*network, *a);
                });
            }
            tree->call_deferred([network, kept] {
                // Checked again because a session may have started, or the avatar left the tree,
                // between queuing and running.
                if (PlayerCharacter* a = kept.get(); a && a->is_inside_tree() && !network->is_active())
                    refresh_for(*network, *a);
            });
            // Offline there is one played avatar, so the first live one ends the search.
            return;
        }
    });
}

}  // namespace velmora::game
