// The spell book window on a process of the game assembly: its rows (availability, badges,
// keys), the drag of a row onto an action bar slot beneath the window, which equips the
// spell through the avatar, the list that is never rebuilt under a drag, the status line,
// and the icons of every class spell.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/core/files.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/utf8_text.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/summon_preview.hpp"
#include "game/hud/spell_details_view.hpp"
#include "game/hud/spell_effect_lines.hpp"
#include "game/hud/spell_icon.hpp"
#include "spell_book_fixture.hpp"

using namespace velmora;
using game::SpellBookMenu;
using game::SpellListEntry;
using game::SpellRef;

namespace {

// Every label text under a node, in tree order.
std::vector<std::string> label_texts(engine::Node* node) {
    std::vector<std::string> out;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (auto* l = dynamic_cast<engine::UiLabel*>(n)) out.push_back(l->text());
        for (int i = 0; i < n->child_count(); ++i) walk(n->child(i));
    };
    if (node) walk(node);
    return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class SpellBookTest : public test::SpellBookWorld {
protected:
    void SetUp() override {
        velmora::testing::GamePeer& peer = offline();
        game::PlayerCharacter* own = add_avatar(peer, 1);
        make_brask(own, 12);
        build_interface(peer, own);
        book->open(avatar);
        frame();
    }
};

TEST_F(SpellBookTest, RowsFollowTheBookWithTheirLevelsAndBadges) {
    const auto spell_book = avatar->class_spellbook();
    size_t listed = 0;
    for (const SpellRef& s : spell_book->spells) listed += s ? 1 : 0;
    ASSERT_EQ(book->rows().size(), listed);
    EXPECT_EQ(book->selected_spell(), spell_book->spells.front()) << "the first spell is selected on opening";

    const SpellRef locked = spell_where(false, 12);
    ASSERT_TRUE(locked);
    SpellListEntry* row = row_of(locked);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->available());
    EXPECT_EQ(row->badge_text(), "Niv. " + std::to_string(locked->level_required));
    EXPECT_EQ(row->tooltip(), "");
    // No drag from a row out of reach: the press and move end on the slot with nothing.
    drag_row_to_slot(row);
    EXPECT_FALSE(router->is_dragging());
    release(test::SpellBookWorld::SLOT_AT);

    SpellListEntry* open_row = row_of(spell_where(true, 12));
    EXPECT_TRUE(open_row->available());
    EXPECT_EQ(open_row->tooltip(), SpellListEntry::TOOLTIP);
    EXPECT_EQ(open_row->badge_text(), "") << "not equipped";

    // The details of the locked spell: its header, its red level chip, the tiles.
    book->show_spell_details(locked);
    EXPECT_TRUE(row_of(locked)->selected());
    EXPECT_FALSE(open_row->selected());
    const auto shown = label_texts(book->details_box());
    EXPECT_TRUE(contains(shown, locked->spell_name));
    EXPECT_TRUE(contains(shown, "Niveau " + std::to_string(locked->level_required) + " requis"));
    EXPECT_TRUE(contains(shown, "Coût en mana"));
    EXPECT_EQ(book->key_label(locked), "");
}

TEST_F(SpellBookTest, KeyLabelsNameTheSlotKeys) {
    const SpellRef first = spell_where(true, 12);
    const SpellRef second = row_of(first) == book->rows()[0] ? book->rows()[1]->spell() : book->rows()[0]->spell();
    ASSERT_EQ(avatar->server_equip_spell(0, first->resource_path), "");
    ASSERT_EQ(avatar->server_equip_spell(4, second->resource_path), "");
    frame();  // the signature changed: the list is built again
    EXPECT_EQ(row_of(first)->badge_text(), "1");
    EXPECT_EQ(row_of(second)->badge_text(), "Clic D");
    // An action without a key shows "?".
    ASSERT_EQ(avatar->server_equip_spell(1, first->resource_path), "");
    ui->game.actions().rebind_key("cast_spell_2", 0);
    frame();
    EXPECT_EQ(row_of(first)->badge_text(), "?");
    EXPECT_EQ(book->equipped_signature(), "," + first->resource_path + ",,," + second->resource_path + ",");
}

