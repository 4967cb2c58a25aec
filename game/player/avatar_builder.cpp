#include "game/player/avatar_builder.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/player_spawner.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Node;
using engine::Variant;

namespace {

constexpr const char* HERO_PREFIX = "Hero_";
constexpr const char* ALLIES = "allies";

}  // namespace

void AvatarBuilder::install(NetworkManager& network) {
    auto& registry = engine::ClassRegistry::shared();
    PlayerCharacter::register_class(registry);
    PlayerSpawner::register_class(registry);
    if (!registry.has("CharacterStats")) CharacterStats::register_class(registry);
    // The hooks live in the manager's own spawning, so the manager outlives every call.
    NetworkManager* owner = &network;
    EntitySpawning::Hooks& hooks = network.spawning().hooks();
    hooks.build_avatar = [owner](const Variant& identity) { return build(*owner, identity); };
    hooks.init_private = [](Node& avatar, const Variant& full_save) { fill_private_state(avatar, full_save); };
    PlayerCharacter::install_batch_handlers(network.avatar_batcher());
    // A level of the account's paragon reaches the statistics of each of its avatars.
    network.paragon().private_stats_changed = [owner](int peer) {
        if (auto* avatar = dynamic_cast<PlayerCharacter*>(owner->player_of(peer)))
            avatar->private_sync().queue(AvatarPrivateSync::SYNC_STATS);
    };
}

std::unique_ptr<Node> AvatarBuilder::build(NetworkManager& network, const Variant& identity) {
    if (!identity.is_object()) return nullptr;
    // No scene is built while one of its resources still loads on a loader thread.
    if (!network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    const int peer_id = EntitySpawning::int_field(identity, "peer_id", 1);
    auto avatar = std::make_unique<PlayerCharacter>();
    avatar->life().watch_state();
    if (identity.contains("hero_owner")) {
        const int leader = EntitySpawning::int_field(identity, "hero_owner", peer_id);
        const int slot = EntitySpawning::int_field(identity, "hero_slot", 0);
        avatar->set_name(format_text("%s%d_%d", HERO_PREFIX, leader, slot));
        avatar->set_meta(PlayerCharacter::HERO_OWNER_META, leader);
        avatar->set_meta("hero_slot", slot);
        avatar->set_authority_peer(engine::Transport::SERVER_PEER);
        avatar->add_to_group("hero");
    } else {
        avatar->set_name(format_text("Player_%d", peer_id));
        avatar->set_authority_peer(peer_id);
        avatar->add_to_group("player");
    }
    if (network.is_state_authority()) EntitySpawning::make_room(network.players_root, avatar->name());
    avatar->add_to_group(ALLIES);
    avatar->is_network_avatar = true;
    avatar->set_position(EntitySpawning::point_field(identity, "spawn_position").value_or(engine::Vec2{}));
    // Reports are judged from where the server put the avatar, never from the first one.
    avatar->movement_validation().reset_reference(avatar->position(), network.now_msec());
    avatar->current_zone = engine::variant_string(identity, "zone");
    if (network.is_dedicated_server && !avatar->current_zone.empty())
        network.zones().ensure_zone_loaded(avatar->current_zone);

    NetworkManager* owner = &network;
    engine::NodeRef<PlayerCharacter> ref(avatar.get());
    network.tree()->call_deferred([owner, ref, identity] {
        PlayerCharacter* a = ref.get();
        if (!a || !a->is_inside_tree()) return;
        a->apply_network_identity(identity);
        if (owner->is_dedicated_server) owner->zones().place_in_zone_space(a);
    });
    if (network.is_dedicated_server && avatar->is_in_group("player")) watch_lasting_gains(network, *avatar, peer_id);
    avatar->relay_id = network.avatar_batcher().bind(*avatar, identity);
    network.visibility().attach_zone_visibility(avatar.get());
    network.spawning().unit_spawned.emit(*avatar);
    if (network.is_host()) {
        network.tree()->call_deferred([owner, ref, peer_id] {
            if (ref.valid()) owner->visibility().refresh_peer_zone_visibility(peer_id);
        });
    } else if (auto* s = network.session(); s && s->has_transport() && !network.local_player.valid() &&
                                            avatar->is_in_group("player") && peer_id == s->own_peer_id()) {
        // The own avatar: every entity redraws against its zone and the state resync starts.
        network.local_player = avatar.get();
        network.tree()->call_deferred([owner, ref] {
            if (!ref.valid()) return;
            owner->visibility().refresh_all_visibility();
            owner->visibility().start_avatar_resync();
        });
    }
    return avatar;
}

void AvatarBuilder::watch_lasting_gains(NetworkManager& network, PlayerCharacter& avatar, int peer_id) {
    // What a crash may cost a player stays small: a gain that lasts (an item, sivres, a
    // level) goes to the ordered writer at the end of the frame it happened in, not at the
    // character's next turn of the periodic saves.
    NetworkManager* owner = &network;
    auto lasting = [owner, peer_id] {
        if (owner->characters().save_soon(peer_id))
            owner->tree()->call_deferred([owner] { owner->characters().save_marked(); });
    };
    if (auto* bag = PlayerInventory::of(&avatar)) bag->inventory_changed.connect(&avatar, lasting);
    if (auto* stats = CharacterStats::of(&avatar))
        stats->leveled_up.connect(&avatar, [lasting](int64_t) { lasting(); });
}

void AvatarBuilder::fill_private_state(Node& avatar, const Variant& full_save) {
    if (auto* character = dynamic_cast<PlayerCharacter*>(&avatar)) character->private_sync().server_init(full_save);
}

}  // namespace velmora::game
