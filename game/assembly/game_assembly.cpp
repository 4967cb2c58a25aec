#include "game/assembly/game_assembly.hpp"

#include <memory>
#include <set>
#include <sstream>

#include "engine/audio/audio_server.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/draw_layer.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/casting_classes.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_service.hpp"
#include "game/community/moderation.hpp"
#include "game/community/party_context_menu.hpp"
#include "game/community/party_door.hpp"
#include "game/community/party_manager.hpp"
#include "game/community/party_roster.hpp"
#include "game/community/social_menu.hpp"
#include "game/data/spell_data.hpp"
#include "game/data/summon_preview.hpp"
#include "game/dungeon/dungeon_art_prefetch.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/dungeon/dungeon_runs_door.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hero/hero_team_door.hpp"
#include "game/hud/character_stats_menu.hpp"
#include "game/hud/colorist_menu.hpp"
#include "game/hud/detached_summon_scene.hpp"
#include "game/hud/dungeon_entry_menu.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/inventory_menu.hpp"
#include "game/hud/jeweler_menu.hpp"
#include "game/hud/ladder_menu.hpp"
#include "game/hud/mystic_menu.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/hud/orsinel.hpp"
#include "game/hud/passeur_donjon.hpp"
#include "game/hud/potion_menu.hpp"
#include "game/hud/sacrifice_menu.hpp"
#include "game/hud/shop_menu.hpp"
#include "game/hud/smelt_menu.hpp"
#include "game/hud/spell_book_menu.hpp"
#include "game/hud/travik_menu.hpp"
#include "game/hud/tutorial_tracker.hpp"
#include "game/menu/character_menu.hpp"
#include "game/menu/options_menu.hpp"
#include "game/menu/settings_menu.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/monster/pet.hpp"
#include "game/net/network_manager.hpp"
#include "game/overhead/unit_overlays.hpp"
#include "game/player/accessory_anchors.hpp"
#include "game/player/avatar_builder.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/character_recolor.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/player_spawner.hpp"
#include "game/player/swf_accessory_visual.hpp"
#include "game/save/commit_journal.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/android_back_button.hpp"
#include "game/shell/android_packs.hpp"
#include "game/shell/crash_reporter.hpp"
#include "game/shell/cursor_manager.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/trade/trade_door.hpp"
#include "game/trade/trade_manager.hpp"
#include "game/trade/trade_menu.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/world/arena_manager.hpp"
#include "game/world/ground_item.hpp"
#include "game/world/server_status.hpp"
#include "game/world/totem.hpp"
#include "game/world/travel_service.hpp"
#include "game/world/world_map_classes.hpp"
#include "game/world/world_services.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Variant;

GameAssembly::Role GameAssembly::role_for(bool headless, const engine::CommandLine& options) {
    return headless && !options.has("--test-client") ? Role::dedicated_server : Role::client;
}

GameAssembly::GameAssembly(engine::NodeTree& tree, TransportFactory& transports, const engine::CommandLine& options,
                           const Setup& setup)
    : _role(setup.role) {
    engine::Node* root = tree.root();
    // Scene files name physics classes too; and every body needs the world above it.
    engine::PhysicsClasses::register_into(engine::ClassRegistry::shared());
    if (!root->find_child("PhysicsWorld")) root->add_child(std::make_unique<engine::PhysicsWorld>());

    // The translation first: every later singleton may already show or send a sentence.
    _loc = root->add_child(std::make_unique<Loc>());
    Loc::Setup text = setup.text;
    text.has_display = setup.has_display && _role != Role::dedicated_server;
    _loc->start(text);

    // The save manager before the network manager, which attaches its roster to it.
    _saves = root->add_child(std::make_unique<SaveManager>());
    _saves->set_clock(setup.clock);
    // A change that spans files and was cut short finishes before any of them is read.
    if (_role == Role::dedicated_server) _saves->journal().replay();

    // Handed its save manager before it enters, where it attaches its roster to it.
    auto network = std::make_unique<NetworkManager>(transports, options, _role == Role::dedicated_server);
    network->set_save_manager(*_saves);
    _network = root->add_child(std::move(network));

    _dungeons = root->add_child(std::make_unique<DungeonManager>());
    // The arena stands under the dungeon manager on every peer, so the paths that name it exist.
    _dungeons->add_child(std::make_unique<ArenaManager>());
    // No instance creation on the server ever waits for a layout to load.
    if (_role == Role::dedicated_server) _dungeons->preload_layouts();

    // Until their subsystems exist a door is the neutral one (moderation, dungeon runs); the
    // tutorial and the heroes install theirs here, parties and trades theirs below.
    SubsystemDoors doors;
    doors.tutorial = install_tutorial(options);
    install_doors(std::move(doors));
    install_heroes();
    install_hooks(options, setup);
    install_casting(setup);
    install_community(setup);
    install_parties_and_trade(*root, setup);
    install_bank_and_auction(*root);
    install_world_objects(setup);
    install_npcs();
    install_dungeon_entry(tree);
    install_arena();
    install_avatar_look_and_input(setup);
    install_hud(setup);
    if (_role != Role::dedicated_server) install_avatar_state();
    if (_role != Role::dedicated_server) install_client_road();
    if (_role != Role::dedicated_server) install_dungeon_return();
    // Only a client that draws loads monster art ahead of need.
    if (_role != Role::dedicated_server && setup.has_display) install_art_prefetch();
    if (_role != Role::dedicated_server) install_spell_book();
    if (_role != Role::dedicated_server) install_character_windows();
    if (_role != Role::dedicated_server) install_service_windows();
    if (_role != Role::dedicated_server) install_travik_menu();
    if (_role != Role::dedicated_server) install_offline_pets();
    if (setup.has_display && _role != Role::dedicated_server) install_client_shell(tree);
    install_android_packs(tree);
    if (_role != Role::dedicated_server) install_start_screen(tree, options, setup);
    if (setup.has_display && _role == Role::client) install_settings(tree);
}

