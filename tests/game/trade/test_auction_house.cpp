// The auction house's rules on the server: listing with its fee and lots, buying with the
// seller paid in the bank and told, withdrawing, the 60-day expiry, the queries (lots,
// unit prices, ties, both languages), the file that survives a restart or is set aside
// when damaged, and a guest's conversion.
#include <gtest/gtest.h>

#include "bank_fixture.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/i18n/translation_service.hpp"
#include "game/text/loc.hpp"
#include "game/trade/auction_queries.hpp"
#include "game/trade/trade_manager.hpp"

namespace velmora::test {
namespace {

using game::AuctionHouse;
using game::AuctionQueries;

// Joins GoogleTest's fixture with BankFixture, which supplies the peers, bags, accounts, clocks
// and recorded messages used below. TEST_F builds a new object for each test, so no listing or
// purse carries over from one test to the next.
class AuctionTest : public ::testing::Test, public BankFixture {
protected:
    // Returns a live reference into the house's state, so a test can change a date or a seller in
    // place without going through a request. state() is dereferenced unchecked, so the file must
    // be readable.
    engine::Variant& listings() { return (*auction.file().state())["listings"]; }
    // Puts the item in the bag, lets time pass so the pace does not drop the request, then asks
    // for the sale. With held at 0 the bag receives exactly the lot. The value returned is the bag
    // item's uid, not the listing's id, and a refusal is not reported here, so the purse must
    // already cover the fee.
    int64_t sell(int peer, const char* path, int64_t quantity, int64_t price, int64_t held = 0) {
        const int64_t uid = give(peer, path, held ? held : quantity);
        later();
        auction.try_sell(peer, uid, quantity, price);
        return uid;
    }
    // Relies on new listings being appended at the end. Call it only while at least one listing
    // exists, since back() on an empty array is not valid.
    int64_t last_id() { return listings().back()["id"].get<int64_t>(); }
};

TEST(AuctionHelpers, FeesAndAmounts) {
    struct Case {
        int64_t price, fee;
    };
    // The fee is 2 % of the price, rounded up, and at least 1. A price of 50 gives exactly 1, 51
    // gives 1.02 and so 2, and 1001 gives 20.02 and so 21.
    for (const Case& c :
         {Case{1, 1}, Case{50, 1}, Case{51, 2}, Case{1000, 20}, Case{1001, 21}, Case{100000000, 2000000}})
        EXPECT_EQ(AuctionHouse::listing_fee(c.price), c.fee) << c.price;
    EXPECT_EQ(AuctionHouse::format_sivres(999), "999");
    EXPECT_EQ(AuctionHouse::format_sivres(1000), "1 000");
    EXPECT_EQ(AuctionHouse::format_sivres(1234567), "1 234 567");
    EXPECT_EQ(AuctionHouse::format_sivres(-1000), "-1 000");
    // The lowest int64_t has no positive counterpart, so a formatter that simply negated its input
    // would overflow here.
    EXPECT_EQ(AuctionHouse::format_sivres(std::numeric_limits<int64_t>::min()), "-9 223 372 036 854 775 808");
    // Multiplying this price before dividing would overflow int64_t. Only the sign is checked,
    // which is enough to catch a fee that wrapped below zero.
    EXPECT_GT(AuctionHouse::listing_fee(std::numeric_limits<int64_t>::max()), 0);
}

// Each row breaks at most the rule it names, with a purse that covers the fee unless the fee is
// the point. A refusal must give the expected text and leave both the purse and the house
// untouched.
TEST_F(AuctionTest, SellingChecksItsRulesInOrder) {
    struct Case {
        const char* name;
        const char* path;
        // held is the stack put in the bag, quantity the part offered for sale, and sivres what
        // the seller carries.
        int64_t held, quantity, price, sivres;
        std::string refusal;  // empty: listed
    };
    const std::string bad_price = engine::format_text(AuctionHouse::BAD_PRICE, "100 000 000");
    // The purses decide which rule answers. 100000000 is listed with exactly its fee of 2000000,
    // while 100000001 would cost 2000001 and comes with 5000000, so its refusal can only be about
    // the price. The three rows with 25 potions show that the lot size counts, not whether the
    // whole stack is sold.
    const std::vector<Case> cases = {
        {"top price", RING, 1, 1, 100000000, 2000000, ""},
        {"price above the top", RING, 1, 1, 100000001, 5000000, bad_price},
        {"price 0", RING, 1, 1, 0, 100, bad_price},
        {"lot of 10 out of 25", POTION, 25, 10, 100, 2, ""},
        {"lot of 5", POTION, 25, 5, 100, 2, AuctionHouse::BAD_LOT},
        {"all 25", POTION, 25, 25, 100, 2, AuctionHouse::BAD_LOT},
        {"more than held", RING, 1, 2, 100, 2, AuctionHouse::BAD_QUANTITY},
        {"exactly the fee", RING, 1, 1, 51, 2, ""},
        {"one sivre short of the fee", RING, 1, 1, 51, 1, engine::format_text(AuctionHouse::NO_FEE, "2")},
    };
    for (const Case& c : cases) {
        // A separate fixture per row gives an untouched purse, house and request clock, so the
        // sale needs no later() before it.
        BankFixture f;
        const int64_t uid = f.give(A, c.path, c.held);
        f.bags[A]->sivres = c.sivres;
        // The bank's sivres never pay a fee.
        ASSERT_TRUE(game::SaveManager::save_bank(
            "alia", engine::Variant{{"items", engine::Variant::array()}, {"sivres", 1000000000}}));
        f.auction.try_sell(A, uid, c.quantity, c.price);
        auto [ok, text] = f.result(A);
        EXPECT_EQ(ok, c.refusal.empty()) << c.name << ": " << text;
        // The continue keeps refused rows away from the checks below, which expect a listing and a
        // paid fee.
        if (!c.refusal.empty()) {
            EXPECT_EQ(text, c.refusal) << c.name;
            EXPECT_EQ(f.bags[A]->sivres, c.sivres) << c.name;
            EXPECT_EQ(f.auction.listing_count(), 0u) << c.name;
            continue;
        }
        // The fee leaves the purse at the moment of listing, whether or not the item is ever sold.
        EXPECT_EQ(f.bags[A]->sivres, c.sivres - AuctionHouse::listing_fee(c.price)) << c.name;
        ASSERT_EQ(f.auction.listing_count(), 1u) << c.name;
        // A partial lot leaves the rest under the same uid.
        if (c.quantity < c.held) {
            EXPECT_EQ(f.bags[A]->find_by_uid(uid)->quantity, c.held - c.quantity) << c.name;
        }
        // The seller sees the template's offers at once.
        EXPECT_EQ(f.to(A, "_receive_listings").size(), 1u) << c.name;
    }
    // The user directory is a global setting and the loop's fixtures have their own directories,
    // so it is pointed back at this test's directory before the test ends.
    engine::set_user_dir(dir.path);
}

// A and A2 are two characters of one account. A price of 10 costs a fee of 1, so with 1000 sivres
// each the purse can't be what stops the last sale.
TEST_F(AuctionTest, TwentyListingsPerAccountAcrossItsCharacters) {
    bags[A]->sivres = bags[A2]->sivres = 1000;
    for (int i = 0; i < 10; ++i) sell(A, RING, 1, 10);
    for (int i = 0; i < 10; ++i) sell(A2, RING, 1, 10);
    ASSERT_EQ(auction.listing_count(), 20u);
    // A has only ten listings of its own at this point. The refusal shows that the count covers
    // the account's twenty, not the character's ten.
    sell(A, RING, 1, 10);
    EXPECT_EQ(result(A).second, engine::format_text(AuctionHouse::TOO_MANY, 20));
    EXPECT_EQ(auction.listing_count(), 20u);
}

// Goes through the refusals first and the sale last, on one listing, so the final purchase also
// proves that none of the failed attempts used it up or altered it.
TEST_F(AuctionTest, BuyingPaysTheSellersBankAndTellsThem) {
    bags[B]->sivres = 10;
    sell(B, RING, 1, 300);
    const int64_t id = last_id();
    // One sivre below the price of 300, so the message must name a shortfall of 1.
    bags[A]->sivres = 299;
    later();
    auction.try_buy(A, id, 300);
    EXPECT_EQ(result(A).second, engine::format_text(AuctionHouse::SHORT, "1"));
    bags[A]->sivres = 1000;
    later();
    // The buyer sends the price they saw. 250 differs from the listed 300, so the request is
    // refused although the purse holds 1000.
    auction.try_buy(A, id, 250);
    EXPECT_EQ(result(A).second, AuctionHouse::PRICE_CHANGED);
    later();
    // This attempt by the buyer's other character has no check of its own. The purchase further
    // down shows that the listing is still there afterwards.
    auction.try_buy(A2, id, 300);
    later();
    auction.try_buy(B, id, 300);
    // B carries 4 sivres after the fee, far less than 300, yet hears OWN: ownership is checked
    // before the purse.
    EXPECT_EQ(result(B).second, AuctionHouse::OWN);
    sent.clear();
    later();
    auction.try_buy(A, id, 300);
    EXPECT_TRUE(result(A).first) << result(A).second;
    EXPECT_EQ(bags[A]->sivres, 700);
    ASSERT_EQ(bags[A]->items.size(), 1u);
    // Exactly the price, in the bank, none of it carried.
    EXPECT_EQ(bank_sivres("brun"), 300);
    // The fee for 300 is 6, paid when the ring was listed. The sale itself adds nothing to the
    // purse.
    EXPECT_EQ(bags[B]->sivres, 10 - 6);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].first, B);
    EXPECT_EQ(chat[0].second,
              engine::format_text(AuctionHouse::SALE_NOTICE, "Alia", "Anneau de rubis du veilleur", "300"));
    // A seller who is present is also sent the new state of the bank, not just the chat line.
    EXPECT_EQ(last_bank_sent(B)["sivres"].get<int64_t>(), 300);
    later();
    // The id of a sold listing stays invalid, so a buyer acting on an old page is told it is gone.
    auction.try_buy(A2, id, 300);
    EXPECT_EQ(result(A2).second, AuctionHouse::GONE);
}

