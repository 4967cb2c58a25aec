// The action bar's parts on their own: the orbs' numbers and fill, the buff bar's slots and
// texts, the spell slots' drop rules and cooldown texts, the potion slots' drops, counts and
// cooldowns, and the ultimate slot's level tag and announcement.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/item_data.hpp"
#include "game/hud/active_buffs_bar.hpp"
#include "game/hud/buff_slot.hpp"
#include "game/hud/potion_slot.hpp"
#include "game/hud/resource_orb.hpp"
#include "game/hud/spell_slot.hpp"
#include "game/hud/ultimate_slot.hpp"
#include "game/player/player_inventory.hpp"
#include "hud_fixture.hpp"

namespace velmora::testing {
namespace {

using game::ResourceOrb;

TEST(ResourceOrb, NumbersAndFillFollowTheValues) {
    struct Case {
        double current, max;
        const char* text;
        double ratio;
    };
    // The text rounds each number while the fill uses the exact value: 119.6 of 120 reads "120 /
    // 120" but fills to about 0.997. Above the maximum the text keeps 150 and only the fill stops
    // at 1. A maximum of 0 and a current value that is not a number both give an empty orb.
    const Case cases[] = {{0, 120, "0 / 120", 0.0},
                          {119.6, 120, "120 / 120", 119.6 / 120},
                          {150, 120, "150 / 120", 1.0},
                          {10, 0, "10 / 0", 0.0},
                          {std::nan(""), 50, "0 / 50", 0.0}};
    for (const Case& c : cases) {
        ResourceOrb orb;
        orb.set_value(c.current, c.max);
        EXPECT_EQ(orb.value_text(), c.text);
        EXPECT_DOUBLE_EQ(orb.fill_ratio(), c.ratio) << c.text;
    }
}

TEST(ResourceOrb, OutlinesAndTheLiquidLevel) {
    const engine::Vec2 size(80, 80);
    const auto circle = ResourceOrb::outline(ResourceOrb::Shape::CIRCLE, size);
    const auto heart = ResourceOrb::outline(ResourceOrb::Shape::HEART, size);
    ASSERT_EQ(circle.size(), 48u);
    ASSERT_EQ(heart.size(), 49u);
    // The heart's outline ends at the x where it began, which accounts for a closing point that
    // the circle's 48 points do not have.
    EXPECT_DOUBLE_EQ(heart.front().x, heart.back().x);
    // A full circle fills from its very top; a fill under a pixel draws nothing.
    ASSERT_TRUE(ResourceOrb::fill_level(circle, 1.0));
    // The level is a y coordinate measured from the top of the box, so a full circle gives 0 and
    // not 80.
    EXPECT_NEAR(*ResourceOrb::fill_level(circle, 1.0), 0.0, 1e-9);
    // At a height of 80, a ratio of 0.005 is 0.4 of a pixel. The empty optional tells the caller
    // to draw no liquid at all.
    EXPECT_FALSE(ResourceOrb::fill_level(circle, 0.005));
    EXPECT_FALSE(ResourceOrb::fill_level(circle, 0.0));
    // The heart's dip between its lobes: two spans near the top, one lower down.
    const double top = std::min_element(heart.begin(), heart.end(), [](auto a, auto b) { return a.y < b.y; })->y;
    // Since y grows downwards, the smallest y is the highest point of the lobes. Two pixels below
    // it the line cuts both lobes separately, and at 40, half the height, it crosses one solid
    // body.
    EXPECT_EQ(ResourceOrb::spans_at(heart, top + 2).size(), 2u);
    EXPECT_EQ(ResourceOrb::spans_at(heart, 40).size(), 1u);
}

// Only the spell and the time left are filled in, the remaining fields keep their defaults.
game::ActiveBuff buff(const game::SpellRef& spell, double remaining) {
    game::ActiveBuff entry;
    entry.spell = spell;
    entry.remaining = remaining;
    return entry;
}

game::SpellRef spell_named(const std::string& name, game::SpellType type = game::SpellType::BUFF) {
    auto s = std::make_shared<game::SpellData>();
    s->spell_name = name;
    s->spell_type = type;
    return s;
}

TEST(BuffSlot, TimeIsRoundedUpAndADebuffReadsAsAMalus) {
    // Rounding up keeps a buff with 0.2 s left at "1", so "0" is not shown while time remains. A
    // whole 3.0 stays 3, and a negative rest is shown as 0.
    EXPECT_EQ(game::BuffSlot::timer_text(0.2), "1");
    EXPECT_EQ(game::BuffSlot::timer_text(3.0), "3");
    EXPECT_EQ(game::BuffSlot::timer_text(-1.0), "0");
    game::ActiveBuff mirrored = buff(spell_named("Poison", game::SpellType::DEBUFF), 4);
    mirrored.display_amounts = {{"armor_bonus", -20.0}};
    const std::string tip = game::BuffSlot::tooltip_text(mirrored);
    // Calling rfind with position 0 tests for a prefix: the tooltip must begin with the name and
    // the malus mark, followed by a line break.
    EXPECT_EQ(tip.rfind("Poison (malus)\n", 0), 0u) << tip;
    EXPECT_NE(tip.find("20"), std::string::npos) << "the mirrored amounts are listed: " << tip;
    game::BuffSlot slot;
    slot.setup(mirrored.spell, false);
    EXPECT_FALSE(slot.icon().is_visible()) << "no icon: the time alone";
    // The tint is set even though the icon is hidden, so it does not depend on the spell having a
    // picture.
    EXPECT_EQ(slot.icon().modulate(), game::BuffSlot::MALUS_TINT);
}

TEST_F(HudFixture, TheBuffBarKeepsFirstAppearanceOrder) {
    make_zone();
    auto* bar = zone->add_child(std::make_unique<game::ActiveBuffsBar>());
    bar->setup(avatar->stats());
    // This is a reference to the stats' own list, so the edits below change what the bar reads.
    // The bar follows when refresh is called.
    auto& buffs = avatar->stats()->get_active_buffs();
    const auto a = spell_named("A"), b = spell_named("B");
    buffs = {buff(a, 5), buff(b, 2.5)};
    bar->refresh();
    ASSERT_EQ(bar->slots().size(), 2u);
    EXPECT_EQ(bar->slots()[1]->timer_label().text(), "3");
    // The pointer is kept to tell an updated slot from a rebuilt one: after the refresh the same
    // object must stand at index 0 with the new time.
    game::BuffSlot* kept = bar->slots()[0];
    buffs[0].remaining = 9;  // refreshed while running: same slot, same place
    bar->refresh();
    EXPECT_EQ(bar->slots()[0], kept);
    EXPECT_EQ(kept->timer_label().text(), "9");
    buffs = {buff(b, 2)};  // A ends...
    bar->refresh();
    frame();
    buffs.push_back(buff(a, 6));  // ...and comes back last
    bar->refresh();
    // A was first at the start, but its end cost it that place. Coming back, it stands behind B at
    // index 1.
    ASSERT_EQ(bar->slots().size(), 2u);
    EXPECT_EQ(bar->slots()[1]->tooltip(), "A");
}

// Five spell slots over the avatar's own class book. A slot's index is also its index in the
// avatar's spell_slots, which some tests write to directly before asking the slot to refresh.
class SpellSlots : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        make_zone();
        // Level 20 matches the at_level(20) calls in the tests, so the spells they pick are not
        // refused for their level.
        avatar->stats()->level = 20;
        book = avatar->class_spellbook();
        ASSERT_TRUE(book);
        auto* row = zone->add_child(std::make_unique<engine::UiControl>("Row"));
        for (int i = 0; i < 5; ++i) {
            slots[i] = row->add_child(std::make_unique<game::SpellSlot>());
            slots[i]->setup(avatar, i, std::to_string(i + 1));
        }
        frame();
    }
    // A dragged spell travels as its resource path, not as an object, so the receiving slot has to
    // look it up. A null spell gives an empty path.
    static engine::Variant drag(const game::SpellRef& spell) {
        return engine::Variant{{"kind", "spell"}, {"spell", spell ? spell->resource_path : std::string()}};
    }
    // Returns the first spell in book order that matches the ultimate flag and needs no more than
    // the given level, or null when the book has none.
    game::SpellRef at_level(int at_most, bool ultimate = false) const {
        for (const auto& s : book->spells)
            if (s && s->is_ultimate == ultimate && s->level_required <= at_most) return s;
        return nullptr;
    }
    std::shared_ptr<const game::ClassSpellbook> book;
    game::SpellSlot* slots[5] = {};
};