std::shared_ptr<TutorialHooks> GameAssembly::install_tutorial(const engine::CommandLine& options) {
    // The real tutorial server takes its stand-in's place among the manager's children.
    engine::Node* stand_in = _network->find_child(TutorialServer::NODE_NAME);
    const int index = stand_in ? stand_in->index_in_parent() : -1;
    if (stand_in) _network->remove_child(stand_in);
    auto* server = _network->add_child(std::make_unique<TutorialServer>(*_network, options));
    if (index >= 0) _network->move_child(server, index);
    return std::make_shared<TutorialServer::Door>(*server);
}

void GameAssembly::install_doors(SubsystemDoors doors) {
    doors.fill_neutral();
    _dungeons->set_instance_groups(doors.parties);
    _network->install_doors(std::move(doors));
}

void GameAssembly::install_heroes() {
    // The hero manager takes the place of the stand-in node, under the same name, so the
    // remote calls that name "Heroes" reach it on every peer.
    if (engine::Node* stand_in = _network->find_child(HeroManager::NODE_NAME)) _network->remove_child(stand_in);
    HeroManager* heroes = _network->add_child(std::make_unique<HeroManager>());
    SubsystemDoors doors = _network->doors();
    doors.heroes = std::make_shared<HeroTeamDoor>(*heroes);
    install_doors(std::move(doors));
}

void GameAssembly::install_settings(engine::NodeTree& tree) {
    // The settings window stands hidden beside the options, which lead to it.
    auto* options = OptionsMenu::of(tree);
    if (!options) return;
    SettingsMenu* settings = SettingsMenu::install(tree);
    engine::NodeRef<SettingsMenu> kept(settings);
    options->settings_button()->pressed.connect(options, [options, kept] {
        options->close();
        if (SettingsMenu* shown = kept.get()) shown->open();
    });
    // A new key shows at once on the zone's action bar.
    engine::NodeTree* shown_in = &tree;
    settings->keybinds_changed.connect(settings, [shown_in] {
        if (HUD* hud = HUD::of(*shown_in)) hud->refresh_key_labels();
    });
}

void GameAssembly::install_start_screen(engine::NodeTree& tree, const engine::CommandLine& options,
                                        const Setup& setup) {
    CharacterMenu::Setup menu;
    menu.interactive = setup.has_display && _role == Role::client;
    if (menu.interactive) {
        const engine::Platform& platform = engine::Platform::shared();
        menu.server_address = ConnectionRoad::server_address(options, platform.browser_bridge(),
                                                             platform.has_feature(engine::FEATURE_WEB));
    }
    CharacterMenu::install(tree, menu);
    NetworkManager* owner = _network;
    engine::NodeTree* road = &tree;
    // A first zone that cannot be loaded leaves no zone at all: the character screen comes
    // back saying so, and the server is told, or it would keep the character locked.
    // A headless client (the bot) draws no zone and keeps playing its character.
    const bool interactive = menu.interactive;
    ZoneLoader::zone_load_failed().connect(
        owner, [owner, road, interactive](const std::string& message, bool zone_kept) {
            if (zone_kept || ZoneLoader::current_scene(road)) return;
            if (interactive && owner->is_active() && owner->logged_in && !owner->pending_local_identity.is_null())
                owner->request_leave_character();
            CharacterMenu::show(*road, message);
        });
    owner->hooks().character_left = [road] { CharacterMenu::show(*road); };
    // A connection lost in play brings the start screen, which reads the reason; a start
    // screen already shown hears the loss itself.
    if (menu.interactive)
        owner->server_connection_lost.connect(owner, [road](const std::string&, bool) {
            if (!dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(road))) CharacterMenu::show(*road);
        });
    // A client that draws opens on its start screen, never on an empty window.
    if (menu.interactive) {
        OptionsMenu::install(tree);
        install_crash_reporter();
        CharacterMenu::show(tree);
    }
}

void GameAssembly::install_crash_reporter() {
    NetworkManager* owner = _network;
    const engine::Platform& platform = engine::Platform::shared();
    CrashReporter::Session session{std::string(NetworkManager::GAME_VERSION),
                                   platform.has_feature(engine::FEATURE_WEB)       ? "Web"
                                   : platform.has_feature(engine::FEATURE_ANDROID) ? "Android"
                                                                                   : "Linux"};
    auto* reporter = owner->add_child(std::make_unique<CrashReporter>(session));
    engine::NodeRef<CrashReporter> kept(reporter);
    // The previous run's report goes once, after the first successful login of this one.
    owner->login_succeeded.connect(reporter, [owner, kept] {
        if (CrashReporter* r = kept.get())
            if (auto report = r->take_pending_report()) owner->request_submit_crash_report(*report);
    });
}

void GameAssembly::install_client_shell(engine::NodeTree& tree) {
    // The player's keys, settings, questions and pointer belong to a process that draws:
    // each is one per process, and the dedicated server reads none of them.
    KeybindManager::install(tree, _actions, engine::AudioServer::shared());
    DialogueManager::install(tree);
    CursorManager::install(tree);
}