TEST_F(SpellBookTest, ADraggedRowEquipsTheSpellOnTheSlotUnderTheWindow) {
    // Without a drag the window stops the mouse: its backdrop is what lies over the slot.
    EXPECT_NE(router->control_at(SLOT_AT), slot);
    const SpellRef spell = spell_where(true, 12);
    SpellListEntry* row = row_of(spell);
    const std::vector<SpellListEntry*> before = book->rows();
    drag_row_to_slot(row);
    ASSERT_TRUE(router->is_dragging());
    EXPECT_EQ(*router->drag_data(), SpellListEntry::drag_data(spell->resource_path));
    EXPECT_EQ((*router->drag_data())["kind"], "spell");
    frame();
    // While the drag lasts, root and backdrop let the mouse through to the bar.
    EXPECT_EQ(router->control_at(SLOT_AT), slot);
    // A change of the slots meanwhile does not rebuild the list under the pointer.
    ASSERT_EQ(avatar->server_equip_spell(2, spell->resource_path), "");
    frame();
    EXPECT_EQ(book->rows(), before);
    release(SLOT_AT);
    EXPECT_EQ(dropped, SpellListEntry::drag_data(spell->resource_path));
    ASSERT_EQ(avatar->spell_in_slot(0), spell);
    EXPECT_EQ(avatar->spell_in_slot(2), nullptr) << "the slot that held it is cleared";
    frame();
    EXPECT_NE(book->rows(), before) << "rebuilt on the first frame after the drag";
    EXPECT_EQ(row_of(spell)->badge_text(), "1");
    EXPECT_NE(router->control_at(SLOT_AT), slot);
}