TEST_F(SpellSlots, ADropMovesTheSpellAndEmptiesTheSlotThatHeldIt) {
    const game::SpellRef spell = at_level(20);
    ASSERT_TRUE(spell);
    slots[2]->drop(drag(spell));
    EXPECT_EQ(slots[2]->spell(), spell);
    EXPECT_TRUE(slots[2]->icon().is_visible());
    ASSERT_TRUE(slots[0]->can_drop(drag(spell)));
    // The spell is still in slot 2 here. Dropping it on slot 0 has to clear slot 2 as well,
    // because a spell occupies one slot at a time.
    slots[0]->drop(drag(spell));
    EXPECT_EQ(slots[0]->spell(), spell);
    EXPECT_EQ(slots[2]->spell(), nullptr);
    EXPECT_FALSE(slots[2]->icon().is_visible()) << "the emptied slot shows nothing";
}

TEST_F(SpellSlots, OnlyTheOwnBooksSpellsAtTheirLevelAndAtFullRest) {
    const game::SpellRef ordinary = at_level(20);
    const game::SpellRef ultimate = at_level(100, true);
    ASSERT_TRUE(ordinary && ultimate);
    EXPECT_FALSE(slots[0]->can_drop(drag(ultimate))) << "never the ultimate";
    // Three payloads that must be refused: a path outside the avatar's book, a drag that is an
    // item, and a spell given as a number instead of a path.
    EXPECT_FALSE(slots[0]->can_drop(engine::Variant{{"kind", "spell"}, {"spell", "Spells/Class/Autre/sort"}}));
    EXPECT_FALSE(slots[0]->can_drop(engine::Variant{{"kind", "item"}, {"uid", 3}}));
    EXPECT_FALSE(slots[0]->can_drop(engine::Variant{{"kind", "spell"}, {"spell", 12}}));
    avatar->stats()->level = 1;
    // The expected answer is computed from the spell's own requirement, so the check holds
    // whichever spell the book offers first.
    EXPECT_EQ(slots[0]->can_drop(drag(ordinary)), ordinary->level_required <= 1);
    avatar->stats()->level = 20;
    avatar->stats()->mana = 10;
    EXPECT_FALSE(slots[0]->can_drop(drag(ordinary))) << "mana below its maximum";
    // Mana is put back to its full 80 so that the cooldown set below is the only reason left for a
    // refusal.
    avatar->stats()->mana = 80;
    auto* caster = dynamic_cast<game::PlayerSpellCaster*>(avatar->find_child(game::PlayerSpellCaster::NODE_NAME));
    ASSERT_NE(caster, nullptr);
    // The cooldown runs on slot 3 while the drop goes to slot 0: one spell cooling down anywhere
    // blocks changes to the others too.
    caster->set_cooldown(3, 4.0);
    EXPECT_FALSE(slots[0]->can_drop(drag(ordinary))) << "a spell cools down";
}

