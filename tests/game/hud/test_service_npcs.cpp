// The service characters as the town map places them: each answers a click on its figure
// by the avatar's walk and opens its one window through the zone's HUD on arrival, handing
// over its settings; a click just out of reach only walks; no HUD, nothing.
#include <algorithm>
#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/hud/alchimiste.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/hud/service_npc.hpp"
#include "game/hud/vendeuse.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/avatar_walker.hpp"
#include "tests/game/hud/npc_fixture.hpp"

using namespace velmora;
using engine::Variant;
using engine::Vec2;
using npc_test::TownWorld;

namespace {

// Checks service characters in two ways: in a town world, where clicks or direct talks end up as
// entries in `opened`, and without a world, where scene fields are set through the class registry.
// Each table row pairs a character with the window it must open and the offset from its position
// to the point that is clicked. The click test runs both a near and a far click for every row.
// `opened` accumulates, so it is cleared before each click whose result is counted.
struct Service {
    const char* name;
    const char* window;
    Vec2 offset;
};

// clang-format off
const Service SERVICES[] = {
    {"Alchimiste",     "PotionMenu",    {0, -22}},
    {"Banquiere",      "BankMenu",      {0, -22}},
    {"Bibliothecaire", "SacrificeMenu", {0, -20}},
    {"Bijoutiere",     "JewelerMenu",   {0, -20}},
    {"Coloriste",      "ColoristMenu",  {0, -26}},
    {"Forgeron",       "SmeltMenu",     {0, -19}},
    {"HotelDeVente",   "HdvMenu",       {0, -22}},
    {"Mystique",       "MysticMenu",    {0, -18}},
    {"Vendeuse",       "ShopMenu",      {0, -24}},
};
// clang-format on

// Walks the avatar for up to `seconds`, until it stops.
void walk(TownWorld& w, double seconds) {
    // Counts 40 frames to the second, so 3.0 seconds allow at most 120. The first frame runs even
    // if the walker is not moving yet; otherwise a walk that starts on that frame would be cut off
    // before it began.
    for (int i = 0; i < static_cast<int>(seconds * 40) && (i == 0 || w.avatar->walker().moving); ++i) w.frame();
}

}  // namespace

TEST_F(TownWorld, EachServiceCharacterOpensItsWindowWhenClickedWithinReach) {
    for (const Service& s : SERVICES) {
        SCOPED_TRACE(s.name);
        engine::WorldNode* npc = placed(s.name);
        ASSERT_NE(npc, nullptr);
        const auto* talker = dynamic_cast<game::Interactable*>(npc);
        ASSERT_NE(talker, nullptr);
        // The offset points up the figure, as y grows downwards: an Alchimiste at (100, 100) is
        // clicked around (100, 78).
        EXPECT_EQ(talker->get_interact_point(), npc->global_position() + s.offset);
        // Guards against a character placed as some other class that happens to be interactable as
        // well.
        EXPECT_EQ(engine::ClassRegistry::shared().class_of(*npc)->name(), s.name);

        // Start 150 px below it, click 39 px from the point on its figure.
        avatar->set_position(npc->global_position() + Vec2(0, 150));
        opened.clear();
        // Together with the 41 px click further down, this brackets the reach around the point: 39
        // still talks, 41 does not.
        avatar->avatar_input().click_at(talker->get_interact_point() + Vec2(39, 0));
        EXPECT_TRUE(opened.empty());  // nothing before the avatar has walked there
        walk(*this, 3.0);
        // Stops the test unless exactly one window opened, which also makes reading opened[0]
        // valid.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].window, s.window);
        EXPECT_EQ(opened[0].avatar, avatar);
        // Measured from the character's position, not from the clicked point above it. The small
        // margin absorbs rounding when the avatar stops right at the limit.
        EXPECT_LE(avatar->global_position().distance_to(npc->global_position()),
                  game::AvatarWalker::NPC_INTERACT_RANGE + 1e-6);

        // 41 px away is a plain walk.
        avatar->set_position(npc->global_position() + Vec2(0, 150));
        // Drops the window opened by the near click, so that the empty check below speaks of the
        // far click alone.
        opened.clear();
        avatar->avatar_input().click_at(talker->get_interact_point() + Vec2(41, 0));
        walk(*this, 3.0);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(TownWorld, TheAlchemistAndTheVendorHandOverTheirMapSettingsAndThemselves) {
    auto* alchemist = dynamic_cast<game::Alchimiste*>(placed("Alchimiste"));
    auto* vendor = dynamic_cast<game::Vendeuse*>(placed("Vendeuse"));
    ASSERT_TRUE(alchemist && vendor);
    ASSERT_EQ(alchemist->recipes.size(), 8u);
    for (const auto& recipe : alchemist->recipes)
        EXPECT_TRUE(recipe && recipe->category == game::ItemData::Category::POTION);
    ASSERT_EQ(vendor->stock.size(), 2u);
    EXPECT_EQ(vendor->stock[0].price, 500);
    EXPECT_EQ(vendor->vendor_name, "Vendeuse de familiers");

    // Talks directly, without a click or a walk, so the avatar's place does not matter. The order
    // fixes the indexes: the alchemist's window is opened[0], the vendor's opened[1].
    alchemist->interact(*avatar);
    vendor->interact(*avatar);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].character, alchemist);
    // Recipes travel as paths rather than as loaded items, in the order the character lists them.
    EXPECT_EQ(opened[0].args["recipes"], alchemist->recipe_paths());
    EXPECT_EQ(opened[0].args["recipes"][0], "Items/Potions/potion_vie_mineure");
    EXPECT_EQ(opened[1].character, vendor);
    EXPECT_EQ(opened[1].args["vendor_name"], "Vendeuse de familiers");
    // The stock is turned back into plain records for the window; the second row keeps its price
    // of 750.
    EXPECT_EQ(opened[1].args["stock"], game::ShopEntry::list_record(vendor->stock));
    EXPECT_EQ(opened[1].args["stock"][1]["price"], 750);
}

