// A full world in motion: one dedicated server hosting the packaged zones and 50, 100, 250
// or 500 clients, all in this process and thread, on a hand-driven 40 fps clock. Every
// client takes the real road into the world (its zone entry asks, the server spawns the
// avatar from its hosted save), 25 avatars in each zone path (the world's shared zones, then
// dungeon instances hosted in their dungeon's one scene), and then each bot walks a circle:
// its own avatar moves every frame and sends its transform report as the end of a movement
// step does (every 50 ms while moving). The server judges each report (speed budget, walls,
// outline), applies it and relays it to the avatar's viewers in its zone, as the game does.
//
// The login road is skipped: the server is told each peer's claimed character directly,
// as the spawning tests do, so the admission cap (50 playing connections) does not apply
// and every peer plays at once.
//
// Two runs: over the in-memory transport, then over WebSocket on the loopback interface
// (where the server's frame also pays its socket writes; up to 250 clients), each client
// leaving from a loopback address of its own so that the listener's shares per address
// see one player per client. Figures, over 20 s of play once
// the staged reveals are over:
//  - the server's frame (session poll plus tree frame), wall time, mean / 99th / longest;
//  - in the in-memory run, bytes per second the server sent to each peer (mean and largest
//    over peers), read from the transport's unsent-bytes counter just before the peer reads
//    (its queue is empty after each read), and the same upwards; WebSocket and TCP/IP
//    framing are not counted. Every bot moves all the time: the worst case of a zone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/game_data.hpp"
#include "bench/support/loopback_sources.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/world_node.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/avatar_batch.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_map_classes.hpp"
#include "game/zone/zone_nav.hpp"
#include "tests/support/loopback_game.hpp"

using namespace velmora;
using engine::Variant;
using engine::Vec2;
namespace fs = std::filesystem;

