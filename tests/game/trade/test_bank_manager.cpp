// The account bank's rules on the server: shared by an account's characters, sent in parts,
// entries named with their template and quantity, the banker gate and the request pace,
// stacks that join, the purse caps, and a failed write that leaves everything as it was.
#include <gtest/gtest.h>

#include "bank_fixture.hpp"
#include "engine/core/log.hpp"
#include "game/trade/trade_manager.hpp"

namespace velmora::test {
namespace {

using game::BankManager;

// Adds nothing of its own: the bank, bags, hooks and disk helpers come from BankFixture, built
// anew for each test.
class BankTest : public ::testing::Test, public BankFixture {};

// Deposits as one character and withdraws as another, through the same account's bank, then
// compares the totals on disk.
TEST_F(BankTest, AccountCharactersShareItemsAndSivres) {
    const int64_t hat = give(A, HAT);
    bags[A]->sivres = 500;
    bank.try_deposit_item(hat, 1, A);
    later();
    bank.try_deposit_sivres(200, A);
    EXPECT_TRUE(bags[A]->items.empty());
    EXPECT_EQ(bags[A]->sivres, 300);
    EXPECT_EQ(bank_entries("alia"), 1u);
    EXPECT_EQ(bank_sivres("alia"), 200);
    // The other character of the account takes them out; another account sees nothing.
    const engine::Variant entry = bank_of("alia")["items"][0];
    // The arguments are the index, the template and quantity the player believes are there, the
    // amount wanted, and the peer.
    bank.try_withdraw_item(0, BankManager::entry_template(entry), 1, 1, A2);
    later();
    // More than the bank holds: the request is cut down to the 200 available instead of being
    // refused.
    bank.try_withdraw_sivres(1000, A2);
    ASSERT_EQ(bags[A2]->items.size(), 1u);
    EXPECT_EQ(bags[A2]->items[0].template_path, entry["template_path"].get<std::string>());
    // An item leaving the bank needs a uid again, since bag requests refer to items by uid.
    EXPECT_NE(bags[A2]->items[0].uid, 0);
    EXPECT_EQ(bags[A2]->sivres, 200);
    EXPECT_EQ(bank_sivres("alia"), 0);
    EXPECT_EQ(bank_entries("brun"), 0u);
    // What every file holds is what the bags hold.
    EXPECT_EQ(disk_totals(), (std::pair<int64_t, int64_t>{1, 500}));
}

TEST_F(BankTest, BankStateArrivesInPartsOf500) {
    struct Case {
        size_t entries;
        size_t parts;
    };
    // An empty bank still sends one part, or the client would never learn that it is empty. 500
    // entries fill one part exactly, and 1234 need three: 500, 500 and 234.
    for (const Case& c : {Case{0, 1}, Case{500, 1}, Case{1234, 3}}) {
        sent.clear();
        engine::Variant items = engine::Variant::array();
        for (size_t i = 0; i < c.entries; ++i)
            items.push_back(game::SaveManager::serialize_item(trade_item(i % 2 ? HAT : RING)));
        // Passes the state directly, so the splitting is tested without a saved bank or an open
        // request.
        bank.reply_bank_state(A, engine::Variant{{"items", items}, {"sivres", 7}});
        auto parts = to(A, "_receive_bank_part");
        ASSERT_EQ(parts.size(), c.parts) << c.entries;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The second argument marks the first part and the third marks the last, so a receiver
            // knows when to start over and when it has everything. With a single part, both are
            // true.
            EXPECT_EQ(parts[i].args[1].get<bool>(), i == 0);
            EXPECT_EQ(parts[i].args[2].get<bool>(), i + 1 == parts.size());
            EXPECT_EQ(parts[i].args[3].get<int64_t>(), 7);
            EXPECT_LE(parts[i].args[0].size(), BankManager::BANK_CHUNK);
        }
        // Checks that the parts put back together give every entry.
        EXPECT_EQ(last_bank_sent(A)["items"].size(), c.entries);
    }
}

TEST_F(BankTest, StackablesJoinAndPartialWithdrawalsKeepTheIndex) {
    const int64_t potions = give(A, POTION, 8);
    bank.try_deposit_item(potions, 5, A);
    later();
    // The remaining 3 potions keep the uid of the original stack, so the same uid serves for both
    // deposits.
    bank.try_deposit_item(potions, 3, A);
    ASSERT_EQ(bank_entries("alia"), 1u);
    EXPECT_EQ(bank_of("alia")["items"][0]["quantity"].get<int64_t>(), 8);
    later();
    // 8 is the quantity expected in the entry and 3 the amount to take. The entry stays at index 0
    // with 5 left.
    bank.try_withdraw_item(0, POTION, 8, 3, A);
    ASSERT_EQ(bank_entries("alia"), 1u);
    EXPECT_EQ(bank_of("alia")["items"][0]["quantity"].get<int64_t>(), 5);
    // Asking for 0 takes 1; asking for all of it removes the entry.
    later();
    bank.try_withdraw_item(0, POTION, 5, 0, A);
    EXPECT_EQ(bank_of("alia")["items"][0]["quantity"].get<int64_t>(), 4);
    later();
    bank.try_withdraw_item(0, POTION, 4, 4, A);
    EXPECT_EQ(bank_entries("alia"), 0u);
    ASSERT_EQ(bags[A]->items.size(), 1u);
    // The withdrawals of 3, 1 and 4 all joined one stack in the bag.
    EXPECT_EQ(bags[A]->items[0].quantity, 8);
}

// An index alone is not enough, as the bank may have changed since the player last saw it.
// Template and quantity must match the entry too, or nothing moves.
TEST_F(BankTest, AStaleEntryAnswersTheUnchangedBank) {
    give(A, HAT);
    give(A, RING);
    bank.try_deposit_items(engine::Variant::array({bags[A]->items[0].uid, bags[A]->items[1].uid}), A);
    ASSERT_EQ(bank_entries("alia"), 2u);
    // Copied by value, so later changes to the bank can't alter the reference state.
    const engine::Variant before = bank_of("alia");
    struct Case {
        const char* name;
        int64_t index;
        std::string path;
        int64_t quantity;
    };
    const std::string first = BankManager::entry_template(before["items"][0]);
    const std::string second = BankManager::entry_template(before["items"][1]);
    // Each row gets one thing wrong: the other entry's template, a quantity of 2 where 1 is
    // stored, or no template at all.
    for (const Case& c : {Case{"other template at that index", 0, second, 1}, Case{"other quantity", 0, first, 2},
                          Case{"no template", 1, "", 1}}) {
        sent.clear();
        later();
        bank.try_withdraw_item(c.index, c.path, c.quantity, 1, A);
        EXPECT_EQ(bank_of("alia"), before) << c.name;
        // The bank is sent again even though nothing changed, so that a client with an outdated
        // view is corrected.
        EXPECT_EQ(last_bank_sent(A)["items"], before["items"]) << c.name;
        EXPECT_TRUE(bags[A]->items.empty()) << c.name;
    }
    // The bulk road skips a stale entry and takes the good one.
    later();
    // The first order names index 0 with the other entry's template and is passed over. The second
    // matches index 1 and is carried out, so one bad order does not sink the list.
    bank.try_withdraw_items(
        engine::Variant::array({engine::Variant{{"index", 0}, {"template_path", second}, {"quantity", 1}},
                                engine::Variant{{"index", 1}, {"template_path", second}, {"quantity", 1}}}),
        A);
    EXPECT_EQ(bank_entries("alia"), 1u);
    ASSERT_EQ(bags[A]->items.size(), 1u);
    EXPECT_EQ(bags[A]->items[0].template_path, second);
}

TEST_F(BankTest, DroppedRequestsChangeNothingAndGetNoReply) {
    const int64_t hat = give(A, HAT);
    bags[A]->sivres = 100;
    struct Case {
        const char* name;
        std::function<void(BankFixture&)> setup;
    };
    // The first three rows each take away one condition for a request. The last uses up the pace
    // with a deposit of 1000 from a purse of 100: it moves nothing, yet the requests right after
    // it are still dropped.
    const std::vector<Case> cases = {
        {"no banker near", [](BankFixture& f) { f.near.erase(A); }},
        {"no avatar", [](BankFixture& f) { f.present.erase(A); }},
        {"not logged in", [](BankFixture& f) { f.accounts.erase(A); }},
        {"too soon after a change", [](BankFixture& f) { f.bank.try_deposit_sivres(1000, A); }},
    };
    for (const Case& c : cases) {
        BankFixture f;
        const int64_t uid = f.give(A, HAT);
        f.bags[A]->sivres = 100;
        c.setup(f);
        // Cleared after the setup, so only replies to the two deposits below would be counted.
        f.sent.clear();
        f.bank.try_deposit_item(uid, 1, A);
        f.bank.try_deposit_sivres(50, A);
        EXPECT_TRUE(f.sent.empty()) << c.name;
        EXPECT_EQ(f.bank_entries("alia"), 0u) << c.name;
        EXPECT_EQ(f.bags[A]->sivres, 100) << c.name;
    }
    // The loop's fixtures have their own directories, so the global user directory is set back
    // before this fixture's bank is used again.
    engine::set_user_dir(dir.path);
    // Amounts: more than carried, 0, and a bulk list past the limit.
    bank.try_deposit_sivres(101, A);
    later();
    bank.try_deposit_sivres(0, A);
    engine::Variant many = engine::Variant::array();
    // The <= makes the list one longer than the limit. It repeats the uid of a hat that is in the
    // bag, so without the limit the hat would be banked.
    for (size_t i = 0; i <= BankManager::MAX_BULK_TRANSFER; ++i) many.push_back(hat);
    later();
    bank.try_deposit_items(many, A);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bags[A]->items.size(), 1u);
    // Opening needs no banker: the bank arrives wherever the player stands.
    near.clear();
    bank.try_open(A);
    EXPECT_EQ(to(A, "_receive_bank_part").size(), 1u);
}