TEST_F(AuctionTest, AFullBagRefusesAndTheListingStays) {
    bags[B]->sivres = 10;
    sell(B, RING, 1, 100);
    // The purse covers the price ten times over, which leaves the full bag as the sole obstacle.
    bags[A]->sivres = 1000;
    while (bags[A]->items.size() < game::PlayerInventory::MAX_BAG_SLOTS) bags[A]->add_item_unchecked(trade_item(HAT));
    later();
    auction.try_buy(A, last_id(), 100);
    EXPECT_FALSE(result(A).first);
    EXPECT_EQ(auction.listing_count(), 1u);
    // No sivres may leave the purse when the item can't be handed over.
    EXPECT_EQ(bags[A]->sivres, 1000);
}

TEST_F(AuctionTest, AnOfflineSellerHearsFourSecondsAfterTheNextEntry) {
    bags[B]->sivres = 10;
    sell(B, RING, 1, 100);
    // B leaves before the purchase, so the sale notice has to be stored instead of being said at
    // once.
    present.erase(B);
    bags[A]->sivres = 1000;
    later();
    auction.try_buy(A, last_id(), 100);
    EXPECT_TRUE(chat.empty());
    // Back, and gone again within the 4 s: the notice waits.
    present.insert(B);
    auction.deliver_notices(B);
    present.erase(B);
    // The delay is measured on the fixture's millisecond clock, so the test moves now itself and
    // passes 0.0 to advance(), which is what checks for notices that are due.
    now += AuctionHouse::NOTICE_DELAY_MS;
    auction.advance(0.0);
    EXPECT_TRUE(chat.empty());
    present.insert(B);
    auction.deliver_notices(B);
    // Stops one millisecond early to pin the limit: nothing is said at NOTICE_DELAY_MS - 1, and
    // the notice comes at exactly NOTICE_DELAY_MS.
    now += AuctionHouse::NOTICE_DELAY_MS - 1;
    auction.advance(0.0);
    EXPECT_TRUE(chat.empty());
    now += 1;
    auction.advance(0.0);
    ASSERT_EQ(chat.size(), 1u);
    // The suffix sets a sale made during an absence apart from one announced as it happens.
    EXPECT_TRUE(chat[0].second.ends_with(AuctionHouse::ABSENT_SUFFIX));
    // Delivered once, and gone from the file.
    auction.deliver_notices(B);
    now += AuctionHouse::NOTICE_DELAY_MS;
    auction.advance(0.0);
    EXPECT_EQ(chat.size(), 1u);
    EXPECT_TRUE((*engine::read_json(dir.path / "hdv.json"))["notices"].empty());
}