void GameAssembly::install_android_packs(engine::NodeTree& tree) {
    // Every role has the pack loader, before any scene loads; it mounts and hears the back
    // button only on Android. The options window it toggles, and the settings window it
    // closes, stand in the menu layer at the tree root.
    AndroidPacks::install(tree, engine::Platform::shared());
    AndroidBackButton::hooks().options_menu = [](engine::NodeTree& shown) -> engine::Node* {
        return OptionsMenu::of(shown);
    };
    AndroidBackButton::hooks().menu_layer = [](engine::NodeTree& shown) {
        return shown.root()->find_child(OptionsMenu::LAYER_NAME);
    };
}

void GameAssembly::install_spell_book() {
    // The spell book's summon lines build the summon apart from the world to estimate it.
    SummonPreview::set_builder(&DetachedSummonScene::build);
    // The HUD's book button opens the zone's spell book, made the first time it is asked for.
    HUD::install_window(HUD::SPELLBOOK_MENU, [](HUD& hud, const HUD::WindowRequest& request) {
        auto* book = dynamic_cast<SpellBookMenu*>(hud.find_child(SpellBookMenu::NODE_NAME));
        if (!book) book = hud.add_child(std::make_unique<SpellBookMenu>());
        if (request.toggle)
            book->toggle(request.avatar.get());
        else
            book->open(request.avatar.get());
    });
}

void GameAssembly::install_travik_menu() {
    // A teleport totem opens the Travik window of its zone's HUD, made when first asked for.
    HUD::install_window(TravikMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        PlayerCharacter* avatar = request.avatar.get();
        if (!avatar) return;
        auto* menu = dynamic_cast<TravikMenu*>(hud.find_child(TravikMenu::NODE_NAME));
        if (!menu) menu = hud.add_child(std::make_unique<TravikMenu>());
        menu->open(avatar);
    });
    Totem::teleport_opener() = [](PlayerCharacter& avatar) {
        if (engine::NodeTree* tree = avatar.tree())
            if (HUD* hud = HUD::of(*tree)) hud->open_window(TravikMenu::NODE_NAME, HUD::WindowRequest(&avatar));
    };
}

void GameAssembly::install_character_windows() {
    // The HUD's inventory button opens the zone's inventory window, made when first asked for.
    HUD::install_window(HUD::INVENTORY_MENU, [](HUD& hud, const HUD::WindowRequest& request) {
        PlayerCharacter* avatar = request.avatar.get();
        if (!avatar) return;
        auto* menu = dynamic_cast<InventoryMenu*>(hud.find_child(InventoryMenu::NODE_NAME));
        if (!menu) menu = hud.add_child(std::make_unique<InventoryMenu>());
        if (request.toggle)
            menu->toggle(&avatar->inventory());
        else
            menu->open(&avatar->inventory());
    });
    // The character button opens the sheet of the bound avatar.
    HUD::install_window(HUD::STATS_MENU, [](HUD& hud, const HUD::WindowRequest& request) {
        PlayerCharacter* avatar = request.avatar.get();
        if (!avatar) return;
        auto* sheet = dynamic_cast<CharacterStatsMenu*>(hud.find_child(CharacterStatsMenu::NODE_NAME));
        if (!sheet) sheet = hud.add_child(std::make_unique<CharacterStatsMenu>());
        if (request.toggle)
            sheet->toggle(avatar);
        else
            sheet->open(avatar);
    });
}

namespace {

// The zone's service window of that class, made the first time it is asked for.
template <class Menu>
Menu& service_window(HUD& hud) {
    auto* menu = dynamic_cast<Menu*>(hud.find_child(Menu::NODE_NAME));
    return menu ? *menu : *hud.add_child(std::make_unique<Menu>());
}

}  // namespace

void GameAssembly::install_service_windows() {
    HUD::install_window(ShopMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (!request.avatar.get()) return;
        service_window<ShopMenu>(hud).open(request.avatar.get(), engine::variant_string(request.args, "vendor_name"),
                                           request.args.value("stock", engine::Variant::array()), request.source.get());
    });
    HUD::install_window(PotionMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (!request.avatar.get()) return;
        service_window<PotionMenu>(hud).open(
            request.avatar.get(), request.args.value("recipes", engine::Variant::array()), request.source.get());
    });
    HUD::install_window(SmeltMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (request.avatar.get()) service_window<SmeltMenu>(hud).open(request.avatar.get());
    });
    HUD::install_window(JewelerMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (request.avatar.get()) service_window<JewelerMenu>(hud).open(request.avatar.get());
    });
    HUD::install_window(MysticMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (request.avatar.get()) service_window<MysticMenu>(hud).open(request.avatar.get());
    });
    HUD::install_window(SacrificeMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (request.avatar.get()) service_window<SacrificeMenu>(hud).open(request.avatar.get());
    });
    HUD::install_window(ColoristMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        if (request.avatar.get()) service_window<ColoristMenu>(hud).open(request.avatar.get());
    });
    // The ranking board's window: the server's experience ladder.
    HUD::install_window(LadderMenu::NODE_NAME,
                        [](HUD& hud, const HUD::WindowRequest&) { service_window<LadderMenu>(hud).open(); });
}

void GameAssembly::install_casting(const Setup& setup) {
    engine::Node* root = _network->tree()->root();
    // The casters' view of the world (roles, per-zone targets, zone limits, viewers).
    if (!root->find_child(CastWorld::NODE_NAME)) root->add_child(std::make_unique<CastWorld>());
    // Effect scenes name the projectile and effect classes.
    CastingClasses::register_into(engine::ClassRegistry::shared());
    if (!setup.has_display || _role == Role::dedicated_server) return;
    // Cast and impact sounds on the effects bus of a process that plays sound.
    SpellData::set_sound_player([](const std::string& sound, engine::Vec2, double volume_db) {
        engine::AudioServer& audio = engine::AudioServer::shared();
        if (!audio.is_active()) return;
        audio.play(audio.clip(sound), engine::AudioServer::db_to_linear(volume_db) * audio.bus_gain("SFX"), false);
    });
}
void GameAssembly::install_npcs() { NpcClasses::register_into(engine::ClassRegistry::shared()); }

