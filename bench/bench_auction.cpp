// The auction house of a busy server: 20,000 listings on sale, and one seller who lists an
// item and withdraws it again, over and over, each change written through the commit
// journal with the seller's character into a real user folder. Prints the longest and the
// mean time of one sale and one withdrawal (the frame that serves the request), and of a
// browse and a summary over all listings; the goal is a server frame under 25 ms. Every
// request must be served (a sale or withdrawal refused, a browse or summary unanswered
// stops the run with its reason), so the times are those of the work, not of refusals.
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
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/commit_journal.hpp"
#include "game/save/save_manager.hpp"
#include "game/trade/auction_house.hpp"

using namespace velmora;
using engine::Variant;
namespace fs = std::filesystem;

namespace {

constexpr int LISTINGS = 20000;
constexpr int ROUNDS = 60;
constexpr int SELLER = 2;

struct Timing {
    double longest = 0.0;
    double total = 0.0;
    int count = 0;
    void add(double ms) {
        longest = std::max(longest, ms);
        total += ms;
        ++count;
    }
};

template <class F>
double time_ms(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_AuctionSellAndWithdraw(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("velmora_bench_hdv_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "hosted_saves");
    engine::set_user_dir(dir);
    engine::set_data_root(VELMORA_DATA_DIR);
    engine::set_log_console(false);

    // The file as a busy server leaves it: many sellers, equipment, potions and resources.
    const char* paths[] = {"Items/anneau_rubis", "Items/chapeau_apprenti", "Items/Potions/potion_vie_mineure",
                           "Items/poudres/poudre_mineure"};
    Variant listings = Variant::array();
    for (int i = 0; i < LISTINGS; ++i) {
        auto model = game::ItemData::load_template(paths[i % 4]);
        Variant item = game::SaveManager::serialize_item(model->create_instance());
        item.erase("uid");
        listings.push_back(Variant{{"id", i + 1},
                                   {"seller", "vendeur_" + std::to_string(i % 997)},
                                   {"seller_name", "Vendeur"},
                                   {"item", item},
                                   {"price", 10 + i % 5000},
                                   {"created", 1'700'000'000 + i}});
    }
    engine::write_text_atomic(
        dir / "hdv.json",
        engine::dump_json(Variant{{"next_id", LISTINGS + 1}, {"listings", listings}, {"notices", Variant::object()}}, 1,
                          '\t'));

    game::CommitJournal journal(dir);
    game::AuctionHouse house(game::AuctionFile(dir / "hdv.json"));
    game::PlayerInventory bag;
    bag.sivres = 1'000'000'000;
    int64_t now = 0;
    auto& h = house.server_hooks();
    h.bag_of = [&](int) { return &bag; };
    h.account_of = [](int) { return std::string("banc"); };
    h.name_of = [](int) { return std::string("Banc"); };
    h.near_trader = [](int) { return true; };
    h.character_file = [&](int) {
        Variant items = Variant::array();
        for (const auto& item : bag.items) items.push_back(game::SaveManager::serialize_item(item));
        return std::optional<game::CommitJournal::FileChange>(game::CommitJournal::FileChange{
            dir / "hosted_saves" / "banc.json", engine::dump_json(Variant{{"items", items}, {"sivres", bag.sivres}})});
    };
    // The answers of the last request: its result line, or its listing and summary replies.
    int answers = 0;
    bool refused = false;
    std::string refusal;
    h.outbox = [&](int, const std::string& method, const Variant& args) {
        ++answers;
        if (method == "_receive_result" && args.is_array() && args.size() == 2 && !args[0].get<bool>()) {
            refused = true;
            refusal = args[1].get<std::string>();
        }
    };
    // Runs one request; false (the run stopped with the reason) when it was refused or unanswered.
    auto served = [&](const char* what, Timing& timing, auto&& request) {
        answers = 0;
        refused = false;
        timing.add(time_ms(request));
        if (answers > 0 && !refused) return true;
        state.SkipWithError((std::string(what) + (refused ? " refusée : " + refusal : " sans réponse")).c_str());
        return false;
    };
    h.now_ms = [&] { return now; };
    h.unix_now = [] { return int64_t{1'700'100'000}; };
    house.set_journal(&journal);
    // As the server does at its start: read, and split into its parts.
    const double load_ms = time_ms([&] { house.load(); });

    Timing sell, cancel, browse, summary;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            bag.add_item(game::ItemData::load_template(paths[round % 2])->create_instance());
            const int64_t uid = bag.items.back().uid;
            now += 1000;
            if (!served("mise en vente", sell, [&] { house.try_sell(SELLER, uid, 1, 500); })) break;
            const int64_t id = (*house.file().state())["listings"].back()["id"].get<int64_t>();
            now += 1000;
            if (!served("retrait", cancel, [&] { house.try_cancel(SELLER, id); })) break;
            now += 1000;
            if (!served("parcours", browse, [&] { house.try_browse(SELLER, Variant::object()); })) break;
            if (!served("résumé", summary, [&] { house.try_summary(SELLER, Variant{{"text", "rubis"}}); })) break;
        }
    }
    if (state.error_occurred()) {
        fs::remove_all(dir);
        return;
    }
    state.counters["sale_max_ms"] = sell.longest;
    state.counters["withdrawal_max_ms"] = cancel.longest;
    std::printf("\nHDV à %d offres : lecture et découpage du fichier au démarrage %.1f ms\n", LISTINGS, load_ms);
    std::printf("  mise en vente : %.2f ms en moyenne, %.2f ms au plus (%d)\n", sell.total / sell.count, sell.longest,
                sell.count);
    std::printf("  retrait       : %.2f ms en moyenne, %.2f ms au plus (%d)\n", cancel.total / cancel.count,
                cancel.longest, cancel.count);
    std::printf("  parcours      : %.2f ms en moyenne, %.2f ms au plus\n", browse.total / browse.count, browse.longest);
    std::printf("  résumé        : %.2f ms en moyenne, %.2f ms au plus\n", summary.total / summary.count,
                summary.longest);
    std::printf("  objectif : image du serveur sous 25 ms -> %s\n",
                std::max({sell.longest, cancel.longest, browse.longest, summary.longest}) < 25.0 ? "tenu" : "NON TENU");
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_AuctionSellAndWithdraw)->Iterations(1)->Unit(benchmark::kMillisecond);
VELMORA_BENCH_MAIN();