TEST_F(AuctionTest, WithdrawingGivesTheItemBackOnlyToItsAccount) {
    bags[A]->sivres = 10;
    const int64_t uid = sell(A, RING, 1, 100);
    (void)uid;
    const int64_t id = last_id();
    later();
    auction.try_cancel(B, id);
    // Another account's listing is answered as if there were none to withdraw, and it stays in
    // place.
    EXPECT_EQ(result(B).second, AuctionHouse::NO_LISTING);
    EXPECT_EQ(auction.listing_count(), 1u);
    // Any character of the account may take it back.
    later();
    auction.try_cancel(A2, id);
    EXPECT_TRUE(result(A2).first);
    EXPECT_EQ(auction.listing_count(), 0u);
    EXPECT_EQ(bags[A2]->items.size(), 1u);
    // The fee of 2 is not given back on withdrawal. A paid it, so A's purse shows 8 although A2
    // received the ring.
    EXPECT_EQ(bags[A]->sivres, 8);
}

// Expiry runs on unix_now, in seconds, not on the millisecond clock that paces requests and
// notices.
TEST_F(AuctionTest, ExpiryToTheSecondIntoTheBankWithOnePushPerSeller) {
    bags[B]->sivres = 10;
    sell(B, RING, 1, 100);
    sell(B, HAT, 1, 100);
    const int64_t listed = unix_now;
    // A listing dated in the future is brought back to now; none lives past its term.
    listings()[1]["created"] = listed + 10 * AuctionHouse::LISTING_DURATION;
    // One second before the term. The first listing must survive, and the second, dated ten terms
    // ahead, must have its date lowered to this very second.
    unix_now = listed + AuctionHouse::LISTING_DURATION - 1;
    auction.expire_listings();
    EXPECT_EQ(auction.listing_count(), 2u);
    EXPECT_EQ(listings()[1]["created"].get<int64_t>(), unix_now);
    // Undoes the corrected date. Left at unix_now, the second listing would have nearly a whole
    // term to run and would not expire with the first.
    listings()[1]["created"] = listed;
    sent.clear();
    unix_now = listed + AuctionHouse::LISTING_DURATION;
    auction.expire_listings();
    EXPECT_EQ(auction.listing_count(), 0u);
    EXPECT_EQ(bank_entries("brun"), 2u);
    EXPECT_EQ(chat.size(), 2u);
    // Two items came back and two chat lines were said, but the bank is sent once per seller, not
    // once per item.
    EXPECT_EQ(to(B, "_receive_bank_part").size(), 1u);
}