void GameAssembly::install_dungeon_entry(engine::NodeTree& tree) {
    NetworkManager* network = _network;
    DungeonManager* dungeons = _dungeons;
    EntitySpawning::Hooks& spawning = network->spawning().hooks();
    // An instance zone takes only the members its entry rules let in.
    spawning.instance_admits = [dungeons](int peer, const std::string& zone) {
        return dungeons->instances().is_member(zone, peer);
    };
    spawning.request_enter_instance = [dungeons](const std::string& zone) { dungeons->request_enter_instance(zone); };
    spawning.request_leave_instance = [dungeons](const std::string& zone) { dungeons->request_leave_instance(zone); };
    engine::NodeTree* shown = &tree;
    dungeons->change_scene = [shown](const std::string& scene) { ZoneLoader::change_scene(shown, scene); };

    DungeonManager::ServerHooks& server = dungeons->server_hooks();
    auto ready_avatar = [network](int peer) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(network->player_of(peer));
        return avatar && avatar->server_state_ready && !avatar->is_queued_for_deletion() ? avatar : nullptr;
    };
    server.take_keys = [network, ready_avatar](int peer, const std::string& npc_name) -> std::string {
        PlayerCharacter* avatar = ready_avatar(peer);
        return avatar ? Orsinel::server_take_keys(*network, *avatar, npc_name) : std::string();
    };
    server.save_character = [network](int peer) { network->characters().save_replica(peer); };
    server.send_out = [ready_avatar](int peer, const std::string& zone) {
        PlayerCharacter* avatar = ready_avatar(peer);
        if (avatar) avatar->server_send_to_zone(zone);
        return avatar != nullptr;
    };
    network->add_release_step(NetworkManager::ReleaseStep::dungeon_disconnect,
                              [dungeons](int peer) { dungeons->handle_peer_disconnected(peer); });
    install_dungeon_runs();
}

void GameAssembly::install_dungeon_runs() {
    NetworkManager* network = _network;
    DungeonManager* dungeons = _dungeons;
    SubsystemDoors doors = network->doors();
    doors.dungeon_runs = std::make_shared<DungeonRunsDoor>(*dungeons);
    install_doors(std::move(doors));
    dungeons->set_fixed_update_enabled(true);

    DungeonManager::ServerHooks& server = dungeons->server_hooks();
    auto avatar_of = [network](int peer) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(network->player_of(peer));
        return avatar && !avatar->is_queued_for_deletion() ? avatar : nullptr;
    };
    server.zone_of = [avatar_of](int peer) -> std::optional<std::string> {
        PlayerCharacter* avatar = avatar_of(peer);
        if (!avatar) return std::nullopt;
        return avatar->current_zone;
    };
    server.gate_dungeon = [network, avatar_of](int peer, const std::string& npc_name) -> std::string {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar && avatar->server_state_ready ? Orsinel::server_gate_dungeon(*network, *avatar, npc_name)
                                                    : std::string();
    };
    server.pass = [network, avatar_of](int peer,
                                       const std::string& npc_name) -> std::optional<std::vector<std::string>> {
        PlayerCharacter* avatar = avatar_of(peer);
        if (!avatar || !avatar->server_state_ready) return std::nullopt;
        auto* guardian =
            dynamic_cast<PasseurDonjon*>(network->server_find_npc(avatar, PasseurDonjon::CLASS_NAME, npc_name));
        if (!guardian || !guardian->pass_player(*avatar)) return std::nullopt;
        return guardian->shortcut_boss_scenes;
    };
    server.spawn_monster = [network](Variant payload) -> engine::Node* {
        if (!network->monster_spawner) return nullptr;
        payload["monster_id"] = network->next_monster_id();
        return network->monster_spawner->spawn(payload);
    };
    server.watch_damage = [](engine::Node& monster, std::function<void(double)> hit) {
        if (CharacterStats* stats = CharacterStats::of(&monster)) stats->took_damage.connect(stats, std::move(hit));
    };
    server.is_dead = [](engine::Node& unit) {
        const CharacterStats* stats = CharacterStats::of(&unit);
        return stats && stats->is_dead;
    };
    server.free_zone = [network](const std::string& zone) {
        for (engine::Node* root : {network->monsters_root, network->items_root}) {
            if (!root) continue;
            for (int i = 0; i < root->child_count(); ++i)
                if (engine::Node* child = root->child(i))
                    if (const ZoneEntity* entity = ZoneEntity::of(child); entity && entity->current_zone == zone)
                        child->delete_later();
        }
    };
    auto heroes = [network]() { return dynamic_cast<HeroManager*>(network->find_child(HeroManager::NODE_NAME)); };
    auto entry_of = [](const PlayerCharacter& character) {
        return Variant{{"name", character.character_name},
                       {"class", character.class_id},
                       {"level", character.stats() ? character.stats()->level : 1}};
    };
    server.participants_of = [avatar_of, heroes, entry_of](int peer) {
        DungeonInstances::Participants out;
        PlayerCharacter* avatar = avatar_of(peer);
        out.emplace_back(std::to_string(peer),
                         avatar ? entry_of(*avatar) : Variant{{"name", "?"}, {"class", ""}, {"level", 1}});
        if (HeroManager* manager = heroes())
            for (PlayerCharacter* hero : manager->team_nodes(peer)) {
                const Variant slot = hero->get_meta("hero_slot", 0);
                const int64_t number = slot.is_number_integer() ? slot.get<int64_t>() : 0;
                out.emplace_back("h:" + std::to_string(peer) + ":" + std::to_string(number), entry_of(*hero));
            }
        return out;
    };
    server.hero_count = [heroes](int peer) {
        HeroManager* manager = heroes();
        return manager ? manager->hero_count(peer) : 0;
    };
    server.tell = [network, avatar_of](int peer, const std::string& text) {
        if (avatar_of(peer)) network->deliver_chat(peer, "system", "", text);
    };
    server.tell_all = [network](const std::string& text) {
        if (!network->players_root) return;
        for (int i = 0; i < network->players_root->child_count(); ++i) {
            engine::Node* child = network->players_root->child(i);
            auto* avatar = dynamic_cast<PlayerCharacter*>(child);
            const int peer = ServiceHost::peer_of(child);
            if (avatar && !avatar->is_queued_for_deletion() && peer > engine::Transport::SERVER_PEER &&
                !PlayerCharacter::hero_owner_of(avatar))
                network->deliver_chat(peer, "system", "", text);
        }
    };
    server.group_members = [network, dungeons](int group) {
        std::vector<int> out;
        if (engine::MultiplayerSession* s = network->session(); s && s->has_transport())
            for (int peer : s->peers())
                if (dungeons->instance_groups().instance_group(peer) == group) out.push_back(peer);
        return out;
    };
    if (auto* parties = dynamic_cast<PartyManager*>(network->tree()->root()->find_child(PartyManager::NODE_NAME)))
        parties->server_hooks().forget_instance = [dungeons](const std::string& key) {
            dungeons->forget_difficulty_choices(key);
        };
    server.leads_group = [network](int peer) {
        auto* parties = dynamic_cast<PartyManager*>(network->tree()->root()->find_child(PartyManager::NODE_NAME));
        return !parties || parties->is_peer_leader(peer);
    };
    // An accepted zone report outside an instance ends its membership there.
    network->spawning().leader_zone_changed.connect(dungeons, [dungeons](engine::Node& avatar) {
        auto* player = dynamic_cast<PlayerCharacter*>(&avatar);
        const int peer = ServiceHost::peer_of(&avatar);
        if (player && peer > engine::Transport::SERVER_PEER && !PlayerCharacter::hero_owner_of(player))
            dungeons->server_zone_accepted(peer, player->current_zone);
    });
    engine::NodeTree* tree = network->tree();
    dungeons->own_zone = [network, tree]() -> std::string {
        (void)tree;
        auto* avatar = dynamic_cast<PlayerCharacter*>(network->local_player.get());
        return avatar ? avatar->current_zone : std::string();
    };
}

