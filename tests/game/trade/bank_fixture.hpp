/*
 * Connects a BankManager and an AuctionHouse to one set of players, one journal and one clock.
 * Their hooks read the fixture's public maps at the time of each call, so a test moves a player
 * away or takes them offline by editing near or present. Outgoing messages collect in sent and
 * chat, and small helpers pick the replies out of sent, while disk_totals() rereads the files to
 * show whether items or sivres appeared or vanished.
 */
#pragma once
// Players at a banker and an auction house without a window or a socket: their bags as
// inventories of their own, their accounts and whereabouts as fields the test sets, the
// server's messages in an outbox, and every file (characters, banks, the auction file)
// written through a real commit journal in a per-user folder of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/commit_journal.hpp"
#include "game/save/save_manager.hpp"
#include "game/trade/auction_house.hpp"
#include "game/trade/bank_manager.hpp"
#include "support/temp_dir.hpp"
#include "trade_fixture.hpp"

namespace velmora::test {

class BankFixture {
public:
    static constexpr int A = 2;   // account "alia"
    static constexpr int B = 3;   // account "brun"
    static constexpr int A2 = 4;  // another character of "alia"

    // The member order counts: dir is declared first, so it exists when journal and auction take
    // their paths from it. The hooks capture this, so the fixture must stay at one address for as
    // long as the managers are used.
    BankFixture() : journal(dir.path), auction(game::AuctionFile(dir.path / "hdv.json")) {
        engine::set_user_dir(dir.path);
        accounts = {{A, "alia"}, {B, "brun"}, {A2, "alia"}};
        for (int peer : {A, B, A2}) {
            bags[peer] = std::make_unique<game::PlayerInventory>();
            bags[peer]->sivres = 0;
            present.insert(peer);
            near.insert(peer);
        }
        auto& h = bank.server_hooks();
        h.bag_of = [this](int peer) { return bag(peer); };
        h.account_of = [this](int peer) { return accounts.count(peer) ? accounts[peer] : std::string(); };
        h.near_banker = [this](int peer) { return near.count(peer) > 0; };
        h.character_file = [this](int peer) { return character_file(peer); };
        h.outbox = [this](int peer, const std::string& method, const engine::Variant& args) {
            sent.push_back({peer, method, args});
        };
        h.now_ms = [this] { return now; };
        bank.set_journal(&journal);

        auto& a = auction.server_hooks();
        a.bag_of = h.bag_of;
        a.account_of = h.account_of;
        a.name_of = [](int peer) { return peer == B ? std::string("Brun") : std::string("Alia"); };
        a.near_trader = h.near_banker;
        a.character_file = h.character_file;
        // Gives the first present peer in the order A, B, A2, or 0 for nobody. With both
        // characters of "alia" present it is A; once A leaves present it is A2.
        a.online_peer = [this](const std::string& account) {
            for (int peer : {A, B, A2})
                if (present.count(peer) && accounts[peer] == account) return peer;
            return 0;
        };
        a.system_message = [this](int peer, const std::string& text) { chat.emplace_back(peer, text); };
        a.push_bank = [this](int peer, const engine::Variant& state) { bank.reply_bank_state(peer, state); };
        a.outbox = h.outbox;
        a.now_ms = [this] { return now; };
        a.unix_now = [this] { return unix_now; };
        auction.set_journal(&journal);
        for (int peer : {A, B, A2}) write_character(peer);
    }

    // Leaving present hides the bag but does not destroy it; character_file() reads bags directly
    // and still works for an absent player.
    game::PlayerInventory* bag(int peer) { return present.count(peer) ? bags[peer].get() : nullptr; }
    std::filesystem::path file_of(int peer) const {
        return dir.path / "hosted_saves" / ("perso_" + std::to_string(peer) + ".json");
    }
    std::optional<game::CommitJournal::FileChange> character_file(int peer) {
        return game::CommitJournal::FileChange{file_of(peer),
                                               engine::dump_json(TradeFixture::record_of(*bags[peer]), 1, '\t')};
    }
    void write_character(int peer) {
        std::filesystem::create_directories(file_of(peer).parent_path());
        auto file = character_file(peer);
        // ASSERT_TRUE returns only from this function, which must therefore return void. A failed
        // write is recorded, but the constructor that calls it goes on.
        ASSERT_TRUE(engine::write_text_atomic(file->path, file->text));
    }
    int64_t give(int peer, const char* path, int64_t quantity = 1) {
        game::PlayerInventory& b = *bags[peer];
        EXPECT_TRUE(b.add_item(trade_item(path, quantity)));
        return b.items.back().uid;
    }
    // Steps time past every per-peer interval.
    void later() { now += 2000; }

