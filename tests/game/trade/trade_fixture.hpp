/*
 * Drives a trade manager by direct calls for two peers, with no frames or network in between. The
 * manager reaches its surroundings through hooks that read the fixture's members, so a test
 * changes a bag, a zone or a flag and the next call sees it. The helpers act as either peer; the
 * outcome is then read from the collected messages, the bags in memory or the files on disk. Time
 * stands still until a helper or a test moves it.
 */
#pragma once
// Two traders without a window or a socket: their bags as inventories of their own, the
// world's answers as flags the test sets, the server's messages collected in an outbox and
// each character's file written through a real commit journal in a folder of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/commit_journal.hpp"
#include "game/save/save_manager.hpp"
#include "game/trade/trade_manager.hpp"
#include "support/temp_dir.hpp"

namespace velmora::test {

inline constexpr const char* HAT = "Items/chapeau_apprenti";
inline constexpr const char* RING = "Items/anneau_rubis";
inline constexpr const char* POTION = "Items/Potions/potion_vie_mineure";
inline constexpr const char* POWDER = "Items/poudres/poudre_mineure";

// A path without a template fails the test but still yields a default item, so the caller runs on.
inline game::ItemData trade_item(const char* path, int64_t quantity = 1) {
    auto t = game::ItemData::load_template(path);
    EXPECT_TRUE(t) << path;
    game::ItemData item = t ? t->create_instance() : game::ItemData();
    item.quantity = quantity;
    return item;
}

struct Sent {
    int peer;
    std::string method;
    engine::Variant args;
};

class TradeFixture {
public:
    static constexpr int A = 2;  // the requester
    static constexpr int B = 3;  // the target

    TradeFixture() : journal(dir.path) {
        bags[A] = std::make_unique<game::PlayerInventory>();
        bags[B] = std::make_unique<game::PlayerInventory>();
        zones[A] = zones[B] = "Scenes/zone/olvaris";
        auto& h = trades.server_hooks();
        // A peer taken out of present gets no bag here, while its entry in bags stays and still
        // counts in the totals.
        h.bag_of = [this](int peer) -> game::PlayerInventory* {
            return present.count(peer) && bags.count(peer) ? bags[peer].get() : nullptr;
        };
        h.has_avatar = [this](int peer) { return present.count(peer) > 0; };
        h.name_of = [](int peer) { return peer == A ? std::string("Alia") : std::string("Brun"); };
        h.is_ignoring = [this](int target, int sender) { return ignoring.count({target, sender}) > 0; };
        h.zone_of = [this](int peer) { return zones[peer]; };
        h.is_dead = [this](int peer) { return dead.count(peer) > 0; };
        // Built from the bag at the moment of the call, so the content handed over is what memory
        // holds then. The peer needs an entry in bags.
        h.character_file = [this](int peer) -> std::optional<game::CommitJournal::FileChange> {
            return game::CommitJournal::FileChange{file_of(peer), engine::dump_json(record_of(*bags[peer]), 1, '\t')};
        };
        h.outbox = [this](int peer, const std::string& method, const engine::Variant& args) {
            sent.push_back({peer, method, args});
        };
        h.now_ms = [this] { return now; };
        trades.set_journal(&journal);
        // What is on disk at the start is what the bags hold.
        for (int peer : {A, B}) write_file(peer);
    }

