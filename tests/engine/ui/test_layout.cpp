/*
 * Lays out small control trees in an 800 x 600 view and compares the resulting rectangles with
 * sums worked out by hand. Each test builds its tree through UiTestScene, sets sizes or anchors,
 * then reads rectangles straight back. No frame is pumped before reading, so a changed minimum,
 * text or visibility has to reach the parents by the time a rectangle or minimum is asked for. The
 * text tests measure with the same font library and font size as the control, so they compare
 * relations rather than fixed pixel counts.
 */
#include <gtest/gtest.h>

#include "engine/render/font_library.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_center_box.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_margin_box.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

namespace {

// Builds a leaf whose minimum is known exactly, so the sums in the tests depend on the container
// alone. The caller receives ownership and hands it on to add_child, keeping the raw pointer that
// call returns.
std::unique_ptr<UiColorBlock> block(Vec2 min, int h_flags = UiControl::CELL_FILL, int v_flags = UiControl::CELL_FILL) {
    auto c = std::make_unique<UiColorBlock>();
    c->set_requested_minimum(min);
    c->set_h_flags(h_flags);
    c->set_v_flags(v_flags);
    return c;
}

// Walks the string one sequence at a time: the lead byte gives the length n, and the n - 1 bytes
// after it must look like 10xxxxxx. For "é" (C3 A9) n is 2 and A9 & C0 is 80, so it passes. A line
// cut after C3 has i + n past the end and fails, which is how a split accent shows up.
bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_sequence_length(static_cast<unsigned char>(s[i]));
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

// The expected positions come from the 800 x 600 view: BottomRight is 800 - 10 - 100 = 690 and 600
// - 10 - 40 = 550, Middle is (800 - 100) / 2 = 350 and (600 - 40) / 2 = 280. Whole ignores the
// block's own 100 x 40 and stretches to 780 x 580.
TEST(UiAnchors, PresetsPlaceControlsInTheView) {
    UiTestScene scene;
    struct Case {
        UiControl::AnchorPreset preset;
        Rect expected;
    } cases[] = {
        {UiControl::AnchorPreset::TopLeft, Rect(10, 10, 100, 40)},
        {UiControl::AnchorPreset::BottomRight, Rect(690, 550, 100, 40)},
        {UiControl::AnchorPreset::Middle, Rect(350, 280, 100, 40)},
        {UiControl::AnchorPreset::Whole, Rect(10, 10, 780, 580)},
        {UiControl::AnchorPreset::BottomRow, Rect(10, 550, 780, 40)},
    };
    for (const auto& c : cases) {
        auto* r = scene.add(block(Vec2(100, 40)));
        r->place_at(c.preset, c.preset == UiControl::AnchorPreset::Middle ? 0 : 10);
        EXPECT_EQ(r->global_rect(), c.expected) << static_cast<int>(c.preset);
        r->delete_later();
        // The deletion is deferred, so a frame runs to let the block go before the next case adds
        // its own.
        scene.frame();
    }
}

TEST(UiAnchors, FollowTheViewAndGrowByTheirMinimumSize) {
    UiTestScene scene;
    auto* full = scene.add(std::make_unique<UiControl>());
    full->place_at(UiControl::AnchorPreset::Whole);
    // Anchored to the right half, 20 px in.
    auto* half = full->add_child(std::make_unique<UiControl>());
    half->set_anchors(0.5, 0, 1, 1);
    // The offsets are added to the anchored edges: left 0.5 * 800 + 20 = 420, right 800 - 20 =
    // 780, hence a width of 360. Vertically 20 to 580 gives 560.
    half->set_offsets(20, 20, -20, -20);
    EXPECT_EQ(half->global_rect(), Rect(420, 20, 360, 560));

    // The view size is static and shared by all controls, so the tree is told to lay itself out
    // again. Left becomes 500 + 20 and right 1000 - 20, a width of 460. The next test is not
    // affected, because the UiTestScene constructor sets 800 x 600 again.
    UiControl::set_view_size(Vec2(1000, 400));
    full->queue_layout();
    EXPECT_EQ(half->global_rect(), Rect(520, 20, 460, 360));

    // Too small for its minimum: grows left when told so (a corner text at the right edge).
    auto* corner = full->add_child(std::make_unique<UiControl>());
    corner->set_anchors(1, 1, 1, 1);
    // Left equals right and top equals bottom here, so the anchored rectangle is an empty one at
    // (997, 399). The 30 x 12 minimum then has to extend it, and growing toward the start gives
    // 997 - 30 = 967 and 399 - 12 = 387.
    corner->set_offsets(-3, -1, -3, -1);
    corner->set_requested_minimum(Vec2(30, 12));
    corner->set_grow_horizontal(UiControl::Grow::TowardStart);
    corner->set_grow_vertical(UiControl::Grow::TowardStart);
    EXPECT_EQ(corner->global_rect(), Rect(967, 387, 30, 12));
}

TEST(UiBox, StacksAtMinimumSizesAndSharesFreeRoomByRatio) {
    UiTestScene scene;
    auto* row = scene.add(std::make_unique<UiBox>(UiBox::Orientation::Horizontal));
    row->set_spacing(10);
    auto* a = row->add_child(block(Vec2(50, 20)));
    auto* b = row->add_child(block(Vec2(30, 30), UiControl::CELL_EXPAND_FILL));
    auto* c = row->add_child(block(Vec2(0, 10), UiControl::CELL_EXPAND_FILL, UiControl::CELL_CENTER));
    c->set_expand_weight(3);
    EXPECT_EQ(row->minimum_size(), Vec2(100, 30)) << "50 + 30 + 0 plus two gaps; tallest child";

    row->set_position(Vec2(0, 0));
    row->set_size(Vec2(500, 40));
    // Free for the expanding pair: 500 - 20 - 50 = 430, split 1:3.
    EXPECT_EQ(a->rect(), Rect(0, 0, 50, 40));
    // A quarter of 430 is 107.5, which lands on 108 whole pixels. The ratio divides the whole
    // room, not just what is left above the minimums: otherwise b would get 30 + 400 / 4 = 130.
    EXPECT_EQ(b->rect(), Rect(60, 0, 108, 40));
    // The last child starts at 60 + 108 + 10 = 178 and runs to the end of the row, so it absorbs
    // the rounding: 500 - 178 = 322.
    EXPECT_EQ(c->rect(), Rect(178, 15, 322, 10)) << "shrink-centred across the row";

    // A share below a child's minimum: the child keeps its minimum, the others share the rest.
    b->set_requested_minimum(Vec2(200, 30));
    // The quarter share of 107.5 is now under the minimum of 200, so b is fixed there and c
    // receives 430 - 200 = 230.
    EXPECT_EQ(b->rect().size.x, 200);
    EXPECT_EQ(c->rect().size.x, 230);
}

TEST(UiBox, HiddenChildrenTakeNoRoomAndAlignmentPlacesTheGroup) {
    UiTestScene scene;
    auto* col = scene.add(std::make_unique<UiBox>(UiBox::Orientation::Vertical));
    col->set_spacing(4);
    col->set_alignment(UiBox::Alignment::End);
    auto* a = col->add_child(block(Vec2(10, 20)));
    auto* hidden = col->add_child(block(Vec2(10, 500)));
    auto* b = col->add_child(block(Vec2(10, 30)));
    hidden->hide();
    // 20 + 4 + 30: the hidden child loses its gap as well as its 500 px. Keeping the gap would
    // give 58.
    EXPECT_EQ(col->minimum_size(), Vec2(10, 54));
    col->set_size(Vec2(100, 200));
    // End alignment pushes the spare 200 - 54 = 146 px in front of the group, and b follows at 146
    // + 20 + 4 = 170.
    EXPECT_EQ(a->rect(), Rect(0, 146, 100, 20));
    EXPECT_EQ(b->rect(), Rect(0, 170, 100, 30));
    hidden->show();
    EXPECT_EQ(col->minimum_size(), Vec2(10, 558));
}

TEST(UiContainers, GridMarginCentreAndPanelPlaceTheirChildren) {
    UiTestScene scene;
    auto* grid = scene.add(std::make_unique<UiGrid>(3));
    grid->set_gaps(6, 6);
    // The fifth block alone is 66 px high. It falls in the second column of the second row, so it
    // raises that row to 66 and starts at 56 + 6 = 62 both ways.
    for (int i = 0; i < 5; ++i) grid->add_child(block(Vec2(56, 56 + (i == 4 ? 10 : 0))));
    EXPECT_EQ(grid->minimum_size(), Vec2(3 * 56 + 12, 56 + 66 + 6));
    auto* fifth = dynamic_cast<UiControl*>(grid->child(4));
    EXPECT_EQ(fifth->rect(), Rect(62, 62, 56, 66));

    auto* margin = scene.add(std::make_unique<UiMarginBox>());
    margin->set_margins(16, 12, 16, 12);
    auto* body = margin->add_child(block(Vec2(100, 50)));
    margin->set_size(Vec2(300, 200));
    // The margins add to the minimum, 100 + 32 by 50 + 24, and are taken off the size given to the
    // child, 300 - 32 by 200 - 24.
    EXPECT_EQ(margin->minimum_size(), Vec2(132, 74));
    EXPECT_EQ(body->rect(), Rect(16, 12, 268, 176));

    auto* centre = scene.add(std::make_unique<UiCenterBox>());
    centre->place_at(UiControl::AnchorPreset::Whole);
    auto* panel = centre->add_child(std::make_unique<UiPanel>());
    panel->set_style(std::make_shared<FlatBoxStyle>(Color(0.87, 0.82, 0.7), Color(0.45, 0.33, 0.16), 4, 14, 8));
    auto* inner = panel->add_child(block(Vec2(200, 100)));
    // The panel is 200 + 16 by 100 + 16, so centring puts it at (800 - 216) / 2 = 292 and (600 -
    // 116) / 2 = 242. The content starts 8 px further in.
    EXPECT_EQ(panel->global_rect(), Rect(292, 242, 216, 116)) << "content plus 8 px margins, centred";
    EXPECT_EQ(inner->global_rect(), Rect(300, 250, 200, 100));
}

TEST(UiScrollBox, ContentKeepsItsHeightAndScrollsWithinBounds) {
    UiTestScene scene;
    auto* scroll = scene.add(std::make_unique<UiScrollBox>());
    scroll->set_size(Vec2(200, 100));
    auto* list = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical));
    list->set_spacing(0);
    for (int i = 0; i < 10; ++i) list->add_child(block(Vec2(10, 30)));
    EXPECT_EQ(scroll->minimum_size().y, 0) << "a vertical scroll area asks for no height";
    EXPECT_EQ(list->rect().size.y, 300);
    EXPECT_LT(list->rect().size.x, 200) << "the bar takes its width";
    // Ten rows of 30 make 300 px of content in a 100 px window, which leaves 200 to scroll. The
    // request for 1000 below is held to that, and the list moves up by the same amount.
    EXPECT_EQ(scroll->max_scroll().y, 200);
    scroll->set_scroll(Vec2(0, 1000));
    EXPECT_EQ(scroll->scroll().y, 200);
    EXPECT_EQ(list->rect().position.y, -200);
    // Row 1 covers 30 to 60 while the window shows 200 to 300, so it lies above. Scrolling back
    // just far enough puts its top edge at the window's top, at 30.
    scroll->ensure_visible(dynamic_cast<UiControl*>(list->child(1)));
    EXPECT_EQ(scroll->scroll().y, 30);
}

