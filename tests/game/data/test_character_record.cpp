// Character records: item records that this run cannot read are kept aside and written back
// unchanged, worn ones in their slot (or the bag when the slot was filled meanwhile).
#include <gtest/gtest.h>

#include "engine/core/resource_cache.hpp"
#include "game/data/character_record.hpp"
#include "game/data/item_record.hpp"

using velmora::engine::Variant;
using velmora::game::CharacterRecord;
using velmora::game::CharacterState;

namespace {

TEST(CharacterRecord, UnreadableItemsSurviveEverySave) {
    auto& cache = velmora::engine::ResourceCache::shared();
    const Variant gone{{"template_path", "Items/retire_depuis"}, {"quantity", 2}, {"stats", {{"armor_bonus", 4.0}}}};
    const Variant gone_ring{{"template_path", "Items/anneau_disparu"}, {"quantity", 1}};
    const Variant hat{{"template_path", "Items/chapeau_apprenti"}, {"quantity", 1}};
    Variant record = Variant::object();
    record["class_id"] = "brask";
    record["inventory_items"] = Variant::array({gone, hat});
    record["equipped_items"] = Variant{{"ring1", gone_ring}, {"ring2", gone_ring}};
    CharacterState read = CharacterRecord::read(record, cache);
    ASSERT_EQ(read.bag.size(), 1u);
    EXPECT_EQ(read.unreadable_bag, Variant::array({gone}));
    EXPECT_EQ(read.unreadable_equipped.size(), 2u);

    // Saved twice over: still there, unchanged.
    for (int round = 0; round < 2; ++round) {
        Variant saved = CharacterRecord::captured(read, "brask_1", 0.0, "data://Scenes/zone/Zone_Morbel.tmj");
        read = CharacterRecord::read(saved, cache);
        EXPECT_EQ(saved["inventory_items"].size(), 2u);
        EXPECT_EQ(saved["inventory_items"][1], gone);
        EXPECT_EQ(saved["equipped_items"]["ring1"], gone_ring);
    }
    // A slot filled since: the kept record waits in the bag rather than being lost.
    read.equipped.emplace_back("ring1", *velmora::game::ItemRecord::read(hat, cache));
    Variant saved = CharacterRecord::captured(read, "brask_1", 0.0, "data://Scenes/zone/Zone_Morbel.tmj");
    EXPECT_EQ(saved["inventory_items"].size(), 3u);
    EXPECT_EQ(saved["inventory_items"][2], gone_ring);
}

}  // namespace
