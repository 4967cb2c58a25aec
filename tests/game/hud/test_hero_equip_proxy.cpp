// The inventory window's stand-in for a hero's inventory: what it lets onto the hero, and
// what it reads of a hero mirror.
#include <gtest/gtest.h>

#include "game/data/item_record.hpp"
#include "game/hud/hero_equip_proxy.hpp"
#include "game/player/player_inventory.hpp"

using namespace velmora;
using engine::Variant;
using game::HeroEquipProxy;
using game::ItemData;

namespace {

// Builds a bare equipment piece with just the fields the equip rules read. The uid tells apart two
// pieces of one template, and the default level of 1 keeps the level rule out of cases that are
// not about it.
ItemData piece(ItemData::EquipSlot kind, const std::string& path, int64_t uid, int64_t level = 1) {
    ItemData item;
    item.category = ItemData::Category::EQUIPMENT;
    item.equip_slot = kind;
    item.template_path = path;
    item.uid = uid;
    item.level_required = level;
    return item;
}

}  // namespace

TEST(HeroEquipProxyRules, OnlyFittingPiecesOfTheLeadersBagGoOntoTheHero) {
    game::PlayerInventory bag;
    HeroEquipProxy proxy;
    // The proxy only points at the bag, which is declared first and so outlives it.
    proxy.leader_inventory = &bag;
    proxy.level = 40;
    const ItemData hat = piece(ItemData::EquipSlot::HAT, "Items/chapeau_apprenti", 11);
    ItemData cosmetic = piece(ItemData::EquipSlot::HAT, "Items/Cosmetiques/chapeau_fete", 12);
    cosmetic.is_cosmetic = true;
    const ItemData high = piece(ItemData::EquipSlot::HAT, "Items/equipement/chapeau_roi", 13, 90);
    const ItemData ring = piece(ItemData::EquipSlot::RING, "Items/anneau_rubis", 14);
    const ItemData no_uid = piece(ItemData::EquipSlot::HAT, "Items/chapeau_apprenti", 0);
    const ItemData worn_ring = piece(ItemData::EquipSlot::RING, "Items/anneau_rubis", 20);
    // Same template and kind as the hat, but never put in the bag: only its uid can get it
    // refused.
    const ItemData elsewhere = piece(ItemData::EquipSlot::HAT, "Items/chapeau_apprenti", 30);
    for (const ItemData& item : {hat, cosmetic, high, ring, no_uid}) bag.items.push_back(item);
    proxy.equipped["ring1"] = worn_ring;

    struct Case {
        const char* slot;
        const ItemData* item;
        bool allowed;
    };
    // Each refused case breaks one rule while the hat shows the passing path. The ring is judged
    // against the other slots only: ring2 is refused because ring1 wears the same template, yet
    // ring1 accepts it since the worn one would leave.
    for (const Case& c : {Case{"hat", &hat, true}, Case{"cape", &hat, false}, Case{"cosm_hat", &hat, false},
                          Case{"hat", &cosmetic, false}, Case{"hat", &high, false}, Case{"hat", &no_uid, false},
                          // Not an entry of the leader's bag (the hero's own copy, or another's).
                          Case{"hat", &elsewhere, false}, Case{"ring1", &worn_ring, false},
                          // One template once per kind: ring1 already wears it; replacing it is fine.
                          Case{"ring2", &ring, false}, Case{"ring1", &ring, true}, Case{"inconnu", &hat, false}})
        EXPECT_EQ(proxy.can_equip(c.slot, *c.item), c.allowed)
            << c.slot << " " << c.item->template_path << " " << c.item->uid;
    // The required level is inclusive: a piece of level 90 is refused at 89 and accepted at 90.
    proxy.level = 89;
    EXPECT_FALSE(proxy.can_equip("hat", high));
    proxy.level = 90;
    EXPECT_TRUE(proxy.can_equip("hat", high));
}

// Loading replaces the slots as a whole but touches the level only when the mirror carries one.
TEST(HeroEquipProxyRules, AMirrorRefillsTheSlotsAndKeepsTheLevelItDoesNotTell) {
    HeroEquipProxy proxy;
    proxy.level = 37;
    proxy.equipped["hat"] = piece(ItemData::EquipSlot::HAT, "Items/chapeau_apprenti", 5);
    ItemData cape = *game::ItemRecord::read(Variant{{"template_path", "Items/cape_apprenti"}});
    cape.uid = 42;
    // Of three entries only the cape survives: the ring's template cannot be loaded and
    // "nulle_part" is no slot. The hat worn before the load goes as well, hence a size of 1.
    const Variant mirror = {{"equipped",
                             {{"cape", game::ItemRecord::write(cape)},
                              {"ring1", {{"template_path", "Items/introuvable"}, {"uid", 43}}},
                              {"nulle_part", game::ItemRecord::write(cape)}}}};
    proxy.load_mirror(mirror);
    EXPECT_EQ(proxy.level, 37);
    ASSERT_EQ(proxy.equipped.size(), 1u);
    EXPECT_EQ(proxy.equipped.at("cape").uid, 42);
    EXPECT_EQ(proxy.slot_of_uid(42), "cape");
    // A uid of 0 means no identity, so it matches no slot.
    EXPECT_EQ(proxy.slot_of_uid(0), "");
    EXPECT_TRUE(proxy.has_equipped_from_template("Items/cape_apprenti"));
    // The expected count follows the cape's own record, so the check holds whether or not it
    // belongs to a set.
    EXPECT_EQ(proxy.get_equipped_set_count(cape.item_set.get()), cape.item_set ? 1 : 0);
    // With no "equipped" entry the slots end up empty, whereas a missing level left 37 in place
    // above.
    proxy.load_mirror(Variant{{"level", 61}});
    EXPECT_EQ(proxy.level, 61);
    EXPECT_TRUE(proxy.equipped.empty());
}