// The newest listing is withdrawn before the restart, so id 1 is the highest one still listed. Ids
// derived from the remaining listings would hand out 2 again; the stored counter must prevent
// that.
TEST_F(AuctionTest, TheFileSurvivesARestartAndIdsKeepGrowing) {
    bags[A]->sivres = 100;
    sell(A, RING, 1, 40);
    sell(A, RING, 1, 50);
    later();
    auction.try_cancel(A, last_id());
    const int64_t highest = 2;
    // hdv.json keeps the ids and notices; the listings are in their part.
    EXPECT_FALSE(engine::read_json(dir.path / "hdv.json")->contains("listings"));
    EXPECT_EQ((*engine::read_json(auction.file().part_path(0)))["listings"].size(), 1u);
    game::AuctionHouse restarted(game::AuctionFile(dir.path / "hdv.json"));
    // Hooks and journal belong to the running object, not to the file, so a new house needs both
    // before it can serve a request.
    restarted.server_hooks() = auction.server_hooks();
    restarted.set_journal(&journal);
    EXPECT_EQ(restarted.listing_count(), 1u);
    const int64_t uid = give(A, RING);
    later();
    restarted.try_sell(A, uid, 1, 70);
    // A reused id would let a request made for the withdrawn listing reach a different item.
    EXPECT_GT((*restarted.file().state())["listings"].back()["id"].get<int64_t>(), highest);
}

