// The town's services on the authority: what each one takes and gives, what it refuses with
// nothing taken, and, online, the server that serves only the character standing by the
// avatar and tells each refusal once, in a line the client translates.
#include <functional>
#include <map>

#include "game/data/currency.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/mystic_system.hpp"
#include "game/hud/alchimiste.hpp"
#include "game/hud/service_npc.hpp"
#include "game/hud/vendeuse.hpp"
#include "game/net/network_manager.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Variant;
using engine::Vec2;
using game::GemCost;
using game::GemSystem;
using game::ItemData;
using game::PlayerInventory;

namespace {

// Town::place stocks this pet at 750 sivres, behind an entry whose item is empty; the purchase
// case counts it in the bag by this same path.
constexpr const char* ARAIGNEE = "Items/Familiers/familier_araignee";
constexpr const char* SUPERIOR = "Items/poudres/poudre_superieure";

// A recipe of 20 sivres and 3 minor powder per potion.
std::shared_ptr<const ItemData> dear_recipe() {
    // The template is copied before it is changed, so the costs set below belong to this recipe
    // alone and the loaded potion template keeps its own.
    auto made = std::make_shared<ItemData>(*ItemData::load_template(test::MANA_POTION));
    // The cases rest on these per-potion costs: 5 potions take 5 × 20 = 100 sivres and 5 × 3 = 15
    // powder, so 14 powder is one short.
    made->craft_sivres_cost = 20;
    made->craft_powder = ItemData::load_template(test::POWDER);
    made->craft_powder_amount = 3;
    return made;
}

// Finds a service's row by its exact class name. The loop binds rows by reference, so the result
// refers into SERVICES itself and not to a copy.
const game::ServiceNpc::Service& service_row(std::string_view class_name) {
    for (const auto& row : game::ServiceNpc::SERVICES)
        if (row.class_name == class_name) return row;
    // A name missing from the table ends the setup here with an exception, so no town is built
    // with a character left out.
    throw std::runtime_error("no such service");
}

// Every service character of the town, placed around a point (the vendor and the alchemist
// with a stock and recipes of their own).
struct Town {
    // Both pointers only observe: add_child takes over the unique_ptr, so the nodes belong to the
    // tree and the pointers last only as long as it does.
    game::Vendeuse* vendor = nullptr;
    game::Alchimiste* alchemist = nullptr;
    // Order matters to arrange, which picks each character's axis from its index: the vendor is 0,
    // the alchemist 1, the five plain services 2 to 6.
    std::vector<engine::WorldNode*> all;

    // Builds the whole town under one root. The online tests call it once for the server's tree
    // and once for the client's, so both hold a vendor and an alchemist of the same names.
    static Town place(engine::Node& root, Vec2 at, double distance = 100) {
        Town town;
        auto vendor = std::make_unique<game::Vendeuse>();
        vendor->set_name("Vendeuse");
        std::string error;
        // The result is dereferenced at once, so this JSON has to parse. Requests count only the
        // offered rows: the wolf is 0, the spider is 1 although an empty entry precedes it, and 2
        // is already past the end.
        vendor->stock = *game::ShopEntry::list_from(
            Variant::parse(R"([{"item": "Items/Familiers/familier_loup", "price": 500}, {"item": ""},
                              {"item": "Items/Familiers/familier_araignee", "price": 750}])"),
            error);
        town.vendor = root.add_child(std::move(vendor));
        auto alchemist = std::make_unique<game::Alchimiste>();
        alchemist->set_name("Alchimiste");
        // The null entry is there to be passed over: the craft cases ask for index 0 and expect
        // the 20 sivre recipe behind it.
        alchemist->recipes = {nullptr, dear_recipe()};
        town.alchemist = root.add_child(std::move(alchemist));
        town.all = {town.vendor, town.alchemist};
        // Each name must match a class_name in SERVICES exactly, or service_row throws.
        for (const char* kind : {"Forgeron", "Bijoutiere", "Bibliothecaire", "Mystique", "Coloriste"})
            town.all.push_back(root.add_child(std::make_unique<game::ServiceNpc>(service_row(kind))));
        town.arrange(at, distance);
        return town;
    }
    // Each character exactly `distance` away from `at`, along the four axes in turn.
    void arrange(Vec2 at, double distance) {
        // Moving along an axis keeps the distance exact, with no rounding of a diagonal, which the
        // 220 and 221 cases need. Around (500, 500) at 100 the vendor lands on (600, 500) and the
        // alchemist on (500, 600); index 4 wraps round to the vendor's own spot.
        const Vec2 axes[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (size_t i = 0; i < all.size(); ++i) all[i]->set_position(at + axes[i % 4] * distance);
    }
};

// GoogleTest builds a new fixture for each TEST_F, but the table tests run all their cases in this
// one world, so they have to reset the bag, the worn items and the purse between cases.
struct OfflineServices : ::testing::Test, test::PlayerWorld {
    velmora::testing::GamePeer* game = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    Town town;

