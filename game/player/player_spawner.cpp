/*
 * Clears away the zone's static avatar when the network is to supply the avatars, and gives a
 * played avatar its camera.
 */
#include "game/player/player_spawner.hpp"

#include "engine/scene/class_registry.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/net/peer_role.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

PlayerSpawner::PlayerSpawner(std::string name) : engine::WorldNode(std::move(name)) {}

void PlayerSpawner::on_enter_tree() {
    engine::WorldNode::on_enter_tree();
    const PeerRole* network = PeerRole::of(this);
    // No role found, or one that is neither active nor a dedicated server, counts as offline, so
    // the static avatar stays.
    if (!network || (!network->is_active() && !network->is_dedicated_server)) return;
    engine::Node* parent = get_parent();
    auto* offline_avatar = parent ? dynamic_cast<PlayerCharacter*>(parent->find_child(STATIC_AVATAR)) : nullptr;
    // An avatar flagged as a network one is kept, even under the static name.
    if (!offline_avatar || offline_avatar->is_network_avatar) return;
    // Gone from the group at once, so that no lookup of the players finds it again.
    offline_avatar->remove_from_group("player");
    offline_avatar->delete_later();
}

void PlayerSpawner::give_view_camera(PlayerCharacter& avatar) {
    auto* camera = dynamic_cast<engine::ViewCamera*>(avatar.find_child(VIEW_CAMERA));
    // The lookup by name makes a second call reuse the camera rather than add another.
    if (!camera) camera = avatar.add_child(std::make_unique<engine::ViewCamera>(VIEW_CAMERA));
    camera->make_current();
}

void PlayerSpawner::register_class(engine::ClassRegistry& registry) {
    if (!registry.has("PlayerSpawner")) registry.add_class<PlayerSpawner>("PlayerSpawner", "WorldNode");
}

}  // namespace velmora::game