TEST_F(AuctionTest, AnOldSingleFileIsSplitAtTheStartNotAtAPlayersSale) {
    // 1,200 listings held by hdv.json itself: three parts' worth.
    engine::Variant listings = engine::Variant::array();
    for (int64_t id = 1; id <= 1200; ++id)
        listings.push_back(engine::Variant{{"id", id},
                                           {"seller", "brun"},
                                           {"seller_name", "Brun"},
                                           {"price", 10},
                                           {"created", 0},
                                           {"item", {{"template_path", RING}, {"quantity", 1}}}});
    write_raw(dir.path / "hdv.json",
              engine::dump_json(engine::Variant{{"next_id", 1201}, {"listings", listings}}, 1, '\t'));
    // A second house over the same path stands in for a server start. The fixture's own house is
    // used only to lend its hooks.
    game::AuctionHouse started(game::AuctionFile(dir.path / "hdv.json"));
    started.server_hooks() = auction.server_hooks();
    started.set_journal(&journal);
    // load() is called outright, so the split must be finished before a player makes a request.
    ASSERT_TRUE(started.load());
    EXPECT_FALSE(engine::read_json(dir.path / "hdv.json")->contains("listings"));
    // 1200 listings at 500 to a part give 500, 500 and 200.
    for (int64_t part : {0, 1, 2})
        EXPECT_EQ((*engine::read_json(started.file().part_path(part)))["listings"].size(), part < 2 ? 500u : 200u);
    // With nothing left to split, the next sale does not have to carry the cost of rewriting the
    // whole house.
    EXPECT_FALSE(started.file().needs_split());
    // A restart reads the parts back whole.
    game::AuctionHouse restarted(game::AuctionFile(dir.path / "hdv.json"));
    // Asking for the count is enough to have the parts read; no explicit load() is needed.
    EXPECT_EQ(restarted.listing_count(), 1200u);
}

