// GameAssembly: the arena, and what it asks of the world.
#include "game/assembly/game_assembly.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/hud.hpp"
#include "game/net/network_manager.hpp"
#include "game/world/arena_manager.hpp"
#include "game/world/hosted_arena_world.hpp"

namespace velmora::game {

void GameAssembly::install_arena() {
    auto* arena = dynamic_cast<ArenaManager*>(_dungeons->find_child(ArenaManager::NODE_NAME));
    if (!arena) return;
    arena->own_zone = _dungeons->own_zone;
    HUD::hooks().arena_text = [](engine::NodeTree& tree) {
        const DungeonManager* dungeons = DungeonManager::of(tree.root());
        const auto* shown =
            dungeons ? dynamic_cast<const ArenaManager*>(dungeons->find_child(ArenaManager::NODE_NAME)) : nullptr;
        return shown ? shown->hud_text() : std::string();
    };
    if (_role != Role::dedicated_server) return;
    arena->set_world(std::make_unique<HostedArenaWorld>(*_network, *_dungeons));
    arena->set_fixed_update_enabled(true);
    // A player cut off mid-run is paid before its character is saved, so the pay is kept.
    _network->add_release_step(NetworkManager::ReleaseStep::arena_rewards,
                               [arena](int peer) { arena->release_peer(peer); });
}

}  // namespace velmora::game