TEST_F(SpellSlots, CooldownTenthsThenACoverWhileManaIsShort) {
    EXPECT_EQ(game::SpellSlot::cooldown_text(2.46), "2.5");
    // The spell is copied before its cost is raised, because the original is shared with the class
    // book. A cost of 500 is well above the 80 mana the avatar holds.
    auto costly = std::make_shared<game::SpellData>(*at_level(20));
    costly->mana_cost = 500;
    avatar->spell_slots[1] = costly;
    auto* caster = dynamic_cast<game::PlayerSpellCaster*>(avatar->find_child(game::PlayerSpellCaster::NODE_NAME));
    caster->set_cooldown(1, 2.46);
    slots[1]->refresh_cooldown();
    EXPECT_TRUE(slots[1]->cooldown_label().is_visible());
    EXPECT_EQ(slots[1]->cooldown_label().text(), "2.5");
    // With the cooldown gone the number disappears, but the cover stays for a second reason, the
    // missing mana.
    caster->set_cooldown(1, 0.0);
    slots[1]->refresh_cooldown();
    EXPECT_FALSE(slots[1]->cooldown_label().is_visible());
    EXPECT_TRUE(slots[1]->cooldown_overlay().is_visible()) << "costs more than the mana held";
    slots[3]->refresh_cooldown();
    EXPECT_FALSE(slots[3]->cooldown_overlay().is_visible()) << "an empty slot is never covered";
}

