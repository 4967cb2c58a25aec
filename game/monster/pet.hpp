#pragma once
// Pet: the companion creature of a worn pet item. It follows its owner's avatar from zone to
// zone, walks up to the owner's loot and picks it up, faster and farther-reaching with the
// item's over-max progress. Spawned by the pet spawner as "Pet_<owner peer>" under the
// "Pets" root (or beside the local player offline); every step of its behaviour runs on the
// authority, and clients only place it from its position messages (15 Hz while it walks, 1 Hz
// while it stands). The ground items it takes live in a folder above this one: the world
// installs `loot_hooks` that answer for them. Main thread, every peer.
#include <functional>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/net/zone_entity.hpp"
#include "game/zone/nav_path_follower.hpp"

namespace velmora::engine {
class AnimatedSpriteNode;
class ClassRegistry;
}  // namespace velmora::engine

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class Pet : public engine::WorldNode, public ZoneEntity, public engine::RemoteCallable {
public:
    static constexpr double PICKUP_CHECK_INTERVAL = 0.25;
    static constexpr double NET_SYNC_INTERVAL = 1.0 / 15.0;
    // A pet that stands still tells its viewers where it is once a second.
    static constexpr double NET_IDLE_INTERVAL = 1.0;
    static constexpr double ARRIVAL_DISTANCE = 4.0;
    // Online a drop is only handed to an owner within this distance of it, so the pet looks
    // no farther from its owner for loot.
    static constexpr double ONLINE_LOOT_REACH = 220.0;
    static constexpr const char* SPRITE_NODE = "AnimatedSprite";
    static constexpr const char* LOOT_GROUP = "ground_items";

    // What the pet asks of a ground item; each is given the item and the owner's avatar.
    struct LootHooks {
        // The drop may be taken now, and by this owner.
        std::function<bool(engine::Node& item, engine::Node& owner)> collectable_by;
        // A pile always; an item when the owner's bag has room for it.
        std::function<bool(engine::Node& item, engine::Node& owner)> fits_bag;
        // The owner's bag-full warning, once per drop.
        std::function<void(engine::Node& item, engine::Node& owner)> warn_bag_full;
        // The pick-up for the owner, under the drop's own rules.
        std::function<void(engine::Node& item, engine::Node& owner)> collect;
    };
    static LootHooks& loot_hooks();

    explicit Pet(std::string name = "Pet");

    // --- tuning, per pet scene --------------------------------------------------------------
    double speed = 220.0;
    double follow_buffer = 70.0;
    double leash_range = 400.0;
    double pickup_radius = 90.0;
    double loot_search_radius = 300.0;

    // --- set by the spawn -------------------------------------------------------------------
    int owner_peer_id = -1;
    bool can_loot = true;
    // The packaged scene it was built from: a refresh that would build the same pet keeps it.
    std::string scene_path;

    // The owner's pet as its worn items say (a cosmetic pet shows over the plain one, and only
    // a plain pet loots): spawned, replaced or taken away on the authority; a hero's never.
    static void refresh_for(NetworkManager& network, PlayerCharacter& owner);
    // An avatar's worn pet follows it on the authority: once its record is applied, and at
    // every change of its pet slots (a hero's never); and offline, where the played avatar is
    // the zone's own and never spawned, at each zone entry as well.
    static void follow_worn_pets(NetworkManager& network);
    static void follow_offline_pets(NetworkManager& network);

    // --- state ------------------------------------------------------------------------------
    engine::Vec2 target_position;
    bool moving = false;
    int last_direction_index = 1;

    int owner_field_peer() const override { return owner_peer_id > 0 ? owner_peer_id : 0; }
    void refresh_visibility() override;

    // The owner's avatar: "Player_<owner>" online, the local player offline; null when gone.
    engine::Node* owner_avatar(const NetworkManager& network) const;
    // 1 + the pet item's share of over-max progress (1.0 to 1.3); 1.0 for a pet that does not
    // loot or an owner without a plain pet.
    double overmax_factor(const PlayerCharacter& owner) const;
    engine::Node* loot_target() const { return _loot_target.get(); }
    engine::AnimatedSpriteNode* sprite() const;
    // Plays prefix + "_" + the facing's base, mirrored as the facing says; nothing changes
    // when the sprite has no such animation.
    void set_animation(const std::string& prefix, int index);

    // The authority's step, public for the tests that drive it with their own clock.
    void step(double delta);

    void _network_sync(engine::Vec2 pos, int dir_index, bool is_moving, const std::string& zone);
    const engine::RemoteMethodTable& remote_methods() const override;
    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void fixed_update(double delta) override;

private:
    PlayerCharacter* resolve_owner(const NetworkManager* network);
    void follow_owner(PlayerCharacter& owner, double factor, double delta);
    void try_pickup_nearby(PlayerCharacter& owner, double factor);
    void refresh_loot_target(PlayerCharacter& owner, double factor);
    bool loot_in_my_zone(engine::Node& item) const;
    void broadcast_transform(double delta);

    engine::NodeRef<PlayerCharacter> _owner;
    engine::NodeRef<engine::WorldNode> _loot_target;
    NavPathFollower _nav;
    double _pickup_timer = 0.0;
    double _net_sync_timer = 0.0;
    double _net_idle_timer = 0.0;
    bool _net_sent_moving = false;
};

}  // namespace velmora::game
