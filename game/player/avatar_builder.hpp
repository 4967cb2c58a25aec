#pragma once
// AvatarBuilder: builds the avatar node of a spawn payload (a player's "Player_<peer>" or a
// hero's "Hero_<leader>_<slot>") for the player spawner of a network manager, on the server
// and on every peer whose visibility gate opens: the same node from the same identity. It
// also fills the server's avatar from its full hosted save once it stands in the tree (the
// private part: the bag and the sivres, which the public identity leaves out). Installed by
// the game assembly into the manager's spawning; main thread, every peer.
#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class AvatarBuilder {
public:
    // Declares the avatar's scene classes and installs the builder and the private-state
    // step into the manager's spawning hooks.
    static void install(NetworkManager& network);

    // The avatar of `identity` ({peer_id, zone, spawn_position, hero_owner?, ...}).
    static std::unique_ptr<engine::Node> build(NetworkManager& network, const engine::Variant& identity);
    // The server's avatar takes its bag and sivres from its full save and is then ready to
    // be saved; a node that is no avatar is left alone.
    static void fill_private_state(engine::Node& avatar, const engine::Variant& full_save);

private:
    // Dedicated server: the avatar's lasting gains mark its character for a save this frame.
    static void watch_lasting_gains(NetworkManager& network, PlayerCharacter& avatar, int peer_id);
};

}  // namespace velmora::game