TEST_F(SpellSlots, ASpellWithoutIconShowsAPlainDisc) {
    auto bare = std::make_shared<game::SpellData>(*at_level(20));
    bare->icon.clear();
    avatar->spell_slots[4] = bare;
    // The spell was written straight into the avatar's slots, so the icon is asked to update by
    // hand.
    slots[4]->_update_icon();
    EXPECT_TRUE(slots[4]->icon().is_visible());
    EXPECT_EQ(slots[4]->icon().texture(), game::SpellSlot::plain_disc());
}

class PotionSlots : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        make_zone();
        slot = zone->add_child(std::make_unique<game::PotionSlot>());
        slot->setup(&avatar->inventory(), 0, "5");
    }
    // The uid is read from the last entry of the bag, which relies on the new item being appended.
    // Giving a kind that merges into an earlier stack could return the uid of another item.
    int64_t give(const char* path, int64_t quantity) {
        auto t = game::ItemData::load_template(path);
        EXPECT_TRUE(t) << path;
        game::ItemData item = t->create_instance();
        item.quantity = quantity;
        EXPECT_TRUE(avatar->inventory().add_item(item));
        return avatar->inventory().items.back().uid;
    }
    game::PotionSlot* slot = nullptr;
};

TEST_F(PotionSlots, APotionDroppedByUidIsAssignedAndCounted) {
    const int64_t potion = give("Items/Potions/potion_vie_mineure", 3);
    const int64_t powder = give("Items/poudres/poudre_mineure", 1);
    // The uid must be a number that names a potion in the bag. A powder, a negated uid and a uid
    // sent as text are refused.
    EXPECT_FALSE(slot->can_drop(engine::Variant{{"kind", "item"}, {"uid", powder}})) << "not a potion";
    EXPECT_FALSE(slot->can_drop(engine::Variant{{"kind", "item"}, {"uid", -potion}}));
    EXPECT_FALSE(slot->can_drop(engine::Variant{{"kind", "item"}, {"uid", "1"}}));
    ASSERT_TRUE(slot->can_drop(engine::Variant{{"kind", "item"}, {"uid", potion}}));
    slot->drop(engine::Variant{{"kind", "item"}, {"uid", potion}});
    EXPECT_FALSE(slot->template_path().empty());
    EXPECT_EQ(slot->quantity_label().text(), "3");
}

TEST_F(PotionSlots, TheKeyDrinksAndTheSlotCountsDown) {
    const int64_t potion = give("Items/Potions/potion_vie_mineure", 1);
    slot->drop(engine::Variant{{"kind", "item"}, {"uid", potion}});
    avatar->stats()->vitality = 20;
    // The hook behind the potion key is expected to be in place once the HUD has run a frame. The
    // fixture's own slot looks at the same inventory, so it shows the effect.
    add_hud();
    frame();
    ASSERT_TRUE(game::PlayerCharacter::input_hooks().use_potion);
    game::PlayerCharacter::input_hooks().use_potion(0);  // what the potion key does
    frame();
    EXPECT_GT(avatar->stats()->vitality, 20);
    EXPECT_EQ(slot->quantity_label().text(), "0");
    EXPECT_TRUE(slot->cooldown_label().is_visible());
    EXPECT_EQ(slot->cooldown_label().text(), "30");
    // 30 s less 27.9 leaves 2.1, shown rounded up as 3. Another 5 s ends the cooldown, and the
    // cover then remains only because the count is 0.
    avatar->inventory().step_cooldowns(27.9);
    slot->refresh_cooldown();
    EXPECT_EQ(slot->cooldown_label().text(), "3") << "2.1 s left";
    avatar->inventory().step_cooldowns(5);
    slot->refresh_cooldown();
    EXPECT_FALSE(slot->cooldown_label().is_visible());
    EXPECT_TRUE(slot->cooldown_overlay().is_visible()) << "none of it carried";
}