TEST_F(AuctionTest, ADamagedFileIsSetAsideAndABlockedOneRefusesChanges) {
    // Three kinds of damage: valid JSON whose listings is a number, text that is not JSON, and
    // JSON whose root is an array instead of an object.
    for (const char* bad : {"{\"listings\": 3}", "pas du json", "[1, 2]"}) {
        write_raw(dir.path / "hdv.json", bad);
        game::AuctionHouse house(game::AuctionFile(dir.path / "hdv.json"));
        // After a damaged file the house still works, with an empty state. A null state would mean
        // changes are refused, as in the blocked case below.
        ASSERT_NE(house.file().state(), nullptr) << bad;
        EXPECT_EQ(house.listing_count(), 0u) << bad;
        bool aside = false;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            aside = aside || e.path().filename().string().starts_with("hdv.json.corrompu_");
        EXPECT_TRUE(aside) << bad;
    }
    // A damaged part is set aside too; the others are read.
    write_raw(dir.path / "hdv" / "part_3.json", "{\"listings\": 5}");
    {
        game::AuctionHouse house(game::AuctionFile(dir.path / "hdv.json"));
        EXPECT_NE(house.file().state(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(dir.path / "hdv" / "part_3.json"));
    }
    // A file the system will not hand over: every change is refused, the file left alone.
    const auto blocked = dir.path / "blocked" / "hdv.json";
    // A directory stands where the file should be, so it exists but can't be read as a file. That
    // is different from damage, and must not lead to an empty house replacing it.
    std::filesystem::create_directories(blocked);
    // The braces matter. With parentheses, this line would declare a function taking an
    // AuctionFile parameter named blocked, not an object.
    game::AuctionHouse house{game::AuctionFile(blocked)};
    house.server_hooks() = auction.server_hooks();
    house.set_journal(&journal);
    const int64_t uid = give(A, RING);
    bags[A]->sivres = 100;
    house.try_sell(A, uid, 1, 10);
    EXPECT_TRUE(house.file().blocked());
    EXPECT_EQ(result(A).second, AuctionHouse::UNAVAILABLE);
    // The purse would have covered the fee of 1, and it must not be charged for a sale that can't
    // be recorded.
    EXPECT_EQ(bags[A]->sivres, 100);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

// Covers both ways a guest's name is replaced: by a direct call while the house runs, and by the
// renamed_to hook when a file is loaded.
TEST_F(AuctionTest, AConvertedGuestKeepsItsListingsAndNotices) {
    accounts[B] = "invite_42";
    bags[B]->sivres = 10;
    sell(B, RING, 1, 100);
    sell(B, HAT, 1, 100);
    present.erase(B);
    bags[A]->sivres = 1000;
    later();
    // last_id() is the hat, sold while B is away. The ring stays listed, so both a listing and a
    // waiting notice carry the guest's name when it changes.
    auction.try_buy(A, last_id(), 100);
    auction.rename_account("invite_42", "brun");
    accounts[B] = "brun";
    present.insert(B);
    EXPECT_EQ(listings()[0]["seller"].get<std::string>(), "brun");
    // The peer now answers to the new account, so the notice is found only if the rename reached
    // the notices too.
    auction.deliver_notices(B);
    now += AuctionHouse::NOTICE_DELAY_MS;
    auction.advance(0.0);
    EXPECT_EQ(chat.size(), 1u);
    // A conversion cut short before this file followed is finished at the next load.
    listings()[0]["seller"] = "invite_42";
    ASSERT_TRUE(engine::write_text_atomic(dir.path / "hdv.json", *auction.file().text()));
    game::AuctionHouse restarted(game::AuctionFile(dir.path / "hdv.json"));
    restarted.server_hooks() = auction.server_hooks();
    // The hook returns the new name, or an empty string for an account that was not renamed. It
    // must be set before the listings are first loaded, because that is when old names are
    // replaced.
    restarted.server_hooks().renamed_to = [](const std::string& old) {
        return old == "invite_42" ? std::string("brun") : std::string();
    };
    restarted.set_journal(&journal);
    EXPECT_EQ(restarted.listing_count(), 1u);
    // Reads the part from disk, so the corrected name must have been saved and not just held in
    // memory.
    EXPECT_EQ((*engine::read_json(restarted.file().part_path(0)))["listings"][0]["seller"].get<std::string>(), "brun");
}

TEST_F(AuctionTest, PacedRequestsAreDropped) {
    bags[A]->sivres = 100;
    const int64_t uid = give(A, RING);
    const int64_t other = give(A, HAT);
    auction.try_sell(A, uid, 1, 10);
    // No later() separates this from the sale above, so it is dropped and the hat stays in the
    // bag.
    auction.try_sell(A, other, 1, 10);
    EXPECT_EQ(auction.listing_count(), 1u);
    sent.clear();
    auction.try_summary(A, engine::Variant::object());
    // Summary and browse are paced separately: this browse is answered right after a summary,
    // while the second summary that follows is not.
    auction.try_browse(A, engine::Variant::object());
    auction.try_summary(A, engine::Variant::object());
    EXPECT_EQ(to(A, "_receive_summary").size(), 1u);
    EXPECT_EQ(to(A, "_receive_listings").size(), 1u);
    // Not at the auction house: dropped without a word.
    near.erase(A);
    later();
    // Enough time has passed and the hat is still in the bag, so the silence comes from the
    // distance alone.
    auction.try_sell(A, other, 1, 10);
    EXPECT_EQ(to(A, "_receive_result").size(), 0u);
}

// Writes listings straight into the state, so queries can be tested without fees, bags, listing
// limits or request pacing.
class AuctionQueryTest : public AuctionTest {
protected:
    // Takes the next id and moves the counter on, so ids rise in call order, which the tie check
    // needs. The default seller differs from the account that browses.
    void list(const char* path, int64_t quantity, int64_t price, const std::string& seller = "brun") {
        engine::Variant& state = *auction.file().state();
        const int64_t id = state["next_id"].get<int64_t>();
        state["next_id"] = id + 1;
        engine::Variant item = game::SaveManager::serialize_item(trade_item(path, quantity));
        item.erase("uid");
        state["listings"].push_back(engine::Variant{{"id", id},
                                                    {"seller", seller},
                                                    {"seller_name", "X"},
                                                    {"item", item},
                                                    {"price", price},
                                                    {"created", unix_now}});
    }
    // The asker is fixed to alia, so a listing counts as the asker's own when its seller is alia.
    AuctionQueries::Reply browse(const engine::Variant& filters) {
        return AuctionQueries::browse(listings(), "alia", AuctionQueries::read_filter(filters), unix_now);
    }
};

TEST_F(AuctionQueryTest, LotsUnitPricesAndTies) {
    // As unit prices these are 2.5, 9, 8 and 10, so the dearest lot is the cheapest per potion.
    list(POTION, 100, 250);
    list(POTION, 10, 90);
    list(POTION, 10, 80);
    list(POTION, 1, 10);
    list(RING, 1, 10);
    list(RING, 1, 10);
    list(HAT, 1, 5, "alia");
    // A stackable template: one entry per lot size, the cheapest, with its count.
    auto lots = browse(engine::Variant{{"template", POTION}});
    ASSERT_EQ(lots.results.size(), 3u);
    EXPECT_EQ(lots.results[0]["item"]["quantity"].get<int64_t>(), 1);
    // Of the two lots of ten, the one at 80 represents the size, and lot_count still reports both.
    EXPECT_EQ(lots.results[1]["price"].get<int64_t>(), 80);
    EXPECT_EQ(lots.results[1]["lot_count"].get<int64_t>(), 2);
    EXPECT_EQ(lots.results[2]["item"]["quantity"].get<int64_t>(), 100);
    // Everything by unit price: 2.5, 8, 9, then the 10s by id.
    auto all = browse(engine::Variant::object());
    ASSERT_EQ(all.results.size(), 7u);
    EXPECT_EQ(all.results[0]["price"].get<int64_t>(), 250);
    // The asker's own hat at 5 falls between 2.5 and 8: own listings also appear in the general
    // results.
    EXPECT_EQ(all.results[1]["price"].get<int64_t>(), 5);
    EXPECT_EQ(all.results[2]["price"].get<int64_t>(), 80);
    EXPECT_LT(all.results[4]["id"].get<int64_t>(), all.results[5]["id"].get<int64_t>());
    // Only the own listings.
    auto none = browse(engine::Variant{{"category", "none"}});
    EXPECT_TRUE(none.results.empty());
    ASSERT_EQ(none.mine.size(), 1u);
    EXPECT_TRUE(none.mine[0]["mine"].get<bool>());
    // The reply marks ownership with a flag and does not give out the seller's account name.
    EXPECT_FALSE(none.mine[0].contains("seller"));
    // A summary row's price is a unit price.
    auto rows =
        AuctionQueries::summary(listings(), "alia", AuctionQueries::read_filter(engine::Variant::object()), unix_now);
    for (const auto& row : rows.results)
        if (row["template"] == POTION) {
            // 250 for 100 potions. The price has to be a floating-point number, as whole sivres
            // would turn 2.5 into 2.
            EXPECT_DOUBLE_EQ(row["min_price"].get<double>(), 2.5);
        }
}

TEST_F(AuctionQueryTest, FiltersAreCheckedAndSearchBothLanguages) {
    engine::TranslationService service;
    game::Loc loc(service);
    game::Loc::Setup setup;
    // The language is French, yet the English name below must match as well.
    setup.system_language = "fr";
    setup.settings_file = dir.path / "language.cfg";
    loc.start(setup);
    list(RING, 1, 10);
    list(POTION, 1, 10);
    list(HAT, 1, 10);
    struct Case {
        engine::Variant filter;
        size_t results;
    };
    // There are three listings, so 3 means the filter was ignored. Values of the wrong type and an
    // overlong text are dropped that way, while a well-formed path that matches no listing gives
    // 0. Text is matched without regard to case or outer spaces.
    const std::vector<Case> cases = {
        {engine::Variant{{"text", "  RUBIS "}}, 1},
        {engine::Variant{{"text", "ruby ring"}}, 1},
        {engine::Variant{{"text", "Potion"}}, 1},
        {engine::Variant{{"category", "potion"}}, 1},
        {engine::Variant{{"category", "equipment"}, {"slot", 2}}, 1},
        {engine::Variant{{"template", "../../etc/passwd"}}, 0},
        {engine::Variant{{"template", 12}}, 3},
        {engine::Variant{{"slot", "deux"}}, 3},
        {engine::Variant{{"text", std::string(5000, 'a')}}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(browse(c.filter).results.size(), c.results) << c.filter.dump();
    // A listing whose template has gone is in no result, but still the seller's own.
    listings()[0]["item"]["template_path"] = "Items/plus_la";
    listings()[0]["seller"] = "alia";
    auto reply = browse(engine::Variant::object());
    // Three listings are stored, but the one with the missing template is left out. It still
    // appears under mine, so its seller can find it and take it back.
    EXPECT_EQ(reply.results.size(), 2u);
    EXPECT_EQ(reply.mine.size(), 1u);
}

}  // namespace
}  // namespace velmora::test
