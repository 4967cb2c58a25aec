#pragma once
// Orsinel: the dungeon gatekeeper placed by the zone maps. In its entrance mode, outside a
// dungeon, it takes the player's keys (its main key and any extra ones, each once) and sends
// the player into its dungeon: online through the dungeon manager's key use, which the server
// checks against this same node (found again by class and node name near the avatar), then
// `enter_after_key` once the server accepted; offline it takes the keys itself. Talking to it
// opens the zone HUD's dungeon entry window, whose "Entrer" starts the key use. Its exit mode
// stands inside a dungeon and lets the player out once the monsters of its own instance, or
// the bosses named to it, are dead (the client's test; the server lets any avatar of a
// dungeon go to its return zone). It joins "npcs". Main thread, every peer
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

    static constexpr size_t MAX_TEXT_BYTES = 256;
    // The HUD window its entrance opens.
    static constexpr const char* ENTRY_WINDOW = "DungeonEntryMenu";

    Mode mode = Mode::DUNGEON_ENTRANCE;
    std::string npc_name = "Orsinel";
    // Exit mode: only these bosses hold the player back (the extra ones read only with a main one).
    std::string required_boss_scene;
    std::vector<std::string> extra_required_boss_scenes;
    std::string required_boss_name;
    engine::Vec2 interact_offset = INTERACT_OFFSET;
    // The full zone path of the dungeon it leads into.
    std::string dungeon_scene;
    std::string key_template_path;
    std::vector<std::string> extra_key_template_paths;

    engine::Vec2 get_interact_point() const override { return global_position() + interact_offset; }
    // Entrance mode: the entry window; exit mode: the exit dialogue.
    void interact(PlayerCharacter& avatar) override;
    // Exit mode: the units of the player's own zone path that hold it back.
    std::vector<engine::Node*> blocking_units(const PlayerCharacter& player) const;
    // The key's name for display ("clé" when its template does not load); "" is the main key.
    std::string _key_display_name(const std::string& path) const;
    // "A, B et C".
    static std::string _join_names(const std::vector<std::string>& names);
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
    // Server: the dungeon of the entrance gatekeeper of that node name near `avatar`; "" when
    // there is none or its dungeon is no row of the table.
    static std::string server_gate_dungeon(NetworkManager& network, PlayerCharacter& avatar,
                                           const std::string& npc_name);

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;

private:
    PlayerCharacter* local_player() const;
    void exit_dialogue(PlayerCharacter& player);
};

}  // namespace velmora::game
