// velmora-bot: a headless client made of the game's own client code (no window). It
// connects to a server, passes the version check, signs in and prints each step, one line
// each, so tests and load drivers can wait for exact lines. Exit status: 0 when every
// asked step succeeded, 1 when one was refused, 2 for bad usage, 3 on a time-out.
//
//   velmora-bot --server=ws://127.0.0.1:7777 [--user=NAME --password=SECRET]
//               [--version=TEXT] [--stay=SECONDS] [--timeout=SECONDS]
//   Other ways in (instead of the password login):
//               --signup --user=NAME --password=SECRET --email=ADDRESS (--code=CODE | --code-from=FILE)
//               --reset --email=ADDRESS --password=NEW (--code=CODE | --code-from=FILE)
//               --guest [--guest-id=NAME --token=TOKEN]
//   Then, in this order, when given:
//               --convert --user=NAME --password=SECRET --email=ADDRESS (--code=... | --code-from=...)
//               --list  --create=NAME:CLASS:GENDER  --claim=ID  --delete=ID  --leave
//   --play=SECONDS after --create or --claim: enter the character's zone through the loading
//               screen, wait for the avatar ("apparu : ZONE"), walk a few steps, and leave the
//               character after SECONDS ("personnage quitté"). The zones come from the packaged
//               data, found as the game finds it (VELMORA_DATA_DIR, or data/ beside the bot).
//   While playing, once SECONDS after the avatar appeared (--chat-after=SECONDS, 0 by default),
//   the chat lines given, in this order, 0.6 s apart:
//               --say=TEXT (zone)  --global=TEXT  --whisper=NAME:TEXT  --ignore=NAME
//               --commands=LINE;LINE (BotCommands: chat commands, and the help lines counted)
//   Every chat line the bot receives is printed as "chat CHANNEL SENDER : TEXT".
//   --hunt while playing: once a monster of its zone is in sight ("monstres en vue : N"), walk
//               up to the nearest ("approche : NAME"); once one comes at the avatar
//               ("poursuivi par : NAME") walk back to the arrival point ("revenu au point
//               d'arrivée"); then it leaves.
//   While playing, --watch-state [--until-respawn] and --equip=SLOT:TEMPLATE tell of the
//   avatars' state, deaths and respawns (BotStateWatch); --use-key=NPC enters a dungeon and
//   --chat-when=FILE holds the chat lines (BotDungeonEntry); --dps=SECONDS prints the damage
//   meter (BotDamageMeter); --approach walks up to the nearest monster (BotApproach);
//   --link=TEMPLATE shows a bag item in the chat lines (BotItemLink); --roam=RADIUS keeps walking
//   within RADIUS of the arrival point (BotRoam).
//   --invite=NAME, --accept-invites, --mark=MARK:NAME and --signal=ID form a party group and
//   tell what it receives (BotParty); --trade-with=NAME, --accept-trades, --offer=TEMPLATE:N,
//   --offer-sivres=N, --change-offer and --quit-in-trade trade with another player (BotTrade).
//   --walk-world takes every exit of the world's zone graph, each way once, and comes back the
//   way it came (BotTravel); --tutorial plays the new character's tutorial to its end (BotTutorial).
//   --heroes=ID,ID brings heroes along with --claim and --hero-orders commands them (BotHeroes).
//   --hero-trial=MONSTER,ZONE knocks a hero out, waits for its revive, then changes zone (BotHeroTrial).
//   --bank=STEPS moves items and sivres at the nearest banker (BotBank), then --auction=STEPS
//   sells, searches, buys and withdraws at the nearest auction house (BotAuction).
//   --arena [--arena-start] pays a token at Morbel's arena entrance, starts the waves and tells
//   the arena's line until the run sends it back to town (BotArena); --boss tells of a world
//   boss's fall and the experience it brought (BotBoss).
//   --cast=SLOT[:SPELL] while playing, after its walk: casts the spell of SLOT (0..5) whenever
//               it is ready (SPELL, a path of the class book, is put in the slot first; an
//               empty ordinary slot gets the book's first spell its level allows), at the nearest living
//               monster of its zone within the spell's reach, else 80 px ahead ("sort lancé : SLOT -> CIBLE"); the
//               server's answers are printed: "dégâts infligés : N (SORT)" for what its spells dealt, "charge ultime :
//               P %" when the server charges its ultimate (each accepted cast does).
//   --loot=N while playing: walks up to the monsters of its zone (with --cast to kill them) and
//               picks up the drops it may take, until N items are in its bag (BotLoot).
//   --fight and --watch-kills while playing: walk up to the monsters and fight them with --cast,
//               and tell what kills paid, the summons and the pet (BotFightWatch).
//   --forge-jump while playing, after its walk: jumps its own avatar far off at once as a
//               modified client would, and tells whether the server put it back (BotForge).
//   --services=STEP,... while playing, after --loot when both are given: walks up to each
//               step's town character and asks for its service (BotServices).
//   --code-from names the file where a test's mail script writes "ADDRESS CODE ACCOUNT KIND"
//   lines; the bot waits for the line of its address.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/platform/platform.hpp"
#include "engine/scene/world_node.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_approach.hpp"
#include "tools/velmora-bot/bot_arena.hpp"
#include "tools/velmora-bot/bot_auction.hpp"
#include "tools/velmora-bot/bot_bank.hpp"
#include "tools/velmora-bot/bot_boss.hpp"
#include "tools/velmora-bot/bot_commands.hpp"
#include "tools/velmora-bot/bot_damage_meter.hpp"
#include "tools/velmora-bot/bot_dungeon_entry.hpp"
#include "tools/velmora-bot/bot_fight_watch.hpp"
#include "tools/velmora-bot/bot_forge.hpp"
#include "tools/velmora-bot/bot_hero_trial.hpp"
#include "tools/velmora-bot/bot_heroes.hpp"
#include "tools/velmora-bot/bot_item_link.hpp"
#include "tools/velmora-bot/bot_loot.hpp"
#include "tools/velmora-bot/bot_options.hpp"
#include "tools/velmora-bot/bot_party.hpp"
#include "tools/velmora-bot/bot_roam.hpp"
#include "tools/velmora-bot/bot_say.hpp"
#include "tools/velmora-bot/bot_services.hpp"
#include "tools/velmora-bot/bot_state_watch.hpp"
#include "tools/velmora-bot/bot_targets.hpp"
#include "tools/velmora-bot/bot_trade.hpp"
#include "tools/velmora-bot/bot_travel.hpp"
#include "tools/velmora-bot/bot_tutorial.hpp"

