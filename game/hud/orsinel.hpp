#pragma once
// Orsinel: the dungeon gatekeeper placed by the zone maps. In its entrance mode, outside a
// dungeon, it takes the player's keys (its main key and any extra ones, each once) and sends
// the player into its dungeon: online through the dungeon manager's key use, which the server
// checks against this same node (found again by class and node name near the avatar), then
// `enter_after_key` once the server accepted; offline it takes the keys itself. Its exit mode
// stands inside a dungeon and lets nobody out yet. It joins "npcs". Main thread, every peer
// (the talk runs on the talking player's client; the server finds the node and reads it).
#include <string>
#include <vector>

#include "engine/scene/sprite_node.hpp"
#include "game/dungeon/dungeon_gate.hpp"
#include "game/dungeon/keyed_entrance.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class NetworkManager;

class Orsinel : public engine::SpriteNode, public Interactable, public KeyedEntrance, public DungeonGate {
public:
    static constexpr const char* CLASS_NAME = "Orsinel";
    using Mode = DungeonGate::Mode;
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -70};
    static constexpr size_t MAX_EXTRA_KEYS = 8;

    Orsinel();

    Mode mode = Mode::DUNGEON_ENTRANCE;
    // The full zone path of the dungeon it leads into.
    std::string dungeon_scene;
    std::string key_template_path;
    std::vector<std::string> extra_key_template_paths;

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    // Entrance mode: the key use, when the player holds every key; nothing otherwise.
    void interact(PlayerCharacter& avatar) override;
    void enter_after_key() override;
    Mode gate_mode() const override { return mode; }
    std::string gate_dungeon_scene() const override { return dungeon_scene; }

    // The keys to hand in, main key first, each once.
    std::vector<std::string> _required_key_paths() const;
    // The uid of one bag item per required key, or nothing when any is missing.
    std::vector<int64_t> _find_keys(const PlayerCharacter& player) const;
    void _consume_key_for_local_player();
    // Server: near `avatar`, the entrance gatekeeper of that node name takes one of each key
    // it requires from the avatar's bag; its dungeon's base zone path, or "" (and nothing
    // taken) when the keeper, its dungeon row or any key is missing.
    static std::string server_take_keys(NetworkManager& network, PlayerCharacter& avatar, const std::string& npc_name);

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;

private:
    PlayerCharacter* local_player() const;
};

}  // namespace velmora::game