TEST_F(PotionSlots, OneFingerDrinksOnceAndAPlainClickNever) {
    const int64_t potion = give("Items/Potions/potion_vie_mineure", 5);
    slot->drop(engine::Variant{{"kind", "item"}, {"uid", potion}});
    const std::string path = slot->template_path();
    // This replaces a setting shared by all potion slots, so the test puts nullptr back at its
    // end.
    game::PotionSlot::touch_controls_enabled() = [] { return false; };
    engine::PlayerInput emulated = engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, {5, 5});
    emulated.from_touch = true;
    const engine::PlayerInput click = engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, {5, 5});
    EXPECT_FALSE(slot->tap(click)) << "on a desktop the keys drink, not the click";
    EXPECT_TRUE(slot->tap(engine::PlayerInput::touch(0, true, {5, 5})));
    EXPECT_EQ(avatar->inventory().count_of(path), 4);
    EXPECT_TRUE(slot->tap(emulated)) << "the platform's copy of the touch is swallowed";
    // The potion's cooldown is run out on purpose. What stops the next copy from drinking is then
    // only the short time since the touch, which is measured on the clock and not by the
    // inventory.
    avatar->inventory().step_cooldowns(60);
    EXPECT_TRUE(slot->tap(emulated));
    EXPECT_EQ(avatar->inventory().count_of(path), 4) << "one finger, one potion";
    // After 400 ms the same event counts as a tap of its own, and the stack goes from 4 to 3.
    clock.advance_msec(400);
    EXPECT_TRUE(slot->tap(emulated));
    EXPECT_EQ(avatar->inventory().count_of(path), 3);
    game::PotionSlot::touch_controls_enabled() = nullptr;
}

TEST_F(HudFixture, TheUltimateSlotNamesTheClassUltimatesLevelAndAnnouncesARise) {
    make_zone();
    add_hud();
    frame();
    auto* ultimate =
        dynamic_cast<game::UltimateSlot*>(hud->find("BottomAnchor/BottomStack/ActionBar/Row/UltimateSlot"));
    ASSERT_NE(ultimate, nullptr);
    EXPECT_EQ(ultimate->unlock_level(), 30);
    EXPECT_EQ(ultimate->ultimate_spell(), nullptr) << "locked at level 7";
    EXPECT_NE(ultimate->tooltip().find("30"), std::string::npos);
    // The slot reports -2 while the ultimate is locked, which keeps that state apart from the 0 of
    // an unlocked but uncharged one.
    EXPECT_EQ(ultimate->shown_percent(), -2);
    avatar->stats()->level = 30;
    frame();
    ASSERT_NE(ultimate->ultimate_spell(), nullptr) << "offline, it equips the class ultimate by itself";
    EXPECT_EQ(ultimate->shown_percent(), 0);

    std::vector<std::string> lines;
    peer->manager->system_message.connect(peer->manager, [&](const std::string& line) { lines.push_back(line); });
    // Mana spent in a fight charges the ultimate.
    avatar->ultimate().mark_in_combat();
    // The whole charge is added in one go, after the avatar was marked as fighting. Two frames
    // follow, so an announcement repeated in each frame would show up as a second line.
    avatar->ultimate().add_mana(game::PlayerCharacter::ULTIMATE_MANA);
    frame();
    frame();
    ASSERT_EQ(lines.size(), 1u) << "announced once as it rises";
    EXPECT_EQ(lines[0].rfind("Ultime prêt ! Touche ", 0), 0u) << lines[0];

    // A charge already full when a new zone's slot binds is not news.
    auto* again = zone->add_child(std::make_unique<game::UltimateSlot>());
    // The new slot has to take the charge it finds at setup as its starting point. Starting from
    // zero, it would see a rise to full and announce it again.
    again->setup(avatar);
    frame();
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace velmora::testing