// On a 1280 x 720 screen the book covers the action bar: its list and details panels lie
// over the slots, not only its backdrop. A drop there still reaches the slot.
TEST_F(SpellBookTest, ADropReachesASlotUnderTheWindowsPanels) {
    const SpellRef spell = spell_where(true, 12);
    SpellListEntry* row = row_of(spell);
    const engine::Rect list = row->parent_control()->global_rect();
    const engine::Rect details = book->details_box()->global_rect();
    struct Case {
        const char* where;
        engine::Vec2 at;
    };
    const Case cases[] = {{"the list", {list.center().x, list.end().y - 12}},
                          {"the details", details.center()},
                          {"another row", row->global_rect().center() + engine::Vec2(0, 70)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(avatar->server_equip_spell(0, ""), "");
        frame();
        row = row_of(spell);
        slot->set_position(c.at - engine::Vec2(30, 30));
        ASSERT_NE(router->control_at(c.at), slot) << "covered while no drag runs";
        press(row->global_rect().center());
        move_to(row->global_rect().center() + engine::Vec2(12, 0));
        frame();
        move_to(c.at);
        ASSERT_TRUE(router->is_dragging());
        frame();
        EXPECT_EQ(router->control_at(c.at), slot);
        release(c.at);
        EXPECT_EQ(avatar->spell_in_slot(0), spell);
        frame();
        EXPECT_NE(router->control_at(c.at), slot) << "the window stops the mouse again";
        ASSERT_TRUE(row_of(spell));
        EXPECT_EQ(row_of(spell)->pointer_mode(), engine::UiControl::PointerMode::Consume);
    }
}

TEST_F(SpellBookTest, ATiredAvatarNeitherDragsNorReadsTheReadyStatus) {
    EXPECT_EQ(book->status_text(), SpellBookMenu::STATUS_READY);
    avatar->stats()->mana = 1;
    frame(100);
    EXPECT_EQ(book->status_text(), SpellBookMenu::STATUS_READY) << "refreshed every half second only";
    frame(450);
    EXPECT_EQ(book->status_text(), SpellBookMenu::STATUS_TIRED);
    drag_row_to_slot(row_of(spell_where(true, 12)));
    EXPECT_FALSE(router->is_dragging());
    release(SLOT_AT);
    EXPECT_EQ(avatar->spell_in_slot(0), nullptr);
}

TEST_F(SpellBookTest, ClosingKeepsTheSelectionAndAnotherAvatarStartsFresh) {
    const SpellRef picked = book->rows().back()->spell();
    book->show_spell_details(picked);
    book->toggle(avatar);
    EXPECT_FALSE(book->is_visible());
    book->toggle(avatar);
    EXPECT_TRUE(book->is_visible());
    EXPECT_EQ(book->selected_spell(), picked);
    EXPECT_EQ(book->page(), SpellBookMenu::PAGE_SPELLS);
    // The avatar goes: nothing the window holds of it is used again.
    avatar->delete_later();
    frame();
    EXPECT_EQ(book->player(), nullptr);
    EXPECT_EQ(book->equipped_signature(), "");
    EXPECT_EQ(book->status_text(), "");
    book->open(nullptr);
    EXPECT_TRUE(book->rows().empty());
    EXPECT_TRUE(contains(label_texts(book->details_box()), std::string(game::SpellDetailsView::PLACEHOLDER)));
}

// A summon spell's lines estimate the summon from its scene, built apart from the world by
// the builder the assembly installs, and only once for the same inputs.
TEST_F(SpellBookTest, SummonLinesEstimateTheSummonOfItsScene) {
    avatar->class_info = game::ClassTable::classes()["gribbel"];
    avatar->class_id = "gribbel";
    avatar->stats()->level = 20;
    book->open(avatar);
    SpellRef summon;
    for (SpellListEntry* row : book->rows())
        if (row->spell()->spell_type == game::SpellType::SUMMON) summon = row->spell();
    ASSERT_TRUE(summon);
    const auto base = game::SummonPreview::estimate(summon.get(), nullptr);
    ASSERT_TRUE(base) << "the assembly installs the summon builder";
    EXPECT_GT(base->vitality, 0.0);
    EXPECT_TRUE(base->has_damage);
    const auto mine = game::SummonPreview::estimate(summon.get(), avatar->stats());
    ASSERT_TRUE(mine);
    EXPECT_GT(mine->vitality, base->vitality);

    book->show_spell_details(summon);
    const std::string vitality =
        "Vitalité de l'invocation: " + game::SpellEffectLines::fmt(std::round(base->vitality)) + " de base, " +
        game::SpellEffectLines::fmt(std::round(mine->vitality)) + " avec tes stats";
    EXPECT_TRUE(contains(label_texts(book->details_box()), vitality));
    const int runs = book->summon_estimates().runs();
    EXPECT_EQ(runs, 2);
    book->show_spell_details(summon);
    frame();
    EXPECT_TRUE(contains(label_texts(book->details_box()), vitality));
    EXPECT_EQ(book->summon_estimates().runs(), runs) << "the same inputs: no new estimate";
    avatar->stats()->max_vitality += 100;
    book->show_spell_details(summon);
    EXPECT_EQ(book->summon_estimates().runs(), runs + 1) << "only the estimate with the leader's statistics";
}

TEST(SpellListEntry, ALongNameIsCutBetweenCharactersWithAMark) {
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    const std::string name = "Éé Séisme du colosse éternel";
    const double full = fonts.measure("", 15, name).x;
    EXPECT_EQ(SpellListEntry::fitted(name, "", 15, full), name);
    for (double width : {full * 0.6, full * 0.3, 1.0}) {
        const std::string cut = SpellListEntry::fitted(name, "", 15, width);
        EXPECT_TRUE(cut.ends_with("…")) << width;
        EXPECT_EQ(engine::Utf8Text::clean(cut, false), cut) << "no character split: " << cut;
        if (cut != "…") {
            EXPECT_LE(fonts.measure("", 15, cut).x, width);
        }
        EXPECT_TRUE(name.starts_with(cut.substr(0, cut.size() - std::string("…").size())));
    }
}

TEST(SpellIcons, EverySpellThatNamesAnIconHasItAndOneWithoutDrawsADisc) {
    // Every spell of the class books, and every spell file that names a picture.
    std::set<std::string> named;
    for (const auto& [id, row] : game::ClassTable::classes().items()) {
        auto book = game::ClassSpellbook::load(row.value("spellbook", std::string()));
        ASSERT_TRUE(book) << id;
        for (const SpellRef& s : book->spells)
            if (s) named.insert(s->resource_path);
    }
    const std::filesystem::path root = std::filesystem::path(VELMORA_DATA_DIR) / "Spells";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json" || entry.path().stem().string().ends_with("Spellbook")) continue;
        auto record = engine::read_json(entry.path());
        if (!record || !record->is_object() || record->value("icon", std::string()).empty()) continue;
        std::filesystem::path rel = std::filesystem::relative(entry.path(), VELMORA_DATA_DIR);
        named.insert(rel.replace_extension().generic_string());
    }
    for (const std::string& path : named) {
        SpellRef s = game::SpellData::load(path);
        ASSERT_TRUE(s) << path;
        EXPECT_TRUE(game::SpellIcon::texture_of(s.get())) << path << " : " << s->icon;
    }
    EXPECT_GE(named.size(), 102u);
    game::SpellData bare;
    EXPECT_TRUE(game::SpellIcon(&bare, 40).shows_disc());
    bare.icon = "Art/spells/icons/nulle_part.png";
    EXPECT_TRUE(game::SpellIcon(&bare, 40).shows_disc());
}

}  // namespace