void GameAssembly::install_world_objects(const Setup& setup) {
    const bool draws = setup.has_display && _role != Role::dedicated_server;
    // Every zone map names these classes; the first map loads after this.
    WorldMapClasses::register_into(engine::ClassRegistry::shared());

    // What a pet asks of the drops it picks up for its owner.
    Pet::LootHooks& loot = Pet::loot_hooks();
    loot.collectable_by = [](engine::Node& item, engine::Node& owner) {
        auto* drop = dynamic_cast<GroundItem*>(&item);
        return drop && drop->is_collectable() && drop->can_be_collected_by(&owner);
    };
    loot.fits_bag = [](engine::Node& item, engine::Node& owner) {
        auto* drop = dynamic_cast<GroundItem*>(&item);
        return drop && drop->fits_bag_of(&owner);
    };
    loot.warn_bag_full = [](engine::Node& item, engine::Node& owner) {
        if (auto* drop = dynamic_cast<GroundItem*>(&item)) drop->warn_bag_full_once(&owner);
    };
    loot.collect = [](engine::Node& item, engine::Node& owner) {
        if (auto* drop = dynamic_cast<GroundItem*>(&item)) drop->collect(&owner);
    };

    Pet::follow_worn_pets(*_network);

    // The travel requests and reward totems: decided by the service of each process.
    auto* travel = _network->add_child(std::make_unique<TravelService>(*_network));
    TravelService::install_hooks();
    _network->peer_forgotten.connect(travel, [travel](int peer) { travel->forget(peer); });
    if (!draws) return;
    NetworkManager* network = _network;
    // The view follows the avatar played here: the own avatar once the build has named it,
    // the zone's static avatar offline once its zone is in.
    network->spawning().unit_spawned.connect(network, [network](engine::Node& unit) {
        engine::NodeRef<PlayerCharacter> kept(dynamic_cast<PlayerCharacter*>(&unit));
        if (!kept.valid()) return;
        network->tree()->call_deferred([network, kept] {
            PlayerCharacter* a = kept.get();
            if (a && network->local_player.get() == a) PlayerSpawner::give_view_camera(*a);
        });
    });
    ZoneLoader::zone_entered().connect(network, [network](engine::NodeTree* tree, const std::string&) {
        if (network->is_active() || !tree) return;
        for (engine::Node* node : tree->nodes_in_group("player"))
            if (auto* avatar = dynamic_cast<PlayerCharacter*>(node); avatar && !avatar->is_queued_for_deletion()) {
                PlayerSpawner::give_view_camera(*avatar);
                return;
            }
    });
}
void GameAssembly::install_offline_pets() { Pet::follow_offline_pets(*_network); }