TEST_F(BankTest, QuestItemsAndAFullBankStayInTheBag) {
    game::ItemData quest = trade_item(HAT);
    quest.category = game::ItemData::Category::QUEST;
    ASSERT_TRUE(bags[A]->add_item(quest));
    // Read back from the bag, because add_item() takes a copy and this test needs the uid the bag
    // holds.
    const int64_t uid = bags[A]->items.back().uid;
    bank.try_deposit_item(uid, 1, A);
    EXPECT_EQ(bags[A]->items.size(), 1u);
    EXPECT_EQ(bank_entries("alia"), 0u);

    // The bank is filled with rings, so the hat deposited below has no stack to join and would
    // need an entry of its own.
    engine::Variant full = engine::Variant::array();
    for (size_t i = 0; i < BankManager::MAX_BANK_ENTRIES; ++i)
        full.push_back(game::SaveManager::serialize_item(trade_item(RING)));
    ASSERT_TRUE(game::SaveManager::save_bank("alia", engine::Variant{{"items", full}, {"sivres", 0}}));
    const int64_t hat = give(A, HAT);
    // The quest deposit has already used the pace. Without this pause, the next one would be
    // dropped before the bank's size is looked at.
    later();
    bank.try_deposit_item(hat, 1, A);
    EXPECT_NE(bags[A]->find_by_uid(hat), nullptr);
    EXPECT_EQ(bank_entries("alia"), BankManager::MAX_BANK_ENTRIES);
    EXPECT_EQ(to(A, "_receive_bank_refusal").size(), 1u);
}