TEST(UiMinimumSize, ButtonAndLabelAskForTheirText) {
    UiTestScene scene;
    auto* col = scene.add(std::make_unique<UiBox>(UiBox::Orientation::Vertical));
    auto* label = col->add_child(std::make_unique<UiLabel>("Fiche de personnage"));
    auto* button = col->add_child(std::make_unique<UiButton>("Fermer"));
    Vec2 text = FontLibrary::shared().measure("", label->theme_font_size(), "Fiche de personnage");
    EXPECT_GE(label->minimum_size().x, text.x);
    EXPECT_GT(button->minimum_size().x, FontLibrary::shared().measure("", button->theme_font_size(), "Fermer").x)
        << "the style margins come on top of the text";
    EXPECT_GE(col->minimum_size().x, std::max(label->minimum_size().x, button->minimum_size().x));
    label->set_text("Fiche de personnage plus longue");
    EXPECT_GT(label->minimum_size().x, text.x);
    EXPECT_GE(col->minimum_size().x, label->minimum_size().x) << "a longer text widens its container";
}

TEST(UiLabel, WrapsFrenchTextWithoutSplittingAccentsAndGrowsItsContainer) {
    UiTestScene scene;
    auto* col = scene.add(std::make_unique<UiBox>(UiBox::Orientation::Vertical));
    col->set_position(Vec2(0, 0));
    col->set_size(Vec2(160, 10));
    const std::string text =
        "Épée à deux mains forgée près du lac gelé : élégante, légère, très prisée des chevaliers "
        "héroïques. Anticonstitutionnellement.";
    auto* label = col->add_child(std::make_unique<UiLabel>(text));
    label->set_wrapping(true);
    auto* below = col->add_child(block(Vec2(10, 10)));

    // This is a copy, so the lines wrapped at 160 px can still be counted after the column has
    // been widened at the end.
    auto lines = label->lines();
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_TRUE(valid_utf8(l)) << l;
        EXPECT_LE(FontLibrary::shared().measure("", label->theme_font_size(), l).x, 160.0) << l;
        joined += l;
    }
    // Only the spaces at the breaks went; every letter is still there, in order.
    auto no_spaces = [](std::string s) {
        std::erase(s, ' ');
        return s;
    };
    EXPECT_EQ(no_spaces(joined), no_spaces(text));
    double lh = label->line_height();
    EXPECT_GE(label->rect().size.y, lh * static_cast<double>(lines.size()));
    EXPECT_GE(below->rect().position.y, label->rect().end().y) << "the next child sits under the wrapped lines";

    col->set_size(Vec2(400, 10));
    EXPECT_LT(label->lines().size(), lines.size()) << "wider, fewer lines";
}