namespace {

constexpr int PER_ZONE = 25;
constexpr int FRAME_MS = 25;  // the server's 40 frames per second
constexpr int REPORT_MS = 50;
constexpr int MEASURED_FRAMES = 40 * 20;
constexpr int SETTLE_FRAMES_MAX = 40 * 30;
constexpr double WALK_RADIUS = 160.0;
constexpr double WALK_SPEED = 140.0;  // px/s
constexpr int PORT = 47817;

struct Peer {
    Peer(engine::Clock& clock, game::TransportFactory& factory, std::vector<std::string> args)
        : options(std::move(args)), tree(clock), session(tree) {
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
        manager = &game->network();
    }
    void frame() {
        session.poll();
        tree.process_frame(FRAME_MS / 1000.0);
    }
    engine::CommandLine options;
    engine::NodeTree tree;
    engine::MultiplayerSession session;
    std::unique_ptr<game::GameAssembly> game;
    game::NetworkManager* manager = nullptr;
};

struct Bot {
    std::unique_ptr<Peer> peer;
    int id = 0;
    std::string zone;
    Vec2 centre;
    double radius = WALK_RADIUS;
    double phase = 0;
    long bytes_down = 0;
    long bytes_up = 0;
    // Where this client last saw each other avatar: a relay moves it.
    std::unordered_map<std::string, Vec2> seen;
    long received = 0;
};

// The largest circle of at most WALK_RADIUS around the spawn point that an honest walker
// can follow in the zone (inside its outline, no wall across a step), so that the server
// accepts every report and the figures are those of a zone where everyone walks.
double walk_radius(engine::NodeTree& tree, const std::string& zone, Vec2 centre) {
    const game::ZoneNav* nav = game::ZoneNav::for_zone(&tree, zone);
    for (double r = WALK_RADIUS; r >= 20.0; r -= 20.0) {
        bool clear = true;
        Vec2 last = centre + Vec2{r, 0};
        for (int i = 1; i <= 64 && clear; ++i) {
            const double a = 6.283185307 * i / 64;
            const Vec2 p = centre + Vec2{std::cos(a), std::sin(a)} * r;
            clear = game::MapLimit::clamp_position(&tree, p, zone).distance_to(p) < 1.0 &&
                    (!nav || nav->line_clear(last, p));
            last = p;
        }
        if (clear) return r;
    }
    return 20.0;
}

// Counts the relays a client took in since the last call (an avatar that moved).
void count_relays(Bot& b) {
    for (int i = 0; i < b.peer->manager->players_root->child_count(); ++i) {
        auto* other = dynamic_cast<game::PlayerCharacter*>(b.peer->manager->players_root->child(i));
        if (!other || other == b.peer->manager->local_player.get()) continue;
        auto [it, fresh] = b.seen.try_emplace(other->name(), other->position());
        if (!fresh && it->second != other->position()) ++b.received;
        it->second = other->position();
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// range(0): 0 over the in-memory transport (traffic measured), 1 over WebSocket on the
// loopback interface (the server's frame then includes its socket writes; traffic is not
// read there, since that transport counts only what the kernel has not taken yet).
// range(1): the number of clients, PER_ZONE in each zone path.
void BM_ZoneFanout(benchmark::State& state) {
    const bool web_socket = state.range(0) == 1;
    const int bot_count = static_cast<int>(state.range(1));
    const int zone_count = bot_count / PER_ZONE;
    const fs::path user = bench::prepare_game_data("fanout");
    engine::set_log_console(false);

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory loopback(network);
    bench::LoopbackSources sockets;
    game::TransportFactory& factory = web_socket ? static_cast<game::TransportFactory&>(sockets) : loopback;
    const int port = web_socket ? 20000 + static_cast<int>((::getpid() * 7 + bot_count) % 40000) : PORT;
    Peer server(clock, factory, {"--test-client", "--port=" + std::to_string(port)});
    game::NetworkManager& nm = *server.manager;
    if (nm.host_dedicated_server() != 0) {
        state.SkipWithError("le serveur n'écoute pas");
        return;
    }
    // The zone paths: every shared zone of the world, then dungeon instances, one party's
    // each (the dungeon rules are not in this benchmark: the server's seam admits each bot
    // to its party's instance, and each client names its party's key).
    std::vector<std::string> zones;
    std::vector<std::string> dungeons;
    for (const std::string& listed : nm.zones().zone_listing()) {
        const std::string zone = game::DungeonManager::zone_path(listed);
        if (listed == game::ZoneHost::ZONE_PRELOAD_EXCLUDED || !nm.zones().hosted_zone_root(zone) ||
            game::DungeonManager::is_arena_zone(zone))
            continue;
        if (game::DungeonManager::is_dungeon_zone(zone))
            dungeons.push_back(zone);
        else
            zones.push_back(zone);
    }
    for (int party = 1; static_cast<int>(zones.size()) < zone_count && !dungeons.empty(); ++party)
        for (const std::string& dungeon : dungeons)
            if (static_cast<int>(zones.size()) < zone_count)
                zones.push_back(game::DungeonManager::composite_zone(dungeon, "g" + std::to_string(party)));
    zones.resize(std::min<size_t>(zones.size(), static_cast<size_t>(zone_count)));
    if (static_cast<int>(zones.size()) < zone_count) {
        state.SkipWithError("pas assez de zones hébergées");
        return;
    }
    std::unordered_map<int, std::string> zone_of_peer;
    nm.spawning().hooks().instance_admits = [&zone_of_peer](int peer, const std::string& zone) {
        auto it = zone_of_peer.find(peer);
        return it != zone_of_peer.end() && it->second == zone;
    };

    auto step_all = [&](std::vector<Bot>& bots) {
        clock.advance_msec(FRAME_MS);
        server.frame();
        for (Bot& b : bots) b.peer->frame();
    };

    // Past its playing slots the server's admission puts connections in its queue (which
    // cuts one silent for 5 s, the whole rest of the measure) and past the queue refuses
    // them: the larger runs connect while it is not consulted (nothing else of the road it
    // would decide is in this benchmark).
    const bool past_admission = bot_count > game::AdmissionControl::MAX_PLAYERS;
    if (past_admission) nm.is_dedicated_server = false;
    std::vector<Bot> bots(static_cast<size_t>(bot_count));
    for (Bot& b : bots) b.peer = std::make_unique<Peer>(clock, factory, std::vector<std::string>{"--test-client"});
    // Everyone at once: each WebSocket client has an address of its own, and the listener's
    // pool of unfinished handshakes holds them all. A client whose connection failed never
    // comes, so the wait ends with the first failure.
    int failed = 0;
    for (Bot& b : bots) {
        b.peer->manager->connection_failed.connect(b.peer->manager, [&failed] { ++failed; });
        b.peer->manager->join_game("ws://127.0.0.1:" + std::to_string(port));
    }
    for (int f = 0; f < 4000 && failed == 0; ++f) {
        step_all(bots);
        if (static_cast<int>(server.session.peers().size()) == bot_count &&
            std::all_of(bots.begin(), bots.end(), [](const Bot& b) { return b.peer->session.own_peer_id() > 1; }))
            break;
    }
    nm.is_dedicated_server = true;
    const auto greeted =
        std::count_if(bots.begin(), bots.end(), [](const Bot& b) { return b.peer->session.own_peer_id() > 1; });
    if (static_cast<int>(server.session.peers().size()) != bot_count || greeted != bot_count) {
        std::printf("%zu pairs sur le serveur, %ld clients accueillis, %d connexions échouées sur %d\n",
                    server.session.peers().size(), static_cast<long>(greeted), failed, bot_count);
        state.SkipWithError("les clients ne se sont pas tous connectés");
        return;
    }

    // Each bot's character, claimed on the server; the client then announces its zone.
    game::SaveManager& saves = nm.save_manager();
    for (int i = 0; i < bot_count; ++i) {
        Bot& b = bots[i];
        b.id = b.peer->session.own_peer_id();
        b.zone = zones[static_cast<size_t>(i % zone_count)];
        zone_of_peer[b.id] = b.zone;
        const std::string base = game::DungeonManager::strip_instance_key(b.zone);
        const std::string key = game::DungeonManager::instance_key_from_zone(b.zone);
        b.peer->manager->spawning().hooks().instance_key_for_self = [key] { return key; };
        b.phase = 6.283185307 * i / bot_count;
        Variant record =
            saves.create_character("Bot" + std::to_string(i), "brask", "male", game::SaveManager::hosted_save_dir());
        const std::string id = record["id"].get<std::string>();
        record["current_scene"] = base;
        saves.save_character_data(id, record, game::SaveManager::hosted_save_dir());
        nm.set_peer_character(b.id, id);
        nm.spawning().prewarm_character(b.id, record);
        b.centre = nm.spawning().server_zone_spawn(b.zone, {});
        b.radius = walk_radius(server.tree, b.zone, b.centre);
        b.peer->manager->pending_local_identity = record;
        b.peer->manager->spawning().on_zone_entered(b.centre, base);
    }
    // Until every client holds the 25 avatars of its zone and no reveal is pending.
    int settle = 0;
    for (; settle < SETTLE_FRAMES_MAX; ++settle) {
        step_all(bots);
        bool done = true;
        for (const Bot& b : bots)
            done = done && b.peer->manager->players_root->child_count() >= PER_ZONE &&
                   nm.visibility().reveal_pending(b.id) == 0;
        if (done) break;
    }
    int spawned = 0;
    for (const Bot& b : bots) spawned += nm.player_of(b.id) != nullptr;
    if (settle == SETTLE_FRAMES_MAX) {
        std::printf("%d avatars sur le serveur ; certains clients n'ont pas reçu leur zone\n", spawned);
        std::map<std::string, int> by_zone;
        for (const Bot& b : bots) by_zone[b.zone] += nm.player_of(b.id) != nullptr;
        for (const auto& [zone, n] : by_zone) std::printf("  %s : %d/%d\n", zone.c_str(), n, PER_ZONE);
        state.SkipWithError("les avatars ne sont pas tous arrivés");
        return;
    }

    for (auto _ : state) {
        std::vector<double> frame_ms;
        frame_ms.reserve(MEASURED_FRAMES);
        for (Bot& b : bots) {
            b.bytes_down = b.bytes_up = 0;
            count_relays(b);
            b.received = 0;
        }
        int64_t t_ms = 0;
        for (int f = 0; f < MEASURED_FRAMES; ++f) {
            clock.advance_msec(FRAME_MS);
            t_ms += FRAME_MS;
            // What each client sent in its last frame waits for this server poll.
            for (Bot& b : bots) b.bytes_up += static_cast<long>(b.peer->session.bytes_waiting(1));
            const auto start = std::chrono::steady_clock::now();
            server.frame();
            frame_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            for (Bot& b : bots) {
                b.bytes_down += static_cast<long>(server.session.bytes_waiting(b.id));
                b.peer->frame();
                count_relays(b);
                auto* own = dynamic_cast<game::PlayerCharacter*>(b.peer->manager->local_player.get());
                if (!own) continue;
                // The walk of this frame, then the report that closes the movement step.
                const double t = static_cast<double>(t_ms) / 1000.0;
                const double w = WALK_SPEED / b.radius;
                const double a = b.phase + w * t;
                const Vec2 velocity = Vec2{-std::sin(a), std::cos(a)} * WALK_SPEED;
                own->moving = true;
                own->set_position(b.centre + Vec2{std::cos(a), std::sin(a)} * b.radius);
                game::CasterBody::of(own)->set_last_direction_index(
                    game::CasterBody::of(own)->get_direction_index(velocity));
                own->transform_sync().send();
            }
        }
        const double seconds = MEASURED_FRAMES * FRAME_MS / 1000.0;
        double mean = 0, longest = 0;
        for (double ms : frame_ms) {
            mean += ms;
            longest = std::max(longest, ms);
        }
        mean /= static_cast<double>(frame_ms.size());
        double down_mean = 0, down_max = 0, up_mean = 0, up_max = 0;
        for (const Bot& b : bots) {
            const double down = static_cast<double>(b.bytes_down) / seconds;
            const double up = static_cast<double>(b.bytes_up) / seconds;
            down_mean += down / bot_count;
            up_mean += up / bot_count;
            down_max = std::max(down_max, down);
            up_max = std::max(up_max, up);
        }
        long received = 0;
        for (const Bot& b : bots) received += b.received;
        long refused = 0;
        for (const Bot& b : bots)
            if (auto* held = dynamic_cast<game::PlayerCharacter*>(nm.player_of(b.id)))
                refused += held->movement_validation().violation_since() >= 0;
        const double p99 = percentile(frame_ms, 0.99);
        const double kbit = 8.0 / 1000.0;

        state.counters["ms_frame_moy"] = mean;
        state.counters["ms_frame_max"] = longest;
        state.counters["ms_frame_p99"] = p99;
        std::printf(
            "[%s] %d avatars dans %d zones (%d par zone), %d s de jeu à 40 images/s ; arrivée de tous en %d images\n",
            web_socket ? "WebSocket" : "en mémoire", spawned, zone_count, PER_ZONE, static_cast<int>(seconds),
            settle + 1);
        std::printf(
            "relais reçus par les clients : %ld (%.1f par pair et par seconde, au plus %d voisins x 20) ; "
            "avatars dont le dernier rapport est refusé : %ld\n",
            received, received / seconds / bot_count, PER_ZONE - 1, refused);
        std::printf(
            "image serveur : moyenne %.3f ms, 99e centile %.3f ms, la plus longue %.3f ms "
            "(objectif : tenir 40 images/s, 25 ms par image)\n",
            mean, p99, longest);
        if (web_socket) continue;
        state.counters["o_s_pair_moy"] = down_mean;
        state.counters["o_s_pair_max"] = down_max;
        state.counters["o_s_montant_max"] = up_max;
        std::printf(
            "envoyé par le serveur à chaque pair : moyenne %.0f o/s (%.1f kbit/s), le plus %.0f o/s (%.1f kbit/s) "
            "(objectif : moins de 256 kbit/s par pair)\n",
            down_mean, down_mean * kbit, down_max, down_max * kbit);
        // A relay as it travels: in the viewer's batch of the frame, or as a call of its own
        // (an avatar without a batch id), whose first one to a peer names its route.
        game::AvatarBatch batch;
        for (int i = 0; i < bot_count / zone_count - 1; ++i)
            batch.relays.push_back({static_cast<uint32_t>(i + 1), {1234.5 + 37.0 * i, 678.25 + 21.0 * i}, i % 8, true});
        std::vector<uint8_t> batch_bytes;
        batch.encode(batch_bytes);
        const double in_batch = static_cast<double>(batch_bytes.size()) / static_cast<double>(batch.relays.size());
        const Variant args = Variant::array(
            {Variant::array({static_cast<double>(1234.5678f), static_cast<double>(678.1234f)}), 3, true});
        const std::string avatar_path = "NetworkManager/Players/Player_" + std::to_string(bots.front().id);
        const size_t naming = engine::FrameCodec::encode_defining(avatar_path, "_network_sync", args, 17).size();
        const size_t routed = engine::FrameCodec::encode_routed(17, args).size();
        const size_t whole = engine::FrameCodec::encode(avatar_path, "_network_sync", args).size();
        std::printf(
            "un relais : %.1f o dans le lot du pair (seul : %zu o, le premier à un pair : %zu o ; entier, il ferait "
            "%zu o) ; pour l'objectif avec %d voisins en mouvement, au plus %.0f o par relais\n",
            in_batch, routed, naming, whole, bot_count / zone_count - 1,
            256000.0 / 8.0 / (bot_count / zone_count - 1) / (1000.0 / REPORT_MS));
        std::printf(
            "envoyé par chaque pair au serveur : moyenne %.0f o/s (%.1f kbit/s), le plus %.0f o/s (%.1f kbit/s)\n",
            up_mean, up_mean * kbit, up_max, up_max * kbit);
    }
    bots.clear();
    std::error_code ec;
    fs::remove_all(user, ec);
}
BENCHMARK(BM_ZoneFanout)
    ->ArgNames({"websocket", "pairs"})
    // The WebSocket run stops at 250 clients, the crowd its goal is set for.
    ->Args({0, 50})
    ->Args({1, 50})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 250})
    ->Args({1, 250})
    ->Args({0, 500})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