namespace {

std::atomic<bool> g_stop{false};

void say(const std::string& line);

namespace engine = velmora::engine;
namespace game = velmora::game;

// The hunt of --hunt: the avatar walks up to the nearest monster it is shown, and away from
// the first that comes at it, back to where it arrived.
class HuntWatch {
public:
    static constexpr double NEAR_ENOUGH = 110.0;
    // How far a walking monster must come toward the avatar to count as chasing it.
    static constexpr double CHASE_DISTANCE = 25.0;

    void step(game::NetworkManager& network, game::PlayerCharacter& avatar, engine::Vec2 arrival) {
        std::vector<game::Monster*> shown;
        if (network.monsters_root)
            for (int i = 0; i < network.monsters_root->child_count(); ++i) {
                auto* m = dynamic_cast<game::Monster*>(network.monsters_root->child(i));
                if (m && !m->is_dead && m->current_zone == avatar.current_zone) shown.push_back(m);
            }
        switch (_stage) {
            case Stage::looking: {
                if (shown.empty()) return;
                say("monstres en vue : " + std::to_string(shown.size()));
                game::Monster* nearest = shown.front();
                for (game::Monster* m : shown)
                    if (m->position().distance_to(avatar.position()) <
                        nearest->position().distance_to(avatar.position()))
                        nearest = m;
                _prey = engine::NodeRef<game::Monster>(nearest);
                say("approche : " + nearest->name());
                _stage = Stage::approaching;
                return;
            }
            case Stage::approaching: {
                game::Monster* prey = _prey.get();
                if (!prey) {
                    _stage = Stage::looking;
                    return;
                }
                const bool near = prey->position().distance_to(avatar.position()) < NEAR_ENOUGH;
                walk(avatar, prey->position(), !near);
                // Whoever comes at the avatar: the way a monster walked toward it, summed while
                // it walks (its own steps, whatever the avatar does or how often news arrives).
                for (game::Monster* m : shown) {
                    const engine::Vec2 at = m->position();
                    auto last = _last_position.find(m->name());
                    double& closed = _closing[m->name()];
                    if (!m->moving) {
                        closed = 0.0;
                    } else if (last != _last_position.end()) {
                        const engine::Vec2 toward = avatar.position() - last->second;
                        if (toward.length() > 1.0) closed += (at - last->second).dot(toward.normalized());
                    }
                    _last_position[m->name()] = at;
                    if (closed >= CHASE_DISTANCE && at.distance_to(avatar.position()) < 400.0) {
                        say("poursuivi par : " + m->name());
                        avatar.walker().walk_to(arrival);
                        _stage = Stage::fleeing;
                        return;
                    }
                }
                return;
            }
            case Stage::fleeing: {
                if (avatar.walker().moving) return;
                say("revenu au point d'arrivée");
                _stage = Stage::done;
                return;
            }
            case Stage::done: return;
        }
    }