    void SetUp() override {
        game = &offline();
        avatar = add_avatar(*game, 1);
        // The avatar stands on the very point the town is arranged around, which puts it 100 from
        // each character.
        avatar->set_position({500, 500});
        town = Town::place(*game->tree.root(), {500, 500});
        step();
    }
    PlayerInventory& bag() { return avatar->inventory(); }
    // Fills with hats because each one takes an entry of its own, so every pass brings the loop
    // nearer its end, and because the full bag test then smelts two of them.
    void fill_bag() {
        while (bag().items.size() < PlayerInventory::MAX_BAG_SLOTS)
            bag().add_item_unchecked(test::make_item(test::APPRENTICE_HAT));
    }
};

// What a case may look at afterwards: the purse and the count of every template that moved.
struct Snapshot {
    // Taken before and after a service and compared as a whole. Only the bag's entries are
    // counted; of the worn items, nothing shows here but their effect on max_vitality.
    int64_t sivres = 0;
    std::map<std::string, int64_t> counts;
    // Catches what the totals would hide: one stack of 14 split into 10 and 4 leaves the count at
    // 14 but makes two entries.
    size_t entries = 0;
    double max_vitality = 0;
    // The defaulted comparison covers every member, so a field added to the struct joins the
    // refusal checks without further work.
    bool operator==(const Snapshot&) const = default;
};

// Reaches the avatar through the bag's parent node; for a bag with any other parent the vitality
// is recorded as 0. Quantities are summed per template path, so several stacks of one item give a
// single count.
Snapshot snapshot(const PlayerInventory& bag) {
    const auto* avatar = dynamic_cast<const game::PlayerCharacter*>(bag.get_parent());
    Snapshot out{bag.sivres, {}, bag.items.size(), avatar ? avatar->stats()->max_vitality : 0.0};
    for (const ItemData& item : bag.items) out.counts[item.record_path()] += item.quantity;
    return out;
}

}  // namespace