// The two directions differ. A deposit that would pass the bank's cap is refused whole, while a
// withdrawal is reduced to what the purse can take.
TEST_F(BankTest, PurseCapsBoundBothWays) {
    bags[A]->sivres = 10;
    ASSERT_TRUE(game::SaveManager::save_bank(
        "alia", engine::Variant{{"items", engine::Variant::array()}, {"sivres", game::TradeManager::SIVRES_CAP - 5}}));
    // The bank has room for 5 and the deposit is 10, so nothing moves, not even the 5 that would
    // fit.
    bank.try_deposit_sivres(10, A);
    EXPECT_EQ(bags[A]->sivres, 10);
    // The purse takes only what it can hold.
    bags[A]->sivres = game::TradeManager::SIVRES_CAP - 3;
    later();
    bank.try_withdraw_sivres(100, A);
    EXPECT_EQ(bags[A]->sivres, game::TradeManager::SIVRES_CAP);
    // The purse had room for 3 of the 100 asked. The bank therefore goes from 5 below the cap to 8
    // below it.
    EXPECT_EQ(bank_sivres("alia"), game::TradeManager::SIVRES_CAP - 8);
}

TEST_F(BankTest, BulkWithdrawalIntoAFillingBagTakesWhatFitsAndWarnsOnce) {
    engine::Variant items = engine::Variant::array();
    // The order matters: the hat must come before the ring to claim the last slot, and the potions
    // come last to show that a full bag does not end the run.
    for (const char* path : {HAT, RING, POTION})
        items.push_back(game::SaveManager::serialize_item(trade_item(path, std::string(path) == POTION ? 4 : 1)));
    ASSERT_TRUE(game::SaveManager::save_bank("alia", engine::Variant{{"items", items}, {"sivres", 0}}));
    // One slot left, and a potion stack the banked potions join.
    give(A, POTION, 1);
    while (bags[A]->items.size() < game::PlayerInventory::MAX_BAG_SLOTS - 1)
        bags[A]->add_item_unchecked(trade_item(HAT));
    std::vector<std::string> warnings;
    // Connected after the bag is filled, so only warnings from the withdrawal are collected.
    bags[A]->bag_full_warning.connect([&](const std::string& w) { warnings.push_back(w); });
    engine::Variant asked = engine::Variant::array();
    const engine::Variant bank_items = bank_of("alia")["items"];
    // The indexes are those of the bank before the request. Removing the hat must not make the
    // later orders point at the wrong entries.
    for (size_t i = 0; i < bank_items.size(); ++i)
        asked.push_back(engine::Variant{{"index", i},
                                        {"template_path", BankManager::entry_template(bank_items[i])},
                                        {"quantity", BankManager::entry_quantity(bank_items[i])}});
    bank.try_withdraw_items(asked, A);
    // The hat takes the last slot, the ring finds none, the potions stack.
    ASSERT_EQ(bank_entries("alia"), 1u);
    EXPECT_EQ(BankManager::entry_template(bank_of("alia")["items"][0]), RING);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(BankTest, AFailedWriteLeavesBagAndBankAsTheyWere) {
    const int64_t hat = give(A, HAT);
    bags[A]->sivres = 50;
    // Puts the bag and purse on disk first, so disk_totals() has a real starting point to compare
    // with.
    write_character(A);
    const auto before = disk_totals();
    // Lets the first write through, fails the second, and allows those after it. The deposit thus
    // breaks off partway, and the hat must return to the bag. The lambda is mutable because it
    // counts its calls in its own copy of n.
    journal.hooks().write = [n = 0](const std::filesystem::path& path, std::string_view text) mutable {
        return ++n != 2 && static_cast<bool>(engine::write_text_atomic(path, text));
    };
    bank.try_deposit_item(hat, 1, A);
    EXPECT_NE(bags[A]->find_by_uid(hat), nullptr);
    // From here on every write fails, so the sivres deposit can't reach the disk at all.
    journal.hooks().write = [](const std::filesystem::path&, std::string_view) { return false; };
    later();
    bank.try_deposit_sivres(50, A);
    EXPECT_EQ(bags[A]->sivres, 50);
    // Compared after both failures: neither the half-done deposit nor the blocked one may leave a
    // trace in the totals.
    EXPECT_EQ(disk_totals(), before);
    // The player is told the bank as the disk holds it: unchanged.
    EXPECT_EQ(last_bank_sent(A)["sivres"].get<int64_t>(), 0);
}

TEST_F(BankTest, DamagedSivresAreSetAsideNotReadAsZero) {
    // A fractional amount and a text amount: both are valid JSON, but neither is a whole number of
    // sivres.
    for (const char* bad : {R"({"items": [], "sivres": 12.5})", R"({"items": [], "sivres": "beaucoup"})"}) {
        write_raw(game::SaveManager::bank_path("alia"), bad);
        EXPECT_EQ((*game::SaveManager::read_bank("alia"))["sivres"].get<int64_t>(), 0) << bad;
        // The damaged file went aside; the bank in its place is empty and nothing was lost.
        EXPECT_FALSE(std::filesystem::exists(game::SaveManager::bank_path("alia"))) << bad;
        // Looks for the marker in the names of the bank directory, which shows that the damaged
        // file was renamed and not deleted.
        size_t aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(game::SaveManager::bank_dir()))
            aside += e.path().filename().string().find(".corrompu_") != std::string::npos;
        EXPECT_GE(aside, 1u) << bad;
    }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(BankTest, ABankLeftUnderTheFormerGuestNameIsTakenOverFirst) {
    // Gives the guest name an account had before, or an empty string when there was none.
    bank.server_hooks().former_name_of = [](const std::string& account) {
        return account == "alia" ? std::string("invite_7") : std::string();
    };
    ASSERT_TRUE(
        game::SaveManager::save_bank("invite_7", engine::Variant{{"items", engine::Variant::array()}, {"sivres", 50}}));
    // alia has no bank file yet, so opening moves the guest's bank over. The 50 sivres arrive and
    // the old file is gone, which keeps them from being counted twice.
    bank.try_open(A);
    EXPECT_EQ(last_bank_sent(A)["sivres"].get<int64_t>(), 50);
    EXPECT_FALSE(std::filesystem::exists(game::SaveManager::bank_path("invite_7")));
    // Once the account has its own bank, a later file under the old name is left alone.
    ASSERT_TRUE(
        game::SaveManager::save_bank("invite_7", engine::Variant{{"items", engine::Variant::array()}, {"sivres", 9}}));
    later();
    bank.try_open(A);
    // Still 50: the 9 under the old name neither replace the account's sivres nor add to them.
    EXPECT_EQ(last_bank_sent(A)["sivres"].get<int64_t>(), 50);
}

}  // namespace
}  // namespace velmora::test