    bool finished() const { return _stage == Stage::done; }

private:
    enum class Stage { looking, approaching, fleeing, done };
    static constexpr double ARRIVED = 12.0;

    // Walks the avatar's own walk (its path around walls) to `point`, or stops it.
    void walk(game::PlayerCharacter& avatar, engine::Vec2 point, bool on) {
        game::AvatarWalker& walker = avatar.walker();
        if (!on) {
            walker.stop();
            return;
        }
        if (walker.moving && walker.target_position.distance_to(point) < ARRIVED) return;
        walker.walk_to(point);
    }

    Stage _stage = Stage::looking;
    engine::NodeRef<game::Monster> _prey;
    std::map<std::string, double> _closing;
    std::map<std::string, engine::Vec2> _last_position;
};
extern "C" void on_stop(int) { g_stop.store(true); }

void say(const std::string& line) { velmora::game::bot_say(line); }

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    engine::CommandLine args(argc, argv);
    if (args.has("--help")) {
        std::fputs(game::BotOptions::help_text().c_str(), stdout);
        return 0;
    }
    auto server = args.last_value("--server");
    if (!server) {
        std::fputs("usage : velmora-bot --server=ws://hôte:port [OPTION]... (voir --help)\n", stderr);
        return 2;
    }
    // The bot's own user folder, so it never touches a player's files.
    if (auto dir = args.last_value("--user-dir"))
        engine::set_user_dir(*dir);
    else
        engine::set_user_dir(std::filesystem::temp_directory_path() / "velmora-bot");
    engine::set_log_console(false);
    std::signal(SIGINT, on_stop);
    std::signal(SIGTERM, on_stop);
    std::signal(SIGPIPE, SIG_IGN);

    const auto user = args.last_value("--user");
    const auto password = args.last_value("--password").value_or("");
    const auto version = args.last_value("--version");
    const double stay = static_cast<double>(args.int_value("--stay").value_or(0));
    const double timeout = static_cast<double>(args.int_value("--timeout").value_or(15));
    const double play = static_cast<double>(args.int_value("--play").value_or(0));

    engine::Platform::shared().set_headless(true);
    engine::CommandLine manager_options(std::vector<std::string>{"--test-client"});
    engine::SystemClock clock;
    engine::NodeTree tree(clock);
    engine::MultiplayerSession session(tree);
    engine::MainLoop loop(tree, clock);
    loop.set_frame_cap(60);
    loop.set_stop_flag(&g_stop);
    // A client that stops reading, as a stuck tab or a forged one does: the socket stays open.
    const auto stop_reading_after = args.int_value("--stop-reading-after");
    bool reading = true;
    loop.set_frame_start([&session, &reading] {
        if (reading) session.poll();
    });
    game::WebSocketFactory transports;
    if (auto source = args.last_value("--source")) transports.set_source_address(*source);
    game::GameAssembly::Setup setup;
    setup.clock = &clock;
    setup.loop = &loop;
    game::GameAssembly game(tree, transports, manager_options, setup);
    game::NetworkManager* network = &game.network();