// Setups often leave a small odd sum beyond the price, such as 7 sivres over the fusion's cost.
// Finding exactly that remainder afterwards proves the price was taken once and in full.
TEST_F(OfflineServices, EachServiceChargesWhatItsRuleSaysAndGivesItsProduct) {
    const std::string gem3 = test::AMETHYST_GEM;
    const std::string gem4 = GemSystem::gem_path("amethyste", 4);
    // Costs are asked of GemSystem instead of being written out, so the expectations follow its
    // tables. The dereference relies on rank 3 having a fusion cost.
    const GemCost upgrade = *GemSystem::upgrade_cost(3);
    const GemCost socket = GemSystem::socket_cost(3);
    const GemCost unsocket = GemSystem::unsocket_cost(3);
    // The three steps run in order on the shared fixture, which is passed in as an argument. The
    // snapshot given to check is taken after setup, so it already contains what setup handed out.
    struct Case {
        const char* what;
        std::function<void(OfflineServices&)> setup;
        std::function<PlayerInventory::ServiceAnswer(OfflineServices&)> act;
        std::function<void(OfflineServices&, const Snapshot& before)> check;
    };
    const Case cases[] = {
        {"buy the row after the empty one", [](OfflineServices& w) { w.bag().sivres = 1000; },
         [](OfflineServices& w) { return w.bag().request_buy(w.town.vendor, 1); },
         [](OfflineServices& w, const Snapshot&) {
             // 1000 - 750 = 250, the price of the spider and not of the wolf, which shows that
             // index 1 skipped the empty entry.
             EXPECT_EQ(w.bag().sivres, 250);
             EXPECT_EQ(w.bag().count_of(ARAIGNEE), 1);
         }},
        {"craft 5 at 20 sivres and 3 powder",
         [](OfflineServices& w) {
             // Exactly the cost of five potions, so both the purse and the powder must end at 0.
             w.bag().sivres = 100;
             test::PlayerWorld::give(w.avatar, test::POWDER, 15);
         },
         [](OfflineServices& w) { return w.bag().request_craft_potion(w.town.alchemist, 0, 5); },
         [](OfflineServices& w, const Snapshot&) {
             EXPECT_EQ(w.bag().sivres, 0);
             EXPECT_EQ(w.bag().count_of(test::POWDER), 0);
             EXPECT_EQ(w.bag().count_of(test::MANA_POTION), 5);
         }},
        {"smelt a socketed hat and a cape: powder and the gem back",
         [](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, test::APPRENTICE_HAT);
             // The gem has to be set before the cape is given, while the hat is still the last
             // entry of the bag.
             w.bag().items.back().set_socketed_gem(test::AMETHYST_GEM);
             test::PlayerWorld::give(w.avatar, test::APPRENTICE_CAPE);
         },
         [](OfflineServices& w) {
             return w.bag().request_smelt({w.bag().items[0].uid, w.bag().items[1].uid});
         },
         [](OfflineServices& w, const Snapshot&) {
             EXPECT_EQ(w.bag().count_of(test::APPRENTICE_HAT) + w.bag().count_of(test::APPRENTICE_CAPE), 0);
             EXPECT_EQ(w.bag().count_of(test::AMETHYST_GEM), 1);
             EXPECT_GT(w.bag().count_of(test::POWDER), 0);
         }},
        {"fuse three rank-3 gems",
         [upgrade](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, test::AMETHYST_GEM, 3);
             test::PlayerWorld::give(w.avatar, upgrade.powder.c_str(), upgrade.powder_amount);
             // The 7 extra sivres must survive the fusion; the gems and the powder are given in
             // the exact amounts and must run out.
             w.bag().sivres = upgrade.sivres + 7;
         },
         [gem3](OfflineServices& w) { return w.bag().request_jeweler("upgrade", 0, gem3); },
         [gem3, gem4, upgrade](OfflineServices& w, const Snapshot&) {
             EXPECT_EQ(w.bag().count_of(gem3), 0);
             EXPECT_EQ(w.bag().count_of(gem4), 1);
             EXPECT_EQ(w.bag().count_of(upgrade.powder), 0);
             EXPECT_EQ(w.bag().sivres, 7);
         }},
        {"socket a gem into the worn amulet: its bonus at once",
         [socket](OfflineServices& w) {
             const int64_t amulet = test::PlayerWorld::give(w.avatar, test::AMULET);
             // The amulet is worn before the snapshot is taken, so its own bonus is already in
             // before.max_vitality and the later rise comes from the gem alone.
             ASSERT_TRUE(w.bag().equip_item("amulet", amulet));
             test::PlayerWorld::give(w.avatar, test::AMETHYST_GEM);
             test::PlayerWorld::give(w.avatar, socket.powder.c_str(), socket.powder_amount);
             w.bag().sivres = socket.sivres;
         },
         [gem3](OfflineServices& w) {
             return w.bag().request_jeweler("socket", w.bag().equipped.at("amulet").uid, gem3);
         },
         [gem3](OfflineServices& w, const Snapshot& before) {
             EXPECT_EQ(w.bag().equipped.at("amulet").socketed_gem_path, gem3);
             EXPECT_EQ(w.bag().count_of(gem3), 0);
             EXPECT_EQ(w.bag().sivres, 0);
             EXPECT_GT(w.avatar->stats()->max_vitality, before.max_vitality);
         }},
        {"unsocket the gem of a bag ring",
         [unsocket](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, test::RUBY_RING);
             w.bag().items.back().set_socketed_gem(test::AMETHYST_GEM);
             test::PlayerWorld::give(w.avatar, unsocket.powder.c_str(), unsocket.powder_amount);
             // One sivre more than the cost, to be found again at the end.
             w.bag().sivres = unsocket.sivres + 1;
         },
         [](OfflineServices& w) { return w.bag().request_jeweler("unsocket", w.bag().items[0].uid, ""); },
         [gem3](OfflineServices& w, const Snapshot&) {
             EXPECT_TRUE(w.bag().items[0].socketed_gem_path.empty());
             EXPECT_EQ(w.bag().count_of(gem3), 1);
             EXPECT_EQ(w.bag().sivres, 1);
         }},
        {"sacrifice two copies of a hat",
         [](OfflineServices& w) {
             // Three hats: the first is the target and the other two are its copies, so one hat
             // remains.
             for (int i = 0; i < 3; ++i) test::PlayerWorld::give(w.avatar, test::APPRENTICE_HAT);
         },
         [](OfflineServices& w) {
             return w.bag().request_sacrifice(w.bag().items[0].uid, {w.bag().items[1].uid, w.bag().items[2].uid});
         },
         [](OfflineServices& w, const Snapshot&) { EXPECT_EQ(w.bag().count_of(test::APPRENTICE_HAT), 1); }},
        {"reroll a line of the amulet for its cost",
         [](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, test::AMULET);
             // The cost is worked out from the item itself, so it is read while the amulet is the
             // bag's only entry, before the powder joins it.
             const auto cost = game::MysticSystem::cost_for(w.bag().items[0]);
             for (const auto& [powder, amount] : cost.powders)
                 test::PlayerWorld::give(w.avatar, powder.c_str(), amount);
             w.bag().sivres = cost.sivres + 3;
         },
         [](OfflineServices& w) {
             const auto lines = game::MysticSystem::rerollable_stats(w.bag().items[0]);
             return w.bag().request_mystic(w.bag().items[0].uid, lines.at(0));
         },
         [](OfflineServices& w, const Snapshot&) {
             EXPECT_EQ(w.bag().sivres, 3);
             // The amulet alone is left: every powder stack was given in the exact amount and is
             // used up.
             EXPECT_EQ(w.bag().items.size(), 1u);
             EXPECT_FALSE(w.bag().items[0].mystic_stat.empty());
         }},
        {"recolour, channels clamped and opaque", [](OfflineServices& w) { w.bag().sivres = 1500; },
         [](OfflineServices& w) {
             return w.bag().request_recolor({engine::Color(2, 0, 0, 0.5), engine::Color(0, 1, 0),
                                             engine::Color(0, 0, 1), engine::Color(0.5, 0.5, 0.5)});
         },
         [](OfflineServices& w, const Snapshot&) {
             // 1500 - 500 puts the price at 1000 sivres. The first colour asked for red 2 and
             // alpha 0.5; red is clamped to 1 and alpha is raised to 1.
             EXPECT_EQ(w.bag().sivres, 500);
             EXPECT_EQ(w.avatar->get_colors()[0], engine::Color(1, 0, 0, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one avatar, and several address items[0] and items[1] by position, so
        // leftovers from an earlier case would shift what they name.
        bag().items.clear();
        bag().equipped.clear();
        bag().sivres = 0;
        c.setup(*this);
        const Snapshot before = snapshot(bag());
        EXPECT_EQ(c.act(*this), PlayerInventory::ServiceAnswer::done);
        c.check(*this, before);
    }
}

// Each case must answer refused and also leave the snapshot and the avatar's colours as they were,
// so a service that takes payment and then refuses would fail here.
TEST_F(OfflineServices, ARefusedServiceTakesNothing) {
    struct Case {
        const char* what;
        std::function<void(OfflineServices&)> setup;
        std::function<PlayerInventory::ServiceAnswer(OfflineServices&)> act;
    };
    auto hat = [](OfflineServices& w, int n) {
        for (int i = 0; i < n; ++i) test::PlayerWorld::give(w.avatar, test::APPRENTICE_HAT);
    };
    // Several cases stop one step from success, so that a comparison off by one shows: 749 sivres
    // for a price of 750, row 2 when rows 0 and 1 are offered, 14 powder for 15.
    const Case cases[] = {
        {"a purchase short of sivres", [](OfflineServices& w) { w.bag().sivres = 749; },
         [](OfflineServices& w) { return w.bag().request_buy(w.town.vendor, 1); }},
        {"a row past the offered ones", [](OfflineServices& w) { w.bag().sivres = 5000; },
         [](OfflineServices& w) { return w.bag().request_buy(w.town.vendor, 2); }},
        {"a craft of 5 with 14 powder",
         [](OfflineServices& w) {
             // 100 sivres pay for five potions in full, which leaves the missing powder as the one
             // thing to refuse for.
             w.bag().sivres = 100;
             test::PlayerWorld::give(w.avatar, test::POWDER, 14);
         },
         [](OfflineServices& w) { return w.bag().request_craft_potion(w.town.alchemist, 0, 5); }},
        {"a craft of 10^18 (the cost would wrap)",
         [](OfflineServices& w) {
             // 10^18 potions at 20 sivres come to 2 × 10^19, beyond the roughly 9.22 × 10^18 that
             // an int64_t can hold. The full purse and powder stack make sure a wrapped cost would
             // have something to be paid from.
             w.bag().sivres = game::Currency::MAX_AMOUNT;
             test::PlayerWorld::give(w.avatar, test::POWDER, ItemData::MAX_QUANTITY);
         },
         [](OfflineServices& w) {
             return w.bag().request_craft_potion(w.town.alchemist, 0, 1'000'000'000'000'000'000);
         }},
        {"a craft of 0", [](OfflineServices& w) { w.bag().sivres = 100; },
         [](OfflineServices& w) { return w.bag().request_craft_potion(w.town.alchemist, 0, 0); }},
        {"a smelt naming one uid twice", [hat](OfflineServices& w) { hat(w, 2); },
         [](OfflineServices& w) {
             // Two hats are in the bag, so a check that only compared the number of uids with the
             // number of items would let this through.
             return w.bag().request_smelt({w.bag().items[0].uid, w.bag().items[0].uid});
         }},
        {"a smelt with a locked item in it",
         [hat](OfflineServices& w) {
             hat(w, 2);
             // Only the second hat is locked, yet the first must stay as well: one unfit item
             // refuses the whole list.
             w.bag().items[1].locked = true;
         },
         [](OfflineServices& w) {
             return w.bag().request_smelt({w.bag().items[0].uid, w.bag().items[1].uid});
         }},
        {"a smelt of a pet", [](OfflineServices& w) { test::PlayerWorld::give(w.avatar, test::WOLF_PET); },
         [](OfflineServices& w) { return w.bag().request_smelt({w.bag().items[0].uid}); }},
        {"a fusion of a rank-19 gem",
         [](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, GemSystem::gem_path("amethyste", 19).c_str(), 3);
             w.bag().sivres = game::Currency::MAX_AMOUNT;
         },
         [](OfflineServices& w) {
             return w.bag().request_jeweler("upgrade", 0, GemSystem::gem_path("amethyste", 19));
         }},
        {"a fusion of a path that is no gem",
         [](OfflineServices& w) {
             // The bag holds plenty of the item named, so the request cannot fail for want of
             // copies; the path itself has to be rejected.
             test::PlayerWorld::give(w.avatar, test::POWDER, 50);
             w.bag().sivres = 100000;
         },
         [](OfflineServices& w) { return w.bag().request_jeweler("upgrade", 0, test::POWDER); }},
        {"a socket into a pet",
         [](OfflineServices& w) {
             // The pet is given first because the request names items[0] as the item to socket.
             test::PlayerWorld::give(w.avatar, test::WOLF_PET);
             test::PlayerWorld::give(w.avatar, test::AMETHYST_GEM);
             test::PlayerWorld::give(w.avatar, test::POWDER, 50);
             w.bag().sivres = 100000;
         },
         [](OfflineServices& w) {
             return w.bag().request_jeweler("socket", w.bag().items[0].uid, test::AMETHYST_GEM);
         }},
        {"a sacrifice of 6", [hat](OfflineServices& w) { hat(w, 7); },
         [](OfflineServices& w) {
             std::vector<int64_t> uids;
             // Starts at 1 to leave out the target. Seven hats make one target and six copies, one
             // more than the five a sacrifice accepts.
             for (size_t i = 1; i < 7; ++i) uids.push_back(w.bag().items[i].uid);
             return w.bag().request_sacrifice(w.bag().items[0].uid, uids);
         }},
        {"a sacrifice naming the target among its copies", [hat](OfflineServices& w) { hat(w, 2); },
         [](OfflineServices& w) {
             // Accepting this list would consume the very item that is to be improved.
             return w.bag().request_sacrifice(w.bag().items[0].uid, {w.bag().items[0].uid, w.bag().items[1].uid});
         }},
        {"a reroll of a stat the item has not",
         [](OfflineServices& w) {
             test::PlayerWorld::give(w.avatar, test::AMULET);
             w.bag().sivres = 100000;
         },
         [](OfflineServices& w) { return w.bag().request_mystic(w.bag().items[0].uid, "pas_une_stat"); }},
        {"a reroll of a worn item",
         [](OfflineServices& w) {
             const int64_t amulet = test::PlayerWorld::give(w.avatar, test::AMULET);
             ASSERT_TRUE(w.bag().equip_item("amulet", amulet));
             w.bag().sivres = 100000;
         },
         [](OfflineServices& w) {
             // The stat asked for is a real line of the worn amulet, so its name is not what the
             // refusal rests on.
             const ItemData& worn = w.bag().equipped.at("amulet");
             return w.bag().request_mystic(worn.uid, game::MysticSystem::rerollable_stats(worn).at(0));
         }},
        {"a recolour to the current colours", [](OfflineServices& w) { w.bag().sivres = 5000; },
         [](OfflineServices& w) { return w.bag().request_recolor(w.avatar->get_colors()); }},
        {"a recolour of three colours", [](OfflineServices& w) { w.bag().sivres = 5000; },
         [](OfflineServices& w) {
             // Calls _do_recolor with raw data, since request_recolor takes Color values and could
             // not carry a malformed list. The bool is turned into a ServiceAnswer to fit the
             // table.
             Variant three = Variant::array();
             for (int i = 0; i < 3; ++i) three.push_back(Variant{{"r", 1}, {"g", 0}, {"b", 0}});
             return w.bag()._do_recolor(three) ? PlayerInventory::ServiceAnswer::done
                                               : PlayerInventory::ServiceAnswer::refused;
         }},
        {"a recolour with a channel that is text", [](OfflineServices& w) { w.bag().sivres = 5000; },
         [](OfflineServices& w) {
             Variant four = Variant::array();
             // All four colours are present and only the red channel is the text "1"; it must not
             // be converted into the number 1.
             for (int i = 0; i < 4; ++i) four.push_back(Variant{{"r", "1"}, {"g", 0}, {"b", 0}});
             return w.bag()._do_recolor(four) ? PlayerInventory::ServiceAnswer::done
                                              : PlayerInventory::ServiceAnswer::refused;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bag().items.clear();
        bag().equipped.clear();
        bag().sivres = 0;
        c.setup(*this);
        const Snapshot before = snapshot(bag());
        // Colours are kept apart because Snapshot does not hold them.
        const auto colors = avatar->get_colors();
        EXPECT_EQ(c.act(*this), PlayerInventory::ServiceAnswer::refused);
        EXPECT_EQ(snapshot(bag()), before);
        EXPECT_EQ(avatar->get_colors(), colors);
    }
}

TEST_F(OfflineServices, AFullBagNeverLosesTheProduct) {
    fill_bag();
    std::vector<std::string> warnings;
    bag().bag_full_warning.connect(avatar, [&](std::string line) { warnings.push_back(std::move(line)); });
    // 5000 sivres cover the wolf's price of 500 ten times over, so only the lack of room can
    // refuse the purchase.
    bag().sivres = 5000;
    const Snapshot before = snapshot(bag());
    // Nothing is paid for a product that has nowhere to go.
    EXPECT_EQ(bag().request_buy(town.vendor, 0), PlayerInventory::ServiceAnswer::refused);
    EXPECT_EQ(snapshot(bag()), before);
    EXPECT_EQ(warnings.size(), 1u);
    // Smelting two hats frees the room their powder takes.
    EXPECT_EQ(bag().request_smelt({bag().items[0].uid, bag().items[1].uid}), PlayerInventory::ServiceAnswer::done);
    // Two hats leave and their powder takes one entry, so a full bag ends one below its maximum.
    EXPECT_EQ(bag().items.size(), PlayerInventory::MAX_BAG_SLOTS - 1);
    EXPECT_GT(bag().count_of(test::POWDER), 0);
}

namespace {

// Runs a server and the owning client together. Tests change and check the state through
// server_bag, send requests through mirror_bag, and step the world in between so that messages can
// cross.
class OnlineServices : public test::OnlinePlayerWorld {
protected:
    void SetUp() override {
        // The base setup has to come first: the connection below needs the owner it creates.
        test::OnlinePlayerWorld::SetUp();
        owner->manager->chat_message_received.connect(owner->manager,
                                                      [this](std::string channel, std::string, std::string text) {
                                                          // Keeps the channel and the text of each chat line;
                                                          // the string between them is dropped.
                                                          lines.emplace_back(std::move(channel), std::move(text));
                                                      });
    }
    PlayerInventory& server_bag() { return on_server->inventory(); }
    PlayerInventory& mirror_bag() { return mirror->inventory(); }
    // The client names the characters it sees; only the server's places count.
    void place(double distance) {
        for (auto* peer : {server, owner}) {
            // A peer gets its town on the first call only, and later calls just move it. A second
            // town would add another vendor beside the first and leave the old one at its old
            // distance.
            if (!towns.count(peer)) towns[peer] = Town::place(*peer->tree.root(), {500, 500}, distance);
            // The client's town is centred on (0, 0) on purpose. At 220 its vendor stands at (220,
            // 0), about 573 from (500, 500), yet the purchase must succeed, so the server cannot
            // be using the client's positions.
            towns[peer].arrange(peer == server ? Vec2(500, 500) : Vec2(0, 0), distance);
        }
        step(2);
    }
    // The owner's uid of the server's bag entry (the mirror names it alike).
    int64_t give(const char* path, int64_t quantity = 1) { return test::PlayerWorld::give(on_server, path, quantity); }

    std::vector<std::pair<std::string, std::string>> lines;
    std::map<velmora::testing::GamePeer*, Town> towns;
};

}  // namespace

TEST_F(OnlineServices, TheServerServesFrom220PxAndRefusesFrom221WithOneTranslatedLine) {
    struct Case {
        double distance;
        bool served;
    };
    // Refused first, then served from one pixel nearer; both passes use the same towns, with the
    // bag, the purse and the lines reset.
    for (const Case c : {Case{221, false}, Case{220, true}}) {
        SCOPED_TRACE(c.distance);
        place(c.distance);
        lines.clear();
        server_bag().items.clear();
        server_bag().sivres = 1000;
        const int64_t hat = give(test::APPRENTICE_HAT);
        const int64_t cape = give(test::APPRENTICE_CAPE);
        // Gives the mirror time to receive the new items and sivres before it sends requests about
        // them.
        step(4);
        Town& mine = towns[owner];
        // On the client, sent says only that the request went out. The outcome has to be read from
        // the bags and chat lines after the steps that follow.
        EXPECT_EQ(mirror_bag().request_buy(mine.vendor, 0), PlayerInventory::ServiceAnswer::sent);
        step(8);
        mirror_bag().request_smelt({hat, cape});
        step(8);
        if (c.served) {
            // 1000 - 500 for the wolf in row 0; the smelt that follows takes the hat and the cape.
            EXPECT_EQ(server_bag().sivres, 500);
            EXPECT_EQ(server_bag().count_of(test::WOLF_PET), 1);
            EXPECT_EQ(server_bag().count_of(test::APPRENTICE_HAT), 0);
            EXPECT_EQ(mirror_bag().count_of(test::WOLF_PET), 1);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(server_bag().sivres, 1000);
            EXPECT_EQ(server_bag().items.size(), 2u);
            // One line for each refusal, in the order of the requests. Comparing the whole list
            // also fails on a repeated or an extra line.
            const std::vector<std::pair<std::string, std::string>> refused = {
                {"system", PlayerInventory::BUY_REFUSED}, {"system", PlayerInventory::SMELT_REFUSED}};
            EXPECT_EQ(lines, refused);
        }
    }
    // The client shows each refusal in its own language.
    for (const char* line :
         {PlayerInventory::BUY_REFUSED, PlayerInventory::CRAFT_REFUSED, PlayerInventory::SMELT_REFUSED,
          PlayerInventory::JEWELER_REFUSED, PlayerInventory::SACRIFICE_REFUSED, PlayerInventory::MYSTIC_REFUSED,
          PlayerInventory::RECOLOR_REFUSED})
        EXPECT_FALSE(game::Loc::english(line).empty()) << line;
}

TEST_F(OnlineServices, RefusalsOfTheWireAreOneLineEachAndAFullBagOnlyItsOwn) {
    place(100);
    server_bag().sivres = 1000;
    const int64_t locked = give(test::APPRENTICE_HAT);
    // The lock is set while this hat is still the last entry, before the second one is given.
    server_bag().items.back().locked = true;
    const int64_t other = give(test::APPRENTICE_HAT);
    // Five potions need 15 powder, while the 1000 sivres are more than the 100 they cost, so only
    // the powder falls short.
    give(test::POWDER, 14);
    step(4);
    Town& mine = towns[owner];
    struct Case {
        const char* what;
        std::function<void()> send;
        std::pair<std::string, std::string> line;
    };
    const Case cases[] = {
        {"a locked item in a smelt",
         [&] {
             mirror_bag().request_smelt({other, locked});
         },
         {"system", PlayerInventory::SMELT_REFUSED}},
        {"one uid twice",
         [&] {
             mirror_bag().request_smelt({other, other});
         },
         {"system", PlayerInventory::SMELT_REFUSED}},
        {"5 potions with 14 powder",
         [&] { mirror_bag().request_craft_potion(mine.alchemist, 0, 5); },
         {"system", PlayerInventory::CRAFT_REFUSED}},
        {"10^18 potions",
         [&] { mirror_bag().request_craft_potion(mine.alchemist, 0, 1'000'000'000'000'000'000); },
         {"system", PlayerInventory::CRAFT_REFUSED}},
        {"a sacrifice list past its maximum",
         [&] {
             // Six uids, one over the limit of five. Just the first is taken from an item given
             // here; the length of the list is what counts.
             mirror_bag().request_sacrifice(locked, {other, other + 1, other + 2, other + 3, other + 4, other + 5});
         },
         {"system", PlayerInventory::SACRIFICE_REFUSED}},
    };
    // Taken once for all the cases: none may change the bag, so even a small loss in one of them
    // would show from then on.
    const Snapshot before = snapshot(server_bag());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        c.send();
        step(8);
        EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{c.line}));
        EXPECT_EQ(snapshot(server_bag()), before);
    }
    // A full bag answers with its own line alone.
    while (server_bag().items.size() < PlayerInventory::MAX_BAG_SLOTS)
        server_bag().add_item_unchecked(test::make_item(test::APPRENTICE_CAPE));
    lines.clear();
    // The purse still holds 1000 against a price of 500, so the missing room is the only obstacle.
    // The answer comes on the error channel, and no BUY_REFUSED line may follow it.
    mirror_bag().request_buy(mine.vendor, 0);
    step(8);
    // Asserted, not merely expected, because the next check reads lines[0] and needs it to exist.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "error");
    EXPECT_EQ(server_bag().sivres, 1000);
}
