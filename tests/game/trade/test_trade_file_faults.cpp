// Every change of the bank and the auction house that spans files, cut short at each step:
// the process killed after each step of its commit (and restarted, which replays the
// journal), or one of its writes failing as on a full disk. Whatever the cut, the items
// and sivres across every file are what they were before the change or after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "bank_fixture.hpp"

namespace velmora::test {
namespace {

using Totals = std::pair<int64_t, int64_t>;

struct Operation {
    const char* name;
    // Puts the world in place (on disk too) before the change.
    std::function<void(BankFixture&)> setup;
    std::function<void(BankFixture&)> run;
};

std::vector<Operation> operations() {
    auto with_listing = [](BankFixture& f) {
        const int64_t ring = f.give(BankFixture::B, RING);
        f.bags[BankFixture::B]->sivres = 100;
        f.auction.try_sell(BankFixture::B, ring, 1, 80);
        f.later();
        f.bags[BankFixture::A]->sivres = 300;
        for (int peer : {BankFixture::A, BankFixture::B}) f.write_character(peer);
    };
    auto listing_id = [](BankFixture& f) { return (*f.auction.file().state())["listings"][0]["id"].get<int64_t>(); };
    return {
        {"bank deposit",
         [](BankFixture& f) {
             f.give(BankFixture::A, POTION, 6);
             f.write_character(BankFixture::A);
         },
         [](BankFixture& f) { f.bank.try_deposit_item(f.bags[BankFixture::A]->items[0].uid, 4, BankFixture::A); }},
        {"bank withdrawal",
         [](BankFixture&) {
             engine::Variant items = engine::Variant::array({game::SaveManager::serialize_item(trade_item(POTION, 5))});
             ASSERT_TRUE(game::SaveManager::save_bank("alia", engine::Variant{{"items", items}, {"sivres", 40}}));
         },
         [](BankFixture& f) { f.bank.try_withdraw_item(0, POTION, 5, 2, BankFixture::A); }},
        {"bank sivres deposit",
         [](BankFixture& f) {
             f.bags[BankFixture::A]->sivres = 90;
             f.write_character(BankFixture::A);
         },
         [](BankFixture& f) { f.bank.try_deposit_sivres(60, BankFixture::A); }},
        {"auction sale",
         [](BankFixture& f) {
             f.give(BankFixture::A, POTION, 25);
             f.bags[BankFixture::A]->sivres = 10;
             f.write_character(BankFixture::A);
         },
         [](BankFixture& f) { f.auction.try_sell(BankFixture::A, f.bags[BankFixture::A]->items[0].uid, 10, 400); }},
        {"auction purchase", with_listing,
         [listing_id](BankFixture& f) { f.auction.try_buy(BankFixture::A, listing_id(f), 80); }},
        {"auction withdrawal", with_listing,
         [listing_id](BankFixture& f) { f.auction.try_cancel(BankFixture::B, listing_id(f)); }},
        {"auction expiry",
         [with_listing](BankFixture& f) {
             with_listing(f);
             f.unix_now += game::AuctionHouse::LISTING_DURATION;
         },
         [](BankFixture& f) { f.auction.expire_listings(); }},
    };
}

// The fee of a sale leaves the world: the one figure a change may lower.
bool before_or_after(const Totals& seen, const Totals& before, const Totals& after) {
    return seen == before || seen == after;
}

TEST(TradeFileFaults, AKillAtEveryStepLeavesTheTotalsOfBeforeOrAfter) {
    for (const Operation& op : operations()) {
        // The change run whole, for the totals after it.
        Totals after;
        int steps = 0;
        {
            BankFixture f;
            op.setup(f);
            f.later();
            f.journal.hooks().on_step = [&steps](game::CommitJournal::Step) { ++steps; };
            op.run(f);
            after = f.disk_totals();
        }
        ASSERT_GT(steps, 0) << op.name;
        for (int kill_at = 1; kill_at <= steps; ++kill_at) {
            BankFixture f;
            op.setup(f);
            f.later();
            const Totals before = f.disk_totals();
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int n = 0;
                f.journal.hooks().on_step = [&](game::CommitJournal::Step) {
                    if (++n == kill_at) ::kill(::getpid(), SIGKILL);
                };
                op.run(f);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << op.name << " step " << kill_at;
            // The next start: the journal first, then the files as they are.
            game::CommitJournal(f.dir.path).replay();
            const Totals seen = f.disk_totals();
            EXPECT_TRUE(before_or_after(seen, before, after))
                << op.name << " killed at step " << kill_at << ": " << seen.first << " items, " << seen.second
                << " sivres; before " << before.first << "/" << before.second << ", after " << after.first << "/"
                << after.second;
            // The auction file read afresh holds as many listings as the totals say.
            game::AuctionHouse restarted(game::AuctionFile(f.dir.path / "hdv.json"));
            EXPECT_FALSE(restarted.file().blocked()) << op.name;
        }
    }
}

TEST(TradeFileFaults, AFailedWriteAtEveryStepLeavesDiskAndMemoryAsBefore) {
    for (const Operation& op : operations()) {
        int writes = 0;
        {
            BankFixture f;
            op.setup(f);
            f.later();
            f.journal.hooks().write = [&writes](const std::filesystem::path& path, std::string_view text) {
                ++writes;
                return static_cast<bool>(engine::write_text_atomic(path, text));
            };
            op.run(f);
        }
        ASSERT_GT(writes, 0) << op.name;
        for (int fail_at = 1; fail_at <= writes; ++fail_at) {
            BankFixture f;
            op.setup(f);
            f.later();
            const Totals before = f.disk_totals();
            const size_t listings = f.auction.listing_count();
            f.sent.clear();
            std::vector<int64_t> purses;
            for (int peer : {BankFixture::A, BankFixture::B}) purses.push_back(f.bags[peer]->sivres);
            // A full disk: that write and every later one fail.
            f.journal.hooks().write = [fail_at, n = 0](const std::filesystem::path& path,
                                                       std::string_view text) mutable {
                return ++n < fail_at && static_cast<bool>(engine::write_text_atomic(path, text));
            };
            op.run(f);
            f.journal.hooks() = {};
            game::CommitJournal(f.dir.path).replay();
            EXPECT_EQ(f.disk_totals(), before) << op.name << " write " << fail_at;
            EXPECT_EQ(f.auction.listing_count(), listings) << op.name << " write " << fail_at;
            EXPECT_EQ(f.bags[BankFixture::A]->sivres, purses[0]) << op.name << " write " << fail_at;
            EXPECT_EQ(f.bags[BankFixture::B]->sivres, purses[1]) << op.name << " write " << fail_at;
            // No success was told.
            for (int peer : {BankFixture::A, BankFixture::B}) {
                auto results = f.to(peer, "_receive_result");
                if (!results.empty()) {
                    EXPECT_FALSE(results.back().args[0].get<bool>()) << op.name << " write " << fail_at;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::test
