// Trades between two players on the server: the swap when both are ready, what resets the
// ready flags, what cancels, what an offer may hold, and that nothing ever duplicates or
// loses an item or a sivre on disk, whatever happens in between.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/core/log.hpp"
#include "trade_fixture.hpp"

namespace velmora::test {
namespace {

using game::TradeManager;

// Joins the gtest fixture to TradeFixture, so a test reaches give, open, offer, ready, sent and
// the bags without a prefix. The tests that walk a table of cases build a separate TradeFixture
// for each case instead, so that no open trade, clock or message carries over from one case to the
// next.
struct TradeTest : ::testing::Test, TradeFixture {};

TEST_F(TradeTest, BothReadySwapsAtomicallyAndSavesBoth) {
    const int64_t potions = give(A, POTION, 10);
    const int64_t hat = give(B, HAT);
    bags[A]->sivres = 500;
    const int trade = open();
    ASSERT_EQ(trade, 1);
    offer(trade, A, {{potions, 4}}, 120);
    offer(trade, B, {{hat, 1}});
    ready(trade, A);
    // One flag is not enough: the trade is still open after A alone is ready, and the commit
    // happens inside the second ready call.
    EXPECT_EQ(trades.open_trades(), 1u);
    ready(trade, B);

    EXPECT_TRUE(completed(A));
    EXPECT_TRUE(completed(B));
    EXPECT_FALSE(trades.peer_trading(A));
    // Part of a stack keeps its uid with the giver; the receiver's entries are new ones.
    ASSERT_NE(bags[A]->find_by_uid(potions), nullptr);
    EXPECT_EQ(bags[A]->find_by_uid(potions)->quantity, 6);
    EXPECT_EQ(bags[B]->find_by_uid(hat), nullptr);
    // The 6 potions left stay in the first entry and the hat received is appended after them.
    ASSERT_EQ(bags[A]->items.size(), 2u);
    EXPECT_EQ(bags[A]->items[1].template_path, trade_item(HAT).template_path);
    EXPECT_NE(bags[A]->items[1].uid, hat);
    EXPECT_EQ(bags[B]->items.at(0).quantity, 4);
    // A pays 120 of its 500. B ends at 220 because the fixture starts a purse at 100.
    EXPECT_EQ(bags[A]->sivres, 380);
    EXPECT_EQ(bags[B]->sivres, 220);
    // Both characters are on disk as they are in memory, and no journal is left.
    EXPECT_EQ(disk_totals(), memory_totals());
    // The totals do not change when goods pass from one player to the other, so they cannot tell
    // who was paid. B's own file is read for that.
    auto record = engine::read_json(file_of(B), true);
    EXPECT_EQ((*record)["sivres"].get<int64_t>(), 220);
    EXPECT_FALSE(std::filesystem::exists(journal.journal_path()));
}

TEST_F(TradeTest, OfferedGoodsStayPutUntilTheTradeEnds) {
    const int64_t hat = give(A, HAT);
    const int64_t potions = give(A, POTION, 5);
    const int64_t spare = give(A, RING);
    // count_of and consume_of look goods up by record path rather than by uid, so the path is read
    // once here.
    const std::string potion_path = bags[A]->find_by_uid(potions)->record_path();
    const int trade = open();
    offer(trade, A, {{hat, 1}, {potions, 3}});
    game::PlayerInventory& bag = *bags[A];
    // Neither worn, taken (bank, auction, smelting), nor counted as something to spend.
    EXPECT_FALSE(bag.equip_item("hat", hat));
    EXPECT_FALSE(bag.take_by_uid(hat, 1));
    EXPECT_FALSE(bag.take_by_uid(potions, 1));
    // Only 3 of the 5 potions are offered, yet none count as available: offering part of a stack
    // holds the whole entry until the offer changes or the trade ends.
    EXPECT_EQ(bag.count_of(potion_path), 0);
    EXPECT_FALSE(bag.consume_of(potion_path, 1));
    EXPECT_EQ(bag.find_by_uid(potions)->quantity, 5);
    // What is not offered is free.
    EXPECT_TRUE(bag.take_by_uid(spare, 1));
    // Withdrawn from the offer, it is free again; the rest of the offer is still held.
    offer(trade, A, {{hat, 1}});
    // An update replaces the whole offer instead of adding to it, so sending the hat alone
    // releases all 5 potions.
    EXPECT_EQ(bag.count_of(potion_path), 5);
    EXPECT_FALSE(bag.take_by_uid(hat, 1));
    // B cancels, and the goods A had offered are released all the same.
    trades.try_cancel_trade(trade, B, TradeManager::CANCELLED);
    EXPECT_TRUE(bag.equip_item("hat", hat));
    EXPECT_TRUE(bag.consume_of(potion_path, 1));
}

TEST_F(TradeTest, TwoReadyWithoutOffersCompleteAndMoveNothing) {
    give(A, HAT);
    const int trade = open();
    ready(trade, A);
    ready(trade, B);
    // An empty trade is a valid one: two ready flags complete it even though neither side gives
    // anything.
    EXPECT_TRUE(completed(A) && completed(B));
    EXPECT_EQ(bags[A]->items.size(), 1u);
    EXPECT_EQ(disk_totals(), memory_totals());
}

TEST_F(TradeTest, AnyOfferChangeResetsBothReadyFlags) {
    struct Case {
        const char* name;
        // Receives the open trade's id and the uid of the ring A has offered.
        std::function<void(TradeFixture&, int trade, int64_t ring)> change;
    };
    const Case cases[] = {
        {"the partner changes its offer", [](TradeFixture& f, int t, int64_t) { f.offer(t, B, {}, 30); }},
        {"the player changes its own", [](TradeFixture& f, int t, int64_t) { f.offer(t, A, {}, 10); }},
        {"the offered item is locked in place",
         [](TradeFixture& f, int, int64_t ring) {
             f.bags[A]->items[0].locked = !f.bags[A]->items[0].locked;
             (void)ring;
             // Writing the locked field notifies nobody, so the signal is emitted by hand. It is
             // the only way the trade can learn of the change, as no trade call is made in this
             // case.
             f.bags[A]->inventory_changed.emit();
         }},
        {"the offered sivres are spent",
         [](TradeFixture& f, int, int64_t) {
             // Leaves 10 of the 100 sivres, under the 50 already offered.
             f.bags[A]->add_sivres(-90);
             f.bags[A]->inventory_changed.emit();
         }},
    };
    for (const Case& c : cases) {
        TradeFixture f;
        const int64_t ring = f.give(A, RING);
        f.bags[A]->sivres = 100;
        const int trade = f.open();
        f.offer(trade, A, {{ring, 1}}, 50);
        f.ready(trade, A);
        // Drops the messages from opening, offering and A's own ready, so that the ones counted
        // below come from the change alone.
        f.sent.clear();
        c.change(f, trade, ring);
        // Four ready messages, all false: every player's view of both flags.
        auto resets = f.to(A, "_on_ready_changed");
        // Each player is sent two messages, one for each trader's flag; the third argument is the
        // flag itself.
        ASSERT_EQ(resets.size(), 2u) << c.name;
        for (const Sent& s : resets) EXPECT_FALSE(s.args[2].get<bool>()) << c.name;
        EXPECT_EQ(f.to(B, "_on_ready_changed").size(), 2u) << c.name;
        // The partner's readiness alone no longer completes it.
        f.ready(trade, B);
        EXPECT_FALSE(f.completed(A)) << c.name;
        EXPECT_TRUE(f.trades.peer_trading(A)) << c.name;
    }
}

TEST_F(TradeTest, AnOfferThatChangesNothingIsNotSentAgain) {
    const int64_t ring = give(A, RING);
    const int trade = open();
    offer(trade, A, {{ring, 1}});
    ready(trade, A);
    sent.clear();
    // The same ring in the same quantity. Were this treated as a change, A's ready flag would fall
    // and B's ready below would no longer complete the trade.
    offer(trade, A, {{ring, 1}});
    EXPECT_TRUE(sent.empty());
    ready(trade, B);
    EXPECT_TRUE(completed(A));
}

TEST_F(TradeTest, LeavingDyingMovingOrCancellingEndsTheTradeWithNothingMoved) {
    struct Case {
        const char* name;
        std::function<void(TradeFixture&, int trade)> event;
        const char* reason;
    };
    const Case cases[] = {
        {"disconnect", [](TradeFixture& f, int) { f.trades.handle_peer_disconnected(B); }, TradeManager::PARTNER_LEFT},
        {"avatar gone",
         [](TradeFixture& f, int) {
             f.present.erase(B);
             // Avatar, death and zone are plain state that reports nothing when it changes; the
             // trade ends only when watch_traders looks at it. The disconnect and cancel cases go
             // straight to their own call.
             f.trades.watch_traders();
         },
         TradeManager::PARTNER_LEFT},
        {"death",
         [](TradeFixture& f, int) {
             // A is the one who dies, yet the checks below expect the same reason on both sides,
             // A's included.
             f.dead.insert(A);
             f.trades.watch_traders();
         },
         TradeManager::PARTNER_DIED},
        {"zone change",
         [](TradeFixture& f, int) {
             // Only B's zone changes, so the two traders no longer share one.
             f.zones[B] = "Scenes/zone/Zone_Morbel";
             f.trades.watch_traders();
         },
         TradeManager::PARTNER_MOVED},
        {"cancel", [](TradeFixture& f, int t) { f.trades.try_cancel_trade(t, B, TradeManager::CANCELLED); },
         TradeManager::CANCELLED},
    };
    for (const Case& c : cases) {
        TradeFixture f;
        const int64_t ring = f.give(A, RING);
        const int trade = f.open();
        f.offer(trade, A, {{ring, 1}}, 40);
        f.ready(trade, A);
        c.event(f, trade);
        EXPECT_EQ(f.ended_reason(A), c.reason) << c.name;
        EXPECT_EQ(f.ended_reason(B), c.reason) << c.name;
        EXPECT_FALSE(f.trades.peer_trading(A) || f.trades.peer_trading(B)) << c.name;
        EXPECT_NE(f.bags[A]->find_by_uid(ring), nullptr) << c.name;
        // The 40 sivres offered were never taken out of the purse, which still holds its starting
        // 100.
        EXPECT_EQ(f.bags[A]->sivres, 100) << c.name;
        // A ready flag after the end reaches no trade.
        f.ready(trade, B);
        // A was ready before the event, so had the trade survived, B's ready would have completed
        // it.
        EXPECT_FALSE(f.completed(A)) << c.name;
    }
}

TEST_F(TradeTest, RequestsAreCheckedInOrder) {
    struct Case {
        const char* name;
        std::function<void(TradeFixture&)> setup;
        const char* refusal;  // nullptr: the target is asked
    };
    const Case cases[] = {
        {"target gone", [](TradeFixture& f) { f.present.erase(B); }, TradeManager::NOT_CONNECTED},
        {"target ignores",
         [](TradeFixture& f) {
             // The pair reads as who ignores, then who is ignored: here the target ignores the
             // requester.
             f.ignoring.insert({B, A});
         },
         TradeManager::IGNORED},
        {"requester trading",
         [](TradeFixture& f) {
             f.present.insert(4);
             // The arguments are the target, then the requester: A asks 4. The answer on the next
             // line names the requester first, then the one who answers.
             f.trades.try_trade_request(4, A);
             f.trades.try_resolve_trade_response(A, 4, true);
             // A has just used its request on 4. Without moving the clock, its request to B would
             // be dropped by the pacing and no refusal would come back.
             f.now += TradeManager::REQUEST_INTERVAL_MS;
         },
         TradeManager::SELF_TRADING},
        {"target trading",
         [](TradeFixture& f) {
             f.present.insert(4);
             // Here 4 asks B, so A has not asked anyone yet and the clock can stay where it is.
             f.trades.try_trade_request(B, 4);
             f.trades.try_resolve_trade_response(4, B, true);
         },
         TradeManager::TARGET_TRADING},
        {"asked", [](TradeFixture&) {}, nullptr},
    };
    for (const Case& c : cases) {
        TradeFixture f;
        c.setup(f);
        // The setup's own requests and answers must not be counted with the one under test.
        f.sent.clear();
        f.trades.try_trade_request(B, A);
        auto refusals = f.to(A, "_trade_request_result");
        if (c.refusal) {
            ASSERT_EQ(refusals.size(), 1u) << c.name;
            EXPECT_EQ(refusals[0].args[1].get<std::string>(), c.refusal) << c.name;
            // A refusal goes to the requester alone; the target never hears of the request.
            EXPECT_TRUE(f.to(B, "_receive_trade_request").empty()) << c.name;
        } else {
            EXPECT_TRUE(refusals.empty()) << c.name;
            EXPECT_EQ(f.to(B, "_receive_trade_request").size(), 1u) << c.name;
        }
    }
}

TEST_F(TradeTest, RequestsArePacedAndTheNewestWins) {
    // Asking oneself is dropped in silence, without even a refusal.
    trades.try_trade_request(A, A);
    EXPECT_TRUE(sent.empty());
    trades.try_trade_request(B, A);
    trades.try_trade_request(B, A);  // within 2 s: dropped
    EXPECT_EQ(to(B, "_receive_trade_request").size(), 1u);
    present.insert(4);
    // The pacing is kept per requester: 4 may ask at the same instant at which A's repeat was
    // dropped. Its request then takes the place of A's, still unanswered.
    trades.try_trade_request(B, 4);
    EXPECT_EQ(trades.pending_request_of(B), 4);
    // The first requester's answer is dropped; the newest is accepted.
    trades.try_resolve_trade_response(A, B, true);
    EXPECT_FALSE(trades.peer_trading(B));
    trades.try_resolve_trade_response(4, B, true);
    EXPECT_TRUE(trades.peer_trading(B) && trades.peer_trading(4));
    // A player without an avatar asks nothing.
    sent.clear();
    // Peer 9 was never added to the present players.
    trades.try_trade_request(A, 9);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TradeTest, OffersHoldOnlyWhatTheBagHolds) {
    const int64_t ring = give(A, RING);
    const int64_t potions = give(A, POTION, 3);
    bags[A]->items.push_back(trade_item(HAT));
    bags[A]->items.back().category = game::ItemData::Category::QUEST;
    // A hand-set uid, so that the offer below can name the quest item.
    bags[A]->items.back().uid = 777;
    bags[A]->sivres = 60;
    const int trade = open();
    sent.clear();
    // Twice the ring, a quest item, more potions than held, an unknown uid, sivres above the purse.
    offer(trade, A, {{ring, 1}, {ring, 1}, {777, 1}, {potions, 4}, {123456, 1}, {potions, 2}}, 500);
    auto changed = to(B, "_on_offer_changed");
    ASSERT_EQ(changed.size(), 1u);
    const engine::Variant& display = changed[0].args[2];
    // Of the six entries two remain: the first ring and the last potions entry. Asking for 4
    // potions out of 3 is refused whole, not cut down to 3, and does not stop the later entry for
    // 2 of the same stack. The sivres, by contrast, are cut from 500 to the 60 in the purse.
    ASSERT_EQ(display.size(), 2u);
    EXPECT_EQ(display[1]["quantity"].get<int64_t>(), 2);
    EXPECT_EQ(changed[0].args[3].get<int64_t>(), 60);
    // Entries past the eighth are never read.
    std::vector<int64_t> uids;
    for (int i = 0; i < 10; ++i) uids.push_back(give(B, HAT));
    engine::Variant many = engine::Variant::array();
    // No quantity is given, and the entries are accepted all the same.
    for (int64_t uid : uids) many.push_back(engine::Variant{{"uid", uid}});
    now += 500;
    trades.try_update_offer(trade, B, many, 0);
    EXPECT_EQ(to(A, "_on_offer_changed").back().args[2].size(), TradeManager::MAX_OFFER_ENTRIES);
    // Someone outside the trade changes nothing.
    sent.clear();
    // The trade id is a real one; it is the peer that is not part of it.
    trades.try_update_offer(trade, 9, many, 0);
    trades.try_set_ready(trade, 9, true);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TradeTest, CommitFailuresMoveNothing) {
    struct Case {
        const char* name;
        // Runs after the offer was accepted and before either player is ready, so the failure can
        // only come to light in the commit.
        std::function<void(TradeFixture&, int64_t potions)> before_ready;
        // A string rather than a pointer, because some reasons are built by format_text and the
        // case has to own the result.
        std::string reason;
    };
    const Case cases[] = {
        {"stack shrank",
         [](TradeFixture& f, int64_t potions) {
             // Changed behind the bag's back: the commit itself must see it.
             for (auto& item : f.bags[A]->items)
                 if (item.uid == potions) item.quantity -= 1;
         },
         TradeManager::OFFER_GONE},
        {"receiver bag full",
         [](TradeFixture& f, int64_t) {
             // Filled with hats, so the incoming potions find no stack of their own kind to join
             // and would need a new slot.
             while (f.bags[B]->items.size() < game::PlayerInventory::MAX_BAG_SLOTS)
                 f.bags[B]->add_item_unchecked(trade_item(HAT));
         },
         engine::format_text(TradeManager::BAG_FULL, "Brun")},
        {"receiver purse at the cap",
         [](TradeFixture& f, int64_t) { f.bags[B]->sivres = TradeManager::SIVRES_CAP - 10; },
         engine::format_text(TradeManager::PURSE_FULL, "Brun")},
        {"journal cannot be written",
         [](TradeFixture& f, int64_t) {
             f.journal.hooks().write = [](const std::filesystem::path&, std::string_view) { return false; };
         },
         TradeManager::SAVE_FAILED},
        {"second file cannot be written",
         [](TradeFixture& f, int64_t) {
             // Held through a shared pointer so that the count stays one and the same if the hook
             // is copied.
             auto writes = std::make_shared<int>(0);
             f.journal.hooks().write = [writes](const std::filesystem::path& path, std::string_view text) {
                 // Only the third write fails: the journal and the first character file have gone
                 // through by then. The disk must still end up as it was, so the file already
                 // written has to be put back.
                 return ++*writes != 3 && static_cast<bool>(engine::write_text_atomic(path, text));
             };
         },
         TradeManager::SAVE_FAILED},
    };
    for (const Case& c : cases) {
        TradeFixture f;
        const int64_t potions = f.give(A, POTION, 5);
        f.bags[A]->sivres = 100;
        const int trade = f.open();
        f.offer(trade, A, {{potions, 5}}, 50);
        // Disk is measured before the case's change and memory after it, because the changes touch
        // memory only. A refused commit must neither undo them in memory nor carry them to disk.
        const auto before_disk = f.disk_totals();
        c.before_ready(f, potions);
        const auto before_memory = f.memory_totals();
        const size_t b_entries = f.bags[B]->items.size();
        f.ready(trade, A);
        f.ready(trade, B);
        EXPECT_EQ(f.ended_reason(A), c.reason) << c.name;
        EXPECT_EQ(f.ended_reason(B), c.reason) << c.name;
        EXPECT_EQ(f.memory_totals(), before_memory) << c.name;
        // The totals cover both players together; B's own entry count shows that nothing crossed
        // over.
        EXPECT_EQ(f.bags[B]->items.size(), b_entries) << c.name;
        EXPECT_EQ(f.disk_totals(), before_disk) << c.name;
        EXPECT_FALSE(std::filesystem::exists(f.journal.journal_path())) << c.name;
    }
}

TEST_F(TradeTest, RandomSequencesKeepTheTotalsOnDisk) {
    // A fixed seed gives the same sequence on every run, so a failing round can be reproduced.
    std::mt19937 rng(42);
    // Gives 0 to n - 1; n must be above zero, which is why an empty bag is checked before an item
    // is picked.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int peer : {A, B}) {
        give(peer, POTION, 12);
        give(peer, POWDER, 30);
        for (int i = 0; i < 3; ++i) give(peer, HAT);
        give(peer, RING);
        bags[peer]->sivres = 1000;
        // The starting bags must be on disk before the reference totals are read from there.
        write_file(peer);
    }
    const auto totals = disk_totals();
    int completed_trades = 0, crashes = 0;
    for (int round = 0; round < 1000; ++round) {
        // Undoes what the previous round may have left behind: a dead trader or a failing write
        // would spoil this one.
        present = {A, B};
        dead.clear();
        zones[A] = zones[B] = "Scenes/zone/olvaris";
        journal.hooks() = {};
        sent.clear();
        const int trade = open();
        ASSERT_GT(trade, 0) << round;
        const int steps = 1 + pick(6);
        // A step may end the trade, by completion, disconnection, death or a failed commit; the
        // remaining steps are then skipped.
        for (int s = 0; s < steps && trades.peer_trading(A); ++s) {
            const int peer = pick(2) ? A : B;
            auto& bag = *bags[peer];
            // Out of seven draws, two change an offer, two set a ready flag, one disconnects, one
            // kills the trader and one arms a write failure.
            switch (pick(7)) {
                case 0:
                case 1: {
                    engine::Variant items = engine::Variant::array();
                    for (int k = pick(4); k > 0 && !bag.items.empty(); --k) {
                        // The same entry can be drawn twice, so offers with a repeated uid are
                        // tried as well.
                        const auto& item = bag.items[pick(static_cast<int>(bag.items.size()))];
                        items.push_back(engine::Variant{{"uid", item.uid}, {"quantity", 1 + pick(item.quantity)}});
                    }
                    now += 200;
                    trades.try_update_offer(trade, peer, items, pick(400));
                    break;
                }
                case 2:
                case 3: ready(trade, peer); break;
                case 4: trades.handle_peer_disconnected(peer); break;
                case 5:
                    dead.insert(peer);
                    trades.watch_traders();
                    break;
                default:
                    // A write refused somewhere in the commit.
                    journal.hooks().write = [fail = 1 + pick(3), n = 0](const std::filesystem::path& path,
                                                                        std::string_view text) mutable {
                        // Just one write fails, the first, second or third, and those after it
                        // succeed. The hook stays in place for the rest of the round, so it acts
                        // on whichever commit comes next.
                        return ++n != fail && static_cast<bool>(engine::write_text_atomic(path, text));
                    };
                    break;
            }
        }
        if (trades.peer_trading(A) && pick(8) == 0) {
            // The process is killed in the middle of the commit; the next start replays.
            ++crashes;
            // The step drawn may lie beyond the commit's last one. The child then finishes the
            // trade and exits normally, so its exit status is not checked: the totals must hold
            // either way.
            const int kill_at = 1 + pick(6);
            // The child has its own copy of the memory but works on the same files. What it
            // commits reaches the parent only through the disk.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int n = 0;
                journal.hooks().on_step = [&](game::CommitJournal::Step) {
                    if (++n == kill_at) ::kill(::getpid(), SIGKILL);
                };
                ready(trade, A);
                ready(trade, B);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The replay comes before the bags are reloaded, since it may still change the files
            // they are read from.
            game::CommitJournal(dir.path).replay();
            // In the parent the trade is still open with its goods held, so it is ended before the
            // bags are replaced.
            trades.handle_peer_disconnected(A);
            reload_bags();
        } else if (trades.peer_trading(A)) {
            ready(trade, A);
            ready(trade, B);
        }
        trades.handle_peer_disconnected(A);
        trades.handle_peer_disconnected(B);
        // Looks at the messages sent since the round began. A trade completed in a child is not
        // counted, as its messages vanish with it.
        if (completed(A)) ++completed_trades;
        // Checked after each round, on disk and in memory, so that a loss is reported in the round
        // that caused it.
        ASSERT_EQ(disk_totals(), totals) << "round " << round;
        ASSERT_EQ(memory_totals(), totals) << "round " << round;
    }
    // The sequences did trade, and did crash.
    EXPECT_GT(completed_trades, 50);
    // Without these floors the test could pass on rounds that merely cancelled.
    EXPECT_GT(crashes, 10);
}

}  // namespace
}  // namespace velmora::test