TEST_F(TownWorld, WithoutAHudOrWithAnotherFirstHudNodeTalkingOpensNothing) {
    engine::WorldNode* banker = placed("Banquiere");
    ASSERT_NE(banker, nullptr);
    // The node stays in the tree and only leaves the group, which is enough for the first talk to
    // find no HUD.
    hud->remove_from_group("hud");
    auto* other = zone->add_child(std::make_unique<engine::Node>("HUD2"));
    dynamic_cast<game::Interactable*>(banker)->interact(*avatar);
    // Now the group holds a plain node, which has no windows to open. The single check at the end
    // covers both talks.
    other->add_to_group("hud");
    dynamic_cast<game::Interactable*>(banker)->interact(*avatar);
    EXPECT_TRUE(opened.empty());
}

TEST(ServiceNpcFields, ListsReadFromScenesAndMapsAndBadRowsAreRefused) {
    auto& registry = engine::ClassRegistry::shared();
    // Must come before the set_field calls, which look up the fields of these classes in the
    // registry.
    game::NpcClasses::register_into(registry);
    game::Vendeuse vendor;
    game::Alchimiste alchemist;
    // A list, or the same list as JSON text (what zone maps hold).
    const Variant stock = Variant::array(
        {{{"item", "Items/anneau_rubis"}, {"price", 40}}, {{"item", ""}}, {{"item", "Items/anneau_saphir"}}});
    // One list covers three kinds of row: a full one priced 40, one with an empty item, and one
    // without a price, which takes DEFAULT_PRICE.
    ASSERT_TRUE(registry.set_field(vendor, "stock", stock));
    ASSERT_EQ(vendor.stock.size(), 3u);
    EXPECT_EQ(vendor.stock[0].price, 40);
    EXPECT_FALSE(vendor.stock[1].item);  // an empty row keeps its place
    EXPECT_EQ(vendor.stock[2].price, game::ShopEntry::DEFAULT_PRICE);
    // Dumps the same list to text and sets it again; three rows must come out, not six, as setting
    // replaces the old list.
    ASSERT_TRUE(registry.set_field(vendor, "stock", Variant(stock.dump())));
    EXPECT_EQ(vendor.stock.size(), 3u);
    ASSERT_TRUE(registry.set_field(alchemist, "recipes", Variant(R"(["Items/Potions/potion_vie_mineure", ""])")));
    ASSERT_EQ(alchemist.recipes.size(), 2u);
    EXPECT_FALSE(alchemist.recipes[1]);

    struct Case {
        const char* field;
        Variant value;
    };
    // In order: a negative price, a fractional one, a row that is bare text, broken JSON, a number
    // in place of a list, and a recipe that is not a path.
    const Case refused[] = {
        {"stock", Variant::array({{{"item", "Items/anneau_rubis"}, {"price", -1}}})},
        {"stock", Variant::array({{{"item", "Items/anneau_rubis"}, {"price", 1.5}}})},
        {"stock", Variant::array({"Items/anneau_rubis"})},
        {"stock", Variant("[not json")},
        {"stock", Variant(42)},
        {"recipes", Variant::array({7})},
    };
    for (const Case& c : refused) {
        // Made anew for each case, so a message left by an earlier refusal cannot pass for this
        // one.
        std::string error;
        // The field name picks the node, compared as text and not as pointers. The casts give both
        // branches one type, which the conditional needs.
        EXPECT_FALSE(registry.set_field(c.field == std::string("stock") ? static_cast<engine::Node&>(vendor)
                                                                        : static_cast<engine::Node&>(alchemist),
                                        c.field, c.value, error))
            << c.value.dump();
        EXPECT_FALSE(error.empty());
    }
    // A refused value leaves the last good one.
    EXPECT_EQ(vendor.stock.size(), 3u);
    EXPECT_EQ(alchemist.recipes.size(), 2u);
}

// A character whose figure the art tool does not draw stands as the missing-picture checker.
TEST(ServiceNpcFields, EveryServiceCharacterHasTheFigureTheArtToolDraws) {
    // Walks the service table itself, so a row added there is checked at once for a registered
    // class and an existing picture.
    for (const game::ServiceNpc::Service& row : game::ServiceNpc::SERVICES) {
        EXPECT_NE(std::find(game::NpcClasses::CLASS_NAMES.begin(), game::NpcClasses::CLASS_NAMES.end(), row.class_name),
                  game::NpcClasses::CLASS_NAMES.end())
            << row.class_name;
        EXPECT_TRUE(engine::Texture::exists(game::ServiceNpc::figure_path(row.class_name))) << row.class_name;
    }
}