void GameAssembly::install_avatar_look_and_input(const Setup& setup) {
    auto& cache = engine::ResourceCache::shared();
    AccessoryAnchors::register_loader(cache);
    SwfAccessoryVisual::register_loader(cache);
    // Heroes' cast locks last as long as their animations: the server knows every class's
    // frames (data only, never the pictures).
    if (_role == Role::dedicated_server) {
        PlayerCharacter::preload_class_frames(cache);
        return;
    }
    if (!setup.has_display) return;
    CharacterRecolor::define_effect(engine::PictureEffects::shared());
    AvatarInput::pointer().actions = &_actions;
    engine::NodeTree* tree = _network->tree();
    NetworkManager* network = _network;
    PlayerCharacter::input_hooks().toggle_loot = [tree, network] {
        const bool shown = GroundItem::toggle_visibility(tree);
        network->show_system_message(
            Loc::fill(Loc::t("Affichage du loot au sol : %s."), {Loc::t(shown ? "activé" : "désactivé")}));
    };
}

void GameAssembly::install_hud(const Setup& setup) {
    // Every zone scene carries its HUD, on every peer (the server's stays idle).
    const bool draws = setup.has_display && _role != Role::dedicated_server;
    ZoneLoader::hooks().zone_built = [draws](engine::Node& zone) {
        if (!zone.find_child(HUD::NODE_NAME)) zone.add_child(std::make_unique<HUD>(draws));
    };
    HUD::hooks().toggle_options = [](engine::NodeTree& tree) {
        if (auto* options = OptionsMenu::of(tree)) options->toggle();
    };
    if (_role == Role::dedicated_server) return;
    // The potion keys drink from the slots of the avatar the HUD shows.
    engine::NodeTree* tree = _network->tree();
    PlayerCharacter::input_hooks().use_potion = [tree](int slot) {
        HUD* hud = HUD::of(*tree);
        if (PlayerCharacter* own = hud ? hud->player() : nullptr) own->inventory().use_potion(slot);
    };
}

void GameAssembly::install_avatar_state() {
    engine::NodeTree* tree = _network->tree();
    PlayerCharacter::input_hooks().toggle_names = [tree] { PlayerCharacter::toggle_names_visible(*tree); };
    // The local player's tutorial overlay, while its tutorial is not done.
    PlayerCharacter::tutorial_tracker_hook() = [](PlayerCharacter& avatar) { TutorialTracker::ensure_for(avatar); };
}

void GameAssembly::install_client_road() {
    NetworkManager* owner = _network;
    engine::NodeTree* tree = owner->tree();
    // A confirmed character: its class art loads while the loading screen brings its zone;
    // the zone's entry then sends the spawn request (the zone services hear it arrive).
    owner->hosted_character_confirmed.connect(owner, [owner, tree](const Variant& data) {
        owner->spawning().prewarm_own_class(data);
        std::string zone = engine::variant_string(data, "current_scene");
        if (zone.empty()) zone = std::string(SaveManager::WORLD_SCENE);
        ZoneLoader::change_scene(tree, zone);
    });
}

void GameAssembly::install_dungeon_return() {
    DungeonManager* dungeons = _dungeons;
    engine::NodeTree* tree = _network->tree();
    // The zone entry after an exit places the avatar where the gatekeeper said.
    _network->spawning().hooks().consume_return_position = [dungeons] { return dungeons->consume_return_position(); };
    dungeons->shown_scene = [tree]() -> const engine::Node* { return ZoneLoader::current_scene(tree); };
    dungeons->change_zone = [tree](const std::string& zone_path) { ZoneLoader::change_scene(tree, zone_path); };
    // A gatekeeper's entrance opens the zone's entry window, made when first asked for.
    HUD::install_window(DungeonEntryMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
        auto* gatekeeper = dynamic_cast<Orsinel*>(request.source.get());
        if (!gatekeeper || !request.avatar.get()) return;
        service_window<DungeonEntryMenu>(hud).open(gatekeeper, request.avatar.get());
    });
}

void GameAssembly::install_art_prefetch() {
    DungeonManager* dungeons = _dungeons;
    // Held by the hooks that use it, which live as long as the managers they belong to.
    auto prefetch = std::make_shared<DungeonArtPrefetch>(engine::ResourceCache::shared());
    std::function<void(const std::string&)> show = dungeons->change_scene;
    dungeons->change_scene = [prefetch, show](const std::string& scene) {
        prefetch->enter_dungeon(scene);
        if (show) show(scene);
    };
    EntitySpawning::Hooks& spawning = _network->spawning().hooks();
    spawning.prepare_zone = [prefetch, dungeons](const std::string& zone) { prefetch->prepare_zone(*dungeons, zone); };
    // Only a monster's spawn waits for the art asked ahead: an avatar's or a pet's never does.
    auto build = spawning.build_monster;
    spawning.build_monster = [prefetch, build](const Variant& data) -> std::unique_ptr<engine::Node> {
        prefetch->settle();
        return build ? build(data) : nullptr;
    };
    // The arena tells each wave's monsters ahead of it: their art loads while the pause runs.
    if (auto* arena = dynamic_cast<ArenaManager*>(dungeons->find_child(ArenaManager::NODE_NAME)))
        arena->wave_planned.connect(arena, [prefetch](std::vector<std::string> scenes) {
            prefetch->start_scenes(DungeonManager::zone_path(ArenaManager::ARENA_SCENE), scenes);
        });
}

