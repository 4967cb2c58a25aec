#pragma once
// GameAssembly: builds one process of the game in a tree: the always-present singletons in
// their fixed order and names under the root (the physics world, `Loc`, `SaveManager`,
// `NetworkManager`, `DungeonManager` with its `Arena`; on a process that draws, also
// `KeybindManager`, `DialogueManager` and `CursorManager`), then every hook that has a real
// implementation: the zone and world services, the builders of avatars, monsters and pets,
// the capture of played characters for their saves, the client's road from a confirmed
// character to its zone, and, on a process that draws, the overlays of its units. The
// program, the bot, the benchmarks and the world tests all build through it; they bring
// their own tree, clock, transports and user folder. Each later subsystem registers its
// singletons and hooks here. Main thread, every role.
#include <functional>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/action_map.hpp"
#include "game/net/subsystem_doors.hpp"
#include "game/text/loc.hpp"

namespace velmora::engine {
class MainLoop;
}

namespace velmora::game {

class ChatService;
class DungeonManager;
class NetworkManager;
class SaveManager;
class TransportFactory;

class GameAssembly {
public:
    // What the process is: the headless dedicated server; a client (it connects, and plays
    // offline until it does); the offline game alone.
    enum class Role { dedicated_server, client, offline };

    // The name of the arena's node under the dungeon manager.
    static constexpr const char* ARENA_NODE = "Arena";

    struct Setup {
        Role role = Role::client;
        // A window draws this process: its units get overlays and it speaks the player's
        // language (a process without one stays in French).
        bool has_display = false;
        // Time of creations and saves (the system clock when none).
        const engine::Clock* clock = nullptr;
        // The main loop whose frame cap and figures the server's status reads; may be null.
        engine::MainLoop* loop = nullptr;
        // Where the translation tables and the language choice come from (has_display is
        // taken from above).
        Loc::Setup text;
    };

    // The role a command line asks for: headless without "--test-client" is the server.
    static Role role_for(bool headless, const engine::CommandLine& options);

    GameAssembly(engine::NodeTree& tree, TransportFactory& transports, const engine::CommandLine& options,
                 const Setup& setup);

    Role role() const { return _role; }
    Loc& loc() const { return *_loc; }
    SaveManager& saves() const { return *_saves; }
    NetworkManager& network() const { return *_network; }
    DungeonManager& dungeons() const { return *_dungeons; }
    // The doors of the subsystems the lower folders reach (parties, trades, heroes, the
    // tutorial, moderation, dungeon runs), handed to the network manager and the dungeon
    // manager alike; a null door gets its neutral default. Each subsystem, once it exists,
    // installs its own here.
    void install_doors(SubsystemDoors doors);
    // The tutorial server in its place under the network manager; its door.
    std::shared_ptr<TutorialHooks> install_tutorial(const engine::CommandLine& options);
    // The hero manager in the stand-in's place, and its door.
    void install_heroes();
    // The named actions the key bindings fill; the input of a process that draws reads them.
    engine::ActionMap& actions() { return _actions; }

private:
    void install_hooks(const engine::CommandLine& options, const Setup& setup);
    void install_client_road();
    void install_dungeon_return();
    void install_art_prefetch();
    void install_client_shell(engine::NodeTree& tree);
    // The Android pack loader (every role) and what its back button reaches.
    void install_android_packs(engine::NodeTree& tree);
    void install_spell_book();
    void install_character_windows();
    // The town's service windows, opened by their characters through the HUD.
    void install_service_windows();
    void install_travik_menu();
    void install_casting(const Setup& setup);
    // The chat delivery service and the paragon ledger's save tick (the chat panel is the
    // zone HUD's).
    void install_community(const Setup& setup);
    // The moderation door (sanctions, address log, operator files), the chat commands, and
    // the hosting server's timers and file hooks.
    void install_moderation(ChatService& chat);
    // The party and trade singletons under the root, their doors and what they ask of the
    // world; on a client, the dialogs of their requests.
    void install_parties_and_trade(engine::Node& root, const Setup& setup);
    // The bank singleton under the root and the auction house under the network manager,
    // what they ask of the world, the auction notices and the guest conversion's step.
    void install_bank_and_auction(engine::Node& root);
    void install_crash_reporter();
    void install_settings(engine::NodeTree& tree);
    void install_start_screen(engine::NodeTree& tree, const engine::CommandLine& options, const Setup& setup);
    // The objects zone maps place (the offline avatar and its spawner, save points, monster
    // spawners), what the pets need, and on a process that draws the view that follows the
    // avatar played.
    void install_world_objects(const Setup& setup);
    void install_avatar_look_and_input(const Setup& setup);
    // Offline, the worn pet of the avatar played (clients).
    void install_offline_pets();
    // The talking characters that zone maps place (service characters, storyteller).
    void install_npcs();
    void install_dungeon_entry(engine::NodeTree& tree);
    void install_dungeon_runs();
    // The arena under the dungeon manager: its server world, its release step, the HUD line.
    void install_arena();
    // The HUD of every zone scene, its options button and the potion keys.
    void install_hud(const Setup& setup);
    // The name plates' switch on the names key (clients).
    void install_avatar_state();

    Role _role;
    engine::ActionMap _actions;
    Loc* _loc = nullptr;
    SaveManager* _saves = nullptr;
    NetworkManager* _network = nullptr;
    DungeonManager* _dungeons = nullptr;
};

}  // namespace velmora::game