    engine::Variant bank_of(const std::string& account) { return game::SaveManager::load_bank(account); }
    int64_t bank_sivres(const std::string& account) { return bank_of(account)["sivres"].get<int64_t>(); }
    size_t bank_entries(const std::string& account) { return bank_of(account)["items"].size(); }

    // Items (by quantity) and sivres in every file: characters, banks, listings.
    std::pair<int64_t, int64_t> disk_totals() {
        // An item without a quantity counts as one, so an entry of 5 and one with no quantity make
        // 6. An unreadable character gives -1 and an unreadable bank -2, which tells a failed read
        // from a count. An auction file that cannot be read or has no listings just adds nothing,
        // and only items are counted there, not sivres.
        int64_t items = 0, sivres = 0;
        for (int peer : {A, B, A2}) {
            auto record = engine::read_json(file_of(peer), true);
            if (!record) return {-1, -1};
            for (const auto& item : (*record)["items"]) items += item.value("quantity", int64_t{1});
            sivres += (*record)["sivres"].get<int64_t>();
        }
        // Goes by account, not by peer: A and A2 share "alia", whose bank must count once.
        for (const char* account : {"alia", "brun"}) {
            auto bank_file = game::SaveManager::read_bank(account);
            if (!bank_file) return {-2, -2};
            for (const auto& item : (*bank_file)["items"]) items += item.value("quantity", int64_t{1});
            sivres += (*bank_file)["sivres"].get<int64_t>();
        }
        // The auction file and its parts.
        std::vector<std::filesystem::path> files = {dir.path / "hdv.json"};
        if (std::filesystem::is_directory(dir.path / "hdv"))
            for (const auto& e : std::filesystem::directory_iterator(dir.path / "hdv")) files.push_back(e.path());
        for (const auto& file : files)
            if (auto hdv = engine::read_json(file, true); hdv && hdv->contains("listings"))
                for (const auto& listing : (*hdv)["listings"]) items += listing["item"].value("quantity", int64_t{1});
        return {items, sivres};
    }
    // What the client would assemble from the bank parts sent to `peer`.
    engine::Variant last_bank_sent(int peer) const {
        engine::Variant items = engine::Variant::array();
        int64_t sivres = -1;
        for (const Sent& s : sent) {
            if (s.peer != peer || s.method != "_receive_bank_part") continue;
            // A true args[1] begins a fresh state and drops what came before. Parts [a, b] with
            // true and [c] with false give a, b, c; a later [d] with true leaves only d. The
            // sivres come from the last part, or stay -1 if none was sent.
            if (s.args[1].get<bool>()) items = engine::Variant::array();
            for (const auto& entry : s.args[0]) items.push_back(entry);
            sivres = s.args[3].get<int64_t>();
        }
        return engine::Variant{{"items", items}, {"sivres", sivres}};
    }
    std::vector<Sent> to(int peer, std::string_view method) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.peer == peer && s.method == method) out.push_back(s);
        return out;
    }
    // The last auction result sent to `peer`: ok and text.
    std::pair<bool, std::string> result(int peer) const {
        auto all = to(peer, "_receive_result");
        if (all.empty()) return {false, "<none>"};
        return {all.back().args[0].get<bool>(), all.back().args[1].get<std::string>()};
    }

    TempDir dir;
    game::CommitJournal journal;
    game::BankManager bank;
    game::AuctionHouse auction;
    std::map<int, std::unique_ptr<game::PlayerInventory>> bags;
    std::map<int, std::string> accounts;
    std::set<int> present;
    std::set<int> near;
    std::vector<Sent> sent;
    std::vector<std::pair<int, std::string>> chat;
    // Only this clock moves with later(); unix_now is separate, and a test must advance it itself.
    int64_t now = 100000;
    int64_t unix_now = 1'700'000'000;
};

}  // namespace velmora::test