    int status = 3;
    double waited = 0.0;
    bool done = false;
    auto finish = [&](int code) {
        status = code;
        if (stay <= 0.0) tree.request_quit(code);
        done = true;
    };
    network->connection_succeeded.connect([&] {
        say("connecté");
        if (version)
            session.call_remote_to(1, network, "_do_request_version_check", *version);
        else
            network->request_version_check();
    });
    network->connection_failed.connect([&] {
        say("connexion impossible");
        finish(1);
    });
    // A bot that waits in the line signs in once admitted, as the character screen does.
    std::function<void()> sign_in;
    bool sign_in_when_admitted = false;
    network->queue_updated.connect([&](int position) {
        say(position == 0 ? "admis" : "file d'attente : position " + std::to_string(position));
        if (position == 0 && sign_in_when_admitted) {
            sign_in_when_admitted = false;
            sign_in();
        }
    });
    const auto email = args.last_value("--email");
    const auto given_code = args.last_value("--code");
    const auto code_from = args.last_value("--code-from");
    // The steps after authentication, run one at a time: each waits for its answer.
    std::deque<std::function<void()>> steps;
    std::function<void()> next_step = [&] {
        if (steps.empty()) return finish(0);
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    };
    // Waiting for a code: read at each frame until the address's line shows up.
    std::function<void(const std::string&)> on_code;
    std::string awaited_address;  // as the server normalised it
    auto code_line = [&]() -> std::string {
        if (!code_from || awaited_address.empty()) return {};
        std::ifstream in(*code_from);
        std::string found;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string address, value;
            words >> address >> value;
            if (address == awaited_address) found = value;
        }
        return found;
    };
    auto wait_code = [&](std::function<void(const std::string&)> then) {
        if (given_code) return then(*given_code);
        on_code = std::move(then);
    };
    if (args.has("--convert"))
        steps.push_back(
            [&] { network->request_convert_account_code(user.value_or(""), password, email.value_or("")); });
    if (args.has("--list")) steps.push_back([&] { network->request_hosted_characters(); });
    if (auto create = args.last_value("--create")) {
        steps.push_back([&, create] {
            std::string text = *create, parts[3];
            for (int i = 0; i < 3; ++i) {
                size_t colon = text.find(':');
                parts[i] = i == 2 ? text : text.substr(0, colon);
                text = colon == std::string::npos ? "" : text.substr(colon + 1);
            }
            engine::Variant gray = {{"r", 0.5}, {"g", 0.5}, {"b", 0.5}, {"a", 1.0}};
            network->request_create_hosted_character(parts[0], parts[1], parts[2], {gray, gray, gray, gray});
        });
    }
    // --heroes=ID,ID come along with the claim (BotHeroes).
    game::BotHeroes hero_team(*network, args);
    game::BotHeroTrial hero_trial(*network, args);
    if (auto claim = args.last_value("--claim"))
        steps.push_back([&, claim] { network->request_play_hosted_character(*claim, hero_team.hero_ids()); });
    if (auto del = args.last_value("--delete"))
        steps.push_back([&, del] { network->request_delete_hosted_character(*del); });
    if (args.has("--leave"))
        steps.push_back([&] {
            network->request_leave_character();
            say("personnage quitté");
            next_step();
        });

    network->version_check_passed.connect([&] {
        say("version acceptée");
        if (network->queue_position > 0) {
            sign_in_when_admitted = true;
            return;
        }
        sign_in();
    });
    sign_in = [&] {
        if (args.has("--signup")) {
            network->request_account_code(user.value_or(""), password, email.value_or(""));
        } else if (args.has("--reset")) {
            network->request_password_reset_code(email.value_or(""));
        } else if (args.has("--guest")) {
            network->request_guest_login(args.last_value("--guest-id").value_or(""),
                                         args.last_value("--token").value_or(""));
        } else if (user) {
            network->request_login(*user, password);
        } else {
            finish(0);
        }
    };
    network->account_code_sent.connect([&](std::string address) {
        say("code envoyé : " + address);
        awaited_address = address;
        wait_code([&](const std::string& c) { network->request_confirm_account(c); });
    });
    network->account_creation_failed.connect([&](std::string reason) {
        say("inscription refusée : " + reason);
        finish(1);
    });
    network->password_reset_code_sent.connect([&](std::string address) {
        say("code de réinitialisation envoyé : " + address);
        awaited_address = address;
        wait_code([&](const std::string& c) { network->request_password_reset(c, password); });
    });
    network->password_reset_failed.connect([&](std::string reason) {
        say("réinitialisation refusée : " + reason);
        finish(1);
    });
    network->guest_login_done.connect(
        [&](std::string id, std::string token) { say("invité : " + id + (token.empty() ? "" : " " + token)); });
    network->guest_credentials_invalid.connect([&] { say("invité à oublier"); });
    network->account_converted.connect([&](std::string name) {
        say("compte converti : " + name);
        next_step();
    });
    network->hosted_character_list_received.connect([&](engine::Variant list) {
        say("personnages : " + std::to_string(list.size()));
        for (const auto& r : list)
            say("personnage : " + engine::variant_string(r, "id") + " " + engine::variant_string(r, "character_name"));
        next_step();
    });
    // Chat lines to say while playing, and every line heard.
    std::deque<std::string> chat_lines;
    if (auto text = args.last_value("--say")) chat_lines.push_back(*text);
    if (auto text = args.last_value("--global")) chat_lines.push_back("/g " + *text);
    if (auto whisper = args.last_value("--whisper")) {
        const size_t colon = whisper->find(':');
        if (colon != std::string::npos)
            chat_lines.push_back("/w \"" + whisper->substr(0, colon) + "\" " + whisper->substr(colon + 1));
    }
    if (auto name = args.last_value("--ignore")) chat_lines.push_back("/ignorer \"" + *name + "\"");
    game::BotCommands commands(*network, args);
    chat_lines.insert(chat_lines.end(), commands.lines().begin(), commands.lines().end());
    const double chat_after = static_cast<double>(args.int_value("--chat-after").value_or(0));
    // --cast=SLOT or --cast=SLOT:SPELL_PATH (the spell goes into the slot first).
    std::optional<int> cast_slot;
    std::string cast_spell;
    if (auto cast = args.last_value("--cast")) {
        const size_t colon = cast->find(':');
        const std::string slot_text = cast->substr(0, colon);
        if (colon != std::string::npos) cast_spell = cast->substr(colon + 1);
        if (slot_text.size() == 1 && slot_text[0] >= '0' && slot_text[0] <= '5') cast_slot = slot_text[0] - '0';
    }
    if (args.has("--cast") && !cast_slot) {
        say("--cast attend un emplacement de sort de 0 à 5 (--cast=SLOT ou --cast=SLOT:SORT)");
        return 2;
    }
    network->combat_dealt.connect([&](std::string kind, std::string, int amount, std::string spell) {
        if (kind.starts_with("damage_dealt")) say("dégâts infligés : " + std::to_string(amount) + " (" + spell + ")");
    });
    double last_charge = 0.0;
    bool equip_asked = false;
    double chat_next = 0.0;
    network->chat_message_received.connect([&](std::string channel, std::string sender, std::string text) {
        say("chat " + channel + " " + sender + " : " + text);
    });
    // Playing: from the confirmation until the leave, the frame watch below drives it.
    bool playing = false;
    game::BotStateWatch state_watch(*network, args);
    game::BotDungeonEntry dungeon_entry(*network, args);
    game::BotDamageMeter damage_meter(*network, args);
    game::BotApproach approach(*network, args);
    game::BotItemLink item_link(*network, args);
    game::BotLoot looter(*network, args);
    game::BotFightWatch fight_watch(*network, args);
    game::BotRoam roam(*network, args);
    // After the loot, when both are asked: the services may use what it gathered.
    game::BotServices services(*network, args);
    game::BotParty party(*network, args);
    game::BotTrade trade(*network, args);
    game::BotBank bank(*network, args);
    game::BotAuction auction(*network, args);
    game::BotTravel travel(*network, args);
    game::BotTutorial tutorial(*network, args);
    game::BotArena arena(*network, args);
    game::BotBoss boss_watch(*network, args);
    double played_since = -1.0;
    engine::Vec2 start_point;
    network->hosted_character_confirmed.connect([&](engine::Variant record) {
        say("joue : " + engine::variant_string(record, "id"));
        if (play > 0.0)
            playing = true;
        else
            next_step();
    });
    network->character_selection_rejected.connect([&](std::string reason) {
        say("personnage refusé : " + reason);
        finish(1);
    });
    network->version_check_failed.connect([&](std::string reason) {
        say("version refusée : " + reason);
        finish(1);
    });
    network->login_succeeded.connect([&] {
        say("identifié");
        next_step();
    });
    network->login_failed.connect([&](std::string reason) {
        say("identification refusée : " + reason);
        finish(1);
    });
    network->server_connection_lost.connect([&](std::string reason, bool kicked) {
        say(std::string(kicked ? "expulsé : " : "déconnecté : ") + reason);
        tree.request_quit(done ? status : 1);
    });

    if (int error = network->join_game(*server); error != 0) {
        say("connexion impossible (erreur " + std::to_string(error) + ")");
        return 1;
    }
    const bool hunt = args.has("--hunt");
    HuntWatch hunter;
    game::BotForge forge(args);
    // A timer node would need a tree; a frame counter is enough for a bot.
    struct Watch : engine::Node {
        std::function<void(double)> fn;
        Watch() : Node("Watch") { set_update_enabled(true); }
        void update(double delta) override { fn(delta); }
    };
    auto* watch = tree.root()->add_child(std::make_unique<Watch>());
    watch->fn = [&](double delta) {
        waited += delta;
        if (on_code) {
            std::string found = code_line();
            if (!found.empty()) {
                auto then = std::move(on_code);
                on_code = nullptr;
                then(found);
            }
        }
        if (playing) {
            engine::Node* own = network->local_player.get();
            auto* avatar = dynamic_cast<engine::WorldNode*>(own);
            const auto* standing = game::ZoneEntity::of(own);
            if (played_since >= 0.0 && reading && stop_reading_after &&
                waited - played_since >= static_cast<double>(*stop_reading_after)) {
                reading = false;
                say("lecture arrêtée");
            }
            if (played_since >= 0.0) {
                state_watch.frame();
                commands.frame(waited - played_since);
                dungeon_entry.frame();
                damage_meter.frame(waited - played_since);
                if (!arena.holds_walk() && !boss_watch.holds_walk()) approach.frame();
                if (waited - played_since >= 1.0) roam.frame(start_point);
                hero_team.frame(delta);
                hero_trial.frame(delta);
                fight_watch.frame(delta);
                if (auto* body = dynamic_cast<game::PlayerCharacter*>(own)) looter.frame(*body, delta);
                if (auto* body = dynamic_cast<game::PlayerCharacter*>(own);
                    body && waited - played_since >= 1.0 && (!looter.active() || looter.finished()))
                    services.frame(*body, delta);
                if (auto* body = dynamic_cast<game::PlayerCharacter*>(own)) {
                    party.frame(*body, waited - played_since);
                    trade.frame(*body, waited - played_since);
                }
                if (auto* body = dynamic_cast<game::PlayerCharacter*>(own); body && waited - played_since >= 1.0) {
                    bank.frame(*body, delta);
                    if (!bank.active() || bank.finished()) auction.frame(*body, delta);
                }
                travel.frame(delta);
                tutorial.frame(delta);
                arena.frame();
                boss_watch.frame(delta);
            }
            if (played_since < 0.0) {
                if (avatar && standing && !game::ZoneLoader::running_screen()) {
                    played_since = waited;
                    start_point = avatar->position();
                    say("apparu : " + standing->current_zone);
                }
            } else if (!avatar || waited - played_since >= play || (hunt && hunter.finished()) ||
                       (looter.finished() && !services.active()) || services.finished() || fight_watch.finished() ||
                       state_watch.finished() || (trade.finished() && args.has("--quit-in-trade")) ||
                       (forge.active() && forge.finished()) || (travel.active() && travel.finished()) ||
                       (tutorial.active() && tutorial.finished()) || hero_team.finished() || hero_trial.finished() ||
                       (arena.active() && arena.finished()) || (boss_watch.active() && boss_watch.finished()) ||
                       (bank.active() && bank.finished() && (!auction.active() || auction.finished())) ||
                       (auction.active() && !bank.active() && auction.finished())) {
                playing = false;
                network->request_leave_character();
                say("personnage quitté");
                next_step();
            } else if (!chat_lines.empty() && waited - played_since >= std::max(chat_after, chat_next) &&
                       dungeon_entry.chat_may_start()) {
                // A little apart, as a player types them.
                network->send_chat_message(item_link.expand(chat_lines.front()));
                say("dit : " + chat_lines.front());
                chat_lines.pop_front();
                chat_next = waited - played_since + 0.6;
            } else if (hunt) {
                hunter.step(*network, *dynamic_cast<game::PlayerCharacter*>(avatar), start_point);
            } else if (waited - played_since < 1.0) {
                // A few steps to the right, at a walking pace.
                avatar->set_position(start_point + engine::Vec2{(waited - played_since) * 80.0, 0.0});
            } else if (auto* forger = dynamic_cast<game::PlayerCharacter*>(own); forger && forge.active()) {
                forge.frame(*forger, waited - played_since);
            } else if (auto* body = dynamic_cast<game::PlayerCharacter*>(own); body && cast_slot) {
                const int slot = *cast_slot;
                if (body->ultimate().charge() != last_charge) {
                    last_charge = body->ultimate().charge();
                    say(engine::format_text("charge ultime : %.1f %%", last_charge * 100.0));
                }
                game::PlayerSpellCaster* caster = game::PlayerSpellCaster::of(body);
                const game::SpellRef spell = caster ? caster->spell_at(slot) : nullptr;
                // The spell asked for, else for an empty ordinary slot the book's first one
                // the level allows.
                if (!equip_asked && slot < game::PlayerCharacter::ORDINARY_SPELL_SLOTS &&
                    (!cast_spell.empty() ? !spell || spell->resource_path != cast_spell : !spell))
                    if (const auto book = body->class_spellbook()) {
                        const game::CharacterStats* own_stats = body->stats();
                        for (const game::SpellRef& entry : book->spells)
                            if (entry && !entry->is_ultimate && own_stats &&
                                own_stats->level >= entry->level_required &&
                                (cast_spell.empty() || entry->resource_path == cast_spell)) {
                                body->request_equip_spell(slot, entry->resource_path);
                                say("sort équipé : " + std::to_string(slot) + " " + entry->resource_path);
                                equip_asked = true;
                                break;
                            }
                    }
                if (spell && caster->cooldown_left(slot) <= 0.0 && body->walker().cast_lock_timer <= 0.0) {
                    const double reach = std::max(0.0, spell->range_for(body->stats()));
                    engine::WorldNode* target = game::nearest_monster(*network, standing ? standing->current_zone : "",
                                                                      avatar->position(), reach);
                    const engine::Vec2 point =
                        target ? target->global_position() : avatar->position() + engine::Vec2{80.0, 0.0};
                    if (body->cast_slot_at(slot, point))
                        say("sort lancé : " + std::to_string(slot) + " -> " + (target ? target->name() : "sol"));
                }
            }
        }
        if (!done && waited > timeout) {
            say("délai dépassé");
            tree.request_quit(3);
        } else if (done && stay > 0.0 && waited > stay) {
            tree.request_quit(status);
        }
    };
    int code = loop.run();
    network->leave_game();
    return g_stop.load() ? status : code;
}