void GameAssembly::install_hooks(const engine::CommandLine& options, const Setup& setup) {
    NetworkManager& network = *_network;
    WorldServices::install(network);
    AvatarBuilder::install(network);
    MonsterBuilder::install(network);

    // The hooks live in the manager's own services, so the manager outlives every call.
    NetworkManager* owner = &network;
    network.characters().hooks().capture_played_character = [owner](int peer) -> std::optional<Variant> {
        auto* avatar = dynamic_cast<PlayerCharacter*>(owner->player_of(peer));
        // A half-built avatar never overwrites its save.
        if (!avatar || !avatar->server_state_ready) return std::nullopt;
        return owner->save_manager().capture_player_state(avatar->record(), owner->peer_character_id(peer));
    };

    DungeonManager* dungeons = _dungeons;
    network.spawning().hooks().instance_key_for_self = [dungeons] { return dungeons->instance_key_for_self(); };
    dungeons->own_peer_id = [owner] { return owner->own_peer_id(); };

    if (engine::MainLoop* loop = setup.loop) {
        network.set_frame_cap_hook([loop](int fps) { loop->set_frame_cap(fps); });
        network.hooks().frame_counters = [loop] { return ServerStatus::frame_counters(*loop); };
        if (_role == Role::dedicated_server)
            loop->frame_stats().warn_slow_frames(ServerStatus::SLOW_FRAME_MS,
                                                 ServerStatus::SLOW_FRAME_WARNING_INTERVAL_MS);
    }
    if (auto proxies = options.last_value("--trusted-proxy")) {
        std::set<std::string> addresses;
        std::stringstream list(*proxies);
        for (std::string address; std::getline(list, address, ',');)
            if (!address.empty()) addresses.insert(address);
        network.set_trusted_proxies(std::move(addresses));
    }

    // Only a process that draws dresses its units with numbers and bars.
    if (setup.has_display && _role != Role::dedicated_server) UnitOverlays::install(*network.tree());
}

void GameAssembly::install_moderation(ChatService& chat) {
    NetworkManager& network = *_network;
    auto moderation = std::make_shared<Moderation>(network, chat);
    chat.set_moderation(moderation);
    SubsystemDoors doors = network.doors();
    doors.moderation = moderation;
    install_doors(std::move(doors));
    // The door lives as long as the manager that holds it, and with it these hooks, which
    // only a process that hosts the server runs.
    Moderation* gate = moderation.get();
    NetworkManager::Hooks& hooks = network.hooks();
    hooks.read_maintenance_marker = [gate] {
        gate->ip_log().load_ip_log();
        gate->broadcasts().start();
    };
    hooks.check_announce_file = [gate] { gate->broadcasts().check_announce_file(); };
    hooks.check_maintenance_file = [gate] { gate->broadcasts().check_maintenance_file(); };
    hooks.broadcast_server_tip = [gate] { gate->broadcasts().broadcast_server_tip(); };
    hooks.broadcast_community_invite = [gate] { gate->broadcasts().broadcast_discord(); };
    hooks.broadcast_group_help = [gate] { gate->broadcasts().broadcast_group_help(); };
    hooks.broadcast_rule = [gate] { gate->broadcasts().broadcast_rule(); };
    hooks.save_before_exit = [gate] { gate->ip_log().save_if_dirty(); };
    network.save_tick.connect(&network, [gate] { gate->ip_log().save_if_dirty(); });
}

void GameAssembly::install_community(const Setup&) {
    NetworkManager& network = *_network;
    auto* chat = network.add_child(std::make_unique<ChatService>(network));
    chat->install();
    install_moderation(*chat);
    // The paragon state: written within its interval by the save tick, at once when a
    // character is released.
    NetworkManager* owner = &network;
    network.add_release_step(NetworkManager::ReleaseStep::flush_paragon,
                             [owner](int) { owner->paragon().flush_paragon(true); });
    network.save_tick.connect(owner, [owner] { owner->paragon().flush_paragon(false); });
}

}  // namespace velmora::game

