// The periodic character saves of a full server: 250 played characters on a dedicated
// server (in-memory transport, hand-driven clock), each captured as a full-size record and
// written atomically (flushed to disk, then renamed) into a real user folder by the 0.25 s
// save tick. Prints the longest frame and the mean per-frame cost of saving, against a
// frame with nothing to save; the goal is under 1 ms added to any frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/save/save_manager.hpp"
#include "tests/support/loopback_game.hpp"

using namespace velmora;
using engine::Variant;
namespace fs = std::filesystem;

namespace {

constexpr int PLAYERS = 250;
constexpr int FRAMES = 40 * 12;  // 12 s: three full rounds of the queue

Variant sample_record(int i) {
    Variant r = Variant::object();
    r["character_name"] = "Joueur" + std::to_string(i);
    r["class_id"] = "brask";
    r["level"] = 40 + i % 60;
    r["xp"] = 123456 + i;
    r["current_scene"] = "data://Scenes/zone/Zone_Morbel.tmj";
    Variant bag = Variant::array();
    for (int k = 0; k < 60; ++k)
        bag.push_back(Variant{{"template_path", "data://Items/epee_apprenti.json"},
                              {"uid", k},
                              {"quantity", 1},
                              {"damage_bonus", 12},
                              {"crit_chance_bonus", 3}});
    r["bag"] = bag;
    r["equipped_spells"] = Variant::array({"a", "b", "c", "d", "e"});
    return r;
}

// The mean frame; `longest` over all frames, `steady_longest` once every character was saved
// once (its first save reads the owner from its file).
double run_frames(engine::ManualClock& clock, testing::GamePeer& server, int frames, double& longest,
                  double& steady_longest) {
    double total = 0.0;
    longest = 0.0;
    steady_longest = 0.0;
    for (int f = 0; f < frames; ++f) {
        clock.advance_msec(25);
        auto start = std::chrono::steady_clock::now();
        server.session.poll();
        server.tree.process_frame(0.025);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, ms);
        if (f >= 4 * 40) steady_longest = std::max(steady_longest, ms);
        total += ms;
    }
    return total / frames;
}

void BM_SaveTick(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("velmora_bench_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::set_user_dir(dir);
    engine::set_log_console(false);
    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory(network);
    testing::GamePeer server(clock, factory, {"--test-client", "--port=47799"});
    server.manager->host_dedicated_server();
    auto& chars = server.manager->characters();
    std::vector<Variant> records;
    auto& saves = server.manager->save_manager();
    for (int i = 0; i < PLAYERS; ++i) {
        Variant r = saves.create_character("Joueur" + std::to_string(i), "brask", "female",
                                           game::SaveManager::hosted_save_dir());
        const std::string id = r["id"];
        r["owner"] = "compte" + std::to_string(i);
        saves.save_character_data(id, r, game::SaveManager::hosted_save_dir());
        server.manager->set_peer_character(10'000 + i, id);
        records.push_back(sample_record(i));
    }
    double idle_longest = 0.0, idle_steady = 0.0;
    double idle_mean = run_frames(clock, server, FRAMES, idle_longest, idle_steady);
    chars.hooks().capture_played_character = [&](int peer) -> std::optional<Variant> {
        return records[static_cast<size_t>(peer - 10'000)];
    };
    double longest = 0.0, steady = 0.0, mean = 0.0;
    for (auto _ : state) mean = run_frames(clock, server, FRAMES, longest, steady);
    chars.settle_writes();
    // Every character's file holds its played record, or the figures are those of fewer saves.
    int saved = 0;
    for (const auto& entry : fs::directory_iterator(game::SaveManager::hosted_save_dir()))
        if (auto record = engine::read_json(entry.path(), true); record && record->is_object())
            if (record->value("xp", int64_t{0}) >= 123456) ++saved;
    if (saved != PLAYERS) {
        state.SkipWithError(
            ("personnages sauvegardés : " + std::to_string(saved) + " sur " + std::to_string(PLAYERS)).c_str());
        return;
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["steady_longest_frame_ms"] = steady;
    state.counters["mean_frame_ms"] = mean;
    state.counters["idle_mean_frame_ms"] = idle_mean;
    std::printf(
        "%d personnages joués : image la plus longue %.3f ms (%.3f ms après le premier tour), moyenne "
        "%.3f ms (sans sauvegarde : %.3f / %.3f ms), soit %.3f ms ajoutées en moyenne par image.\n",
        PLAYERS, longest, steady, mean, idle_longest, idle_mean, mean - idle_mean);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_SaveTick)->Iterations(1)->Unit(benchmark::kMillisecond);
VELMORA_BENCH_MAIN()