    std::filesystem::path file_of(int peer) const {
        return dir.path / "hosted_saves" / ("trader_" + std::to_string(peer) + ".json");
    }
    static engine::Variant record_of(const game::PlayerInventory& bag) {
        engine::Variant items = engine::Variant::array();
        for (const auto& item : bag.items) items.push_back(game::SaveManager::serialize_item(item));
        return engine::Variant{{"items", items}, {"sivres", bag.sivres}};
    }
    void write_file(int peer) {
        std::filesystem::create_directories(file_of(peer).parent_path());
        ASSERT_TRUE(engine::write_text_atomic(file_of(peer), engine::dump_json(record_of(*bags[peer]))));
    }
    // Items (by quantity) and sivres of both characters as their files hold them.
    std::pair<int64_t, int64_t> disk_totals() const {
        // An unreadable file gives {-1, -1}, which can't be mistaken for empty bags; an entry
        // without a quantity counts as one item.
        int64_t items = 0, sivres = 0;
        for (int peer : {A, B}) {
            auto record = engine::read_json(file_of(peer), true);
            if (!record) return {-1, -1};
            for (const auto& item : (*record)["items"]) items += item.value("quantity", int64_t{1});
            sivres += (*record)["sivres"].get<int64_t>();
        }
        return {items, sivres};
    }
    std::pair<int64_t, int64_t> memory_totals() {
        // Summed over both peers, so goods that change hands leave the result alone: 3 potions and
        // 100 sivres with A, 1 and 50 with B give {4, 150} before and after.
        int64_t items = 0, sivres = 0;
        for (int peer : {A, B}) {
            for (const auto& item : bags[peer]->items) items += item.quantity;
            sivres += bags[peer]->sivres;
        }
        return {items, sivres};
    }
    // The bags as their files hold them (after a crash and the journal's replay).
    void reload_bags() {
        for (int peer : {A, B}) {
            auto record = engine::read_json(file_of(peer), true);
            ASSERT_TRUE(record);
            // Emptied first, so that nothing from before the reload stays next to what the file
            // holds.
            bags[peer]->items.clear();
            for (const auto& entry : (*record)["items"])
                if (auto item = game::SaveManager::deserialize_item(entry)) bags[peer]->items.push_back(*item);
            bags[peer]->sivres = (*record)["sivres"].get<int64_t>();
            // As the server does once a save is in: no uid of the dead process is met twice.
            bags[peer]->stamp_fresh_uids();
        }
    }

    int64_t give(int peer, const char* path, int64_t quantity = 1) {
        game::PlayerInventory& bag = *bags[peer];
        EXPECT_TRUE(bag.add_item(trade_item(path, quantity)));
        // The uid is that of the bag's last item, so it names the new one only if the add put it
        // at the end; 0 means the lookup failed.
        return bag.find_by_uid(bag.items.back().uid) ? bag.items.back().uid : 0;
    }
    // A requests, B accepts: the trade's id.
    int open() {
        // In both calls the peer that acts is the second argument and the other one the first.
        trades.try_trade_request(B, A);
        trades.try_resolve_trade_response(A, B, true);
        now += game::TradeManager::REQUEST_INTERVAL_MS;
        return last_trade_id();
    }
    // Searched from the newest message back; -1 if no trade has started. After a refused request
    // it still gives an earlier trade's id.
    int last_trade_id() const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == "_on_trade_started") return it->args[0].get<int>();
        return -1;
    }
    static engine::Variant entries(std::initializer_list<std::pair<int64_t, int64_t>> list) {
        engine::Variant out = engine::Variant::array();
        for (auto [uid, quantity] : list) out.push_back(engine::Variant{{"uid", uid}, {"quantity", quantity}});
        return out;
    }
    void offer(int trade, int peer, std::initializer_list<std::pair<int64_t, int64_t>> items, int64_t sivres = 0) {
        // The clock moves before the call, so offers and ready calls made in a row are at least
        // 200 ms apart.
        now += 200;
        trades.try_update_offer(trade, peer, entries(items), sivres);
    }
    void ready(int trade, int peer, bool flag = true) {
        now += 200;
        trades.try_set_ready(trade, peer, flag);
    }
    std::vector<Sent> to(int peer, std::string_view method) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.peer == peer && s.method == method) out.push_back(s);
        return out;
    }
    // The last end reason told to `peer`; empty when none.
    std::string ended_reason(int peer) const {
        auto ends = to(peer, "_on_trade_ended");
        return ends.empty() ? std::string() : ends.back().args[1].get<std::string>();
    }
    // Looks through everything in sent, so one completed trade keeps it true for that peer during
    // later trades too.
    bool completed(int peer) const { return !to(peer, "_on_trade_completed").empty(); }

    // Must stay before journal, which is built from its path: members are constructed in the order
    // of declaration and destroyed in reverse.
    TempDir dir;
    game::CommitJournal journal;
    game::TradeManager trades;
    std::map<int, std::unique_ptr<game::PlayerInventory>> bags;
    std::set<int> present{A, B};
    std::set<int> dead;
    // Pairs of target and sender, in that order: {B, A} means that B ignores A.
    std::set<std::pair<int, int>> ignoring;
    std::map<int, std::string> zones;
    std::vector<Sent> sent;
    int64_t now = 10'000;
};

}  // namespace velmora::test