namespace velmora::game {

void GameAssembly::install_parties_and_trade(engine::Node& root, const Setup& setup) {
    NetworkManager* network = _network;
    auto* parties = root.add_child(std::make_unique<PartyManager>());
    auto* trades = root.add_child(std::make_unique<TradeManager>());
    SubsystemDoors doors = network->doors();
    auto party_door = std::make_shared<PartyDoor>(*parties);
    doors.parties = party_door;
    doors.trades = std::make_shared<TradeDoor>(*trades);
    install_doors(std::move(doors));

    auto avatar_of = [network](int peer) { return dynamic_cast<PlayerCharacter*>(network->player_of(peer)); };
    auto has_avatar = [avatar_of](int peer) { return avatar_of(peer) != nullptr; };
    auto name_of = [avatar_of](int peer) {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar ? avatar->character_name : std::string();
    };
    auto zone_of = [avatar_of](int peer) {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar ? avatar->current_zone : std::string();
    };
    auto is_ignoring = [network](int target, int sender) {
        auto* chat = dynamic_cast<ChatService*>(network->find_child("ChatService"));
        return chat && chat->is_ignoring(target, sender);
    };

    PartyManager::ServerHooks& party = parties->server_hooks();
    party.has_avatar = has_avatar;
    party.name_of = name_of;
    party.is_ignoring = is_ignoring;
    party.zone_of = zone_of;
    // A leader counts with its heroes against the group's size.
    party.hero_count = [heroes = engine::NodeRef<HeroManager>(
                            dynamic_cast<HeroManager*>(network->find_child(HeroManager::NODE_NAME)))](int peer) {
        HeroManager* manager = heroes.get();
        return manager ? manager->hero_count(peer) : 0;
    };
    party.position_of = [avatar_of](int peer) -> std::optional<engine::Vec2> {
        PlayerCharacter* avatar = avatar_of(peer);
        if (!avatar) return std::nullopt;
        return avatar->global_position();
    };
    party.look_of = [avatar_of](int peer) {
        PlayerCharacter* avatar = avatar_of(peer);
        if (!avatar) return Variant::object();
        Variant colors = Variant::array();
        for (const engine::Color& c : avatar->colors) colors.push_back(SaveManager::color_to_dict(c));
        Variant items = Variant::object();
        for (const char* slot : {"hat", "cape", "shield"}) {
            const ItemData* item = avatar->inventory().visible_item(slot);
            items[slot] = item ? item->template_path : std::string();
        }
        return Variant{
            {"class_id", avatar->class_id}, {"gender", avatar->gender}, {"colors", colors}, {"items", items}};
    };

    TradeManager::ServerHooks& trade = trades->server_hooks();
    trade.has_avatar = has_avatar;
    trade.name_of = name_of;
    trade.is_ignoring = is_ignoring;
    trade.zone_of = zone_of;
    trade.bag_of = [avatar_of](int peer) -> PlayerInventory* {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar && avatar->server_state_ready ? &avatar->inventory() : nullptr;
    };
    trade.is_dead = [avatar_of](int peer) {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar && avatar->stats() && avatar->stats()->is_dead;
    };
    trade.character_file = [network](int peer) { return network->characters().replica_file(peer); };
    CommitJournal& journal = _saves->journal();
    journal.hooks().settle = [network] { network->characters().settle_writes(); };
    trades->set_journal(&journal);

    // A client answers the requests through the dialogue box, and forgets its group with
    // its connection.
    if (_role == Role::dedicated_server) return;
    (void)setup;
    parties->invite_received.connect(parties, [parties](int inviter, const std::string& name) {
        DialogueManager* dialog = DialogueManager::current();
        if (!dialog) return;
        dialog->ask(Loc::t(PartyManager::INVITE_TITLE), Loc::fill(Loc::t(PartyManager::INVITE_TEXT), {name}),
                    {Loc::t("Accepter"), Loc::t("Refuser")},
                    [ref = engine::NodeRef<PartyManager>(parties), inviter](int choice) {
                        if (PartyManager* p = ref.get()) p->answer_invite(inviter, choice == 0);
                    });
    });
    trades->trade_requested.connect(trades, [trades](int requester, const std::string& name) {
        DialogueManager* dialog = DialogueManager::current();
        if (!dialog) return;
        dialog->ask(Loc::t(TradeManager::REQUEST_TITLE), Loc::fill(Loc::t(TradeManager::REQUEST_TEXT), {name}),
                    {Loc::t("Accepter"), Loc::t("Refuser")},
                    [ref = engine::NodeRef<TradeManager>(trades), requester](int choice) {
                        if (TradeManager* t = ref.get()) t->answer_request(requester, choice == 0);
                    });
    });
    trades->request_refused.connect(trades, [network](const std::string& text) { network->show_system_message(text); });
    parties->notice.connect(parties, [network](const std::string& text) { network->show_system_message(text); });
    // A click on a name plate opens the zone HUD's party menu, and its trade button the
    // request; a trade the server starts opens the zone HUD's trade window.
    party_door->open_menu = [](engine::Node& avatar, int peer, const std::string& name) {
        HUD* hud = avatar.tree() ? HUD::of(*avatar.tree()) : nullptr;
        if (!hud) return;
        auto* menu = dynamic_cast<PartyContextMenu*>(hud->find_child(PartyContextMenu::NODE_NAME));
        if (!menu) menu = hud->add_child(std::make_unique<PartyContextMenu>());
        menu->open(peer, name);
    };
    PartyContextMenu::hooks().propose_trade = [](engine::Node& from, int peer) {
        if (TradeManager* t = TradeManager::of(&from)) t->request_trade(peer);
    };
    trades->trade_started.connect(trades, [network](int id, int partner, const std::string& name) {
        HUD* hud = network->tree() ? HUD::of(*network->tree()) : nullptr;
        auto* player = dynamic_cast<PlayerCharacter*>(network->local_player.get());
        if (!hud || !player || hud->find_child(TradeMenu::NODE_NAME)) return;
        auto* menu = hud->add_child(std::make_unique<TradeMenu>());
        menu->setup(player);
        menu->show_trade(id, partner, name);
    });
    // The HUD's social button opens the zone's social window, made when first asked for.
    HUD::install_window(HUD::SOCIAL_MENU, [](HUD& hud, const HUD::WindowRequest& request) {
        auto* menu = dynamic_cast<SocialMenu*>(hud.find_child(SocialMenu::NODE_NAME));
        if (!menu) menu = hud.add_child(std::make_unique<SocialMenu>());
        if (request.toggle && menu->is_open())
            menu->close();
        else
            menu->open();
    });
    // The zone HUD's member cards, made the first time the group view reaches that HUD.
    auto ensure_roster = [parties] {
        HUD* hud = parties->tree() ? HUD::of(*parties->tree()) : nullptr;
        if (!hud || hud->find_child(PartyRoster::NODE_NAME) || parties->my_group_id < 0) return;
        hud->add_child(std::make_unique<PartyRoster>())->bind(*parties);
    };
    parties->party_changed.connect(parties, ensure_roster);
    parties->member_stats_changed.connect(parties, [ensure_roster](int) { ensure_roster(); });
    network->server_connection_lost.connect(parties, [parties, trades](const std::string&, bool) {
        parties->reset_local_state();
        trades->my_trade_id = -1;
    });
}

}  // namespace velmora::game
