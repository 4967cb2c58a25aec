// The HUD's layout: the scene every zone's HUD stands on (anchors, rows, the orbs' shapes
// and colours), built by code with the HUD.
#include "game/hud/hud.hpp"

#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/community/chat_panel.hpp"
#include "game/hud/active_buffs_bar.hpp"
#include "game/hud/circle_menu_button.hpp"
#include "game/hud/hud_style.hpp"
#include "game/hud/resource_orb.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

using engine::UiControl;

// Sets the pointer mode while the child is still owned here, then hands ownership to the parent.
// The returned pointer does not own the child, so it is good only while the child stays in the
// tree.
template <class T>
T* placed(engine::Node& parent, std::unique_ptr<T> child, UiControl::PointerMode pointer) {
    child->set_pointer_mode(pointer);
    return parent.add_child(std::move(child));
}

// A box that centres its children and ignores the pointer, so the gaps between orbs, slots and
// buttons take no clicks. Controls put inside keep their own pointer mode. The caller adds it to a
// parent.
std::unique_ptr<engine::UiBox> row(const char* name, engine::UiBox::Orientation orientation, int spacing) {
    auto box = std::make_unique<engine::UiBox>(orientation, name);
    box->set_spacing(spacing);
    box->set_alignment(engine::UiBox::Alignment::Center);
    box->set_pointer_mode(UiControl::PointerMode::Ignore);
    return box;
}

// Starts with no text; the HUD fills it in later. The black outline keeps the text readable over
// any part of the world behind it.
std::unique_ptr<engine::UiLabel> hud_label(const char* name, int size) {
    auto label = std::make_unique<engine::UiLabel>("", name);
    label->override_text_size("text_size", size);
    label->set_outline(4, engine::Color(0, 0, 0, 1));
    // The HUD writes its texts already translated.
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    label->set_pointer_mode(UiControl::PointerMode::Ignore);
    return label;
}

// Centres the button in its cell on both axes, so it keeps its 38 by 38 size instead of stretching
// with the row.
std::unique_ptr<CircleMenuButton> menu_button(const char* name, const char* tooltip, const char* icon) {
    auto button = std::make_unique<CircleMenuButton>(name);
    button->set_requested_minimum({38, 38});
    button->set_h_flags(UiControl::CELL_CENTER);
    button->set_v_flags(UiControl::CELL_CENTER);
    button->set_tooltip(tooltip);
    // The existence check comes first, so a missing picture leaves the button without an icon
    // instead of trying to load it.
    if (engine::Texture::exists(icon)) button->set_icon(engine::Texture::try_load(icon));
    return button;
}

}  // namespace

// Builds the fixed tree and keeps plain pointers to the parts that later code updates. Spell and
// potion slots are not made here: build_slots fills their two containers once an avatar is bound.
// Every other method that tests these pointers relies on this one having run first.
void HUD::build_layout(bool client) {
    using Orientation = engine::UiBox::Orientation;
    // The bottom of the screen: the buff bar over the action bar, centred.
    auto anchor = std::make_unique<UiControl>("BottomAnchor");
    // Both vertical anchors are 1 and both vertical offsets are -8, so this control is a line of
    // no height across the full width, 8 units above the bottom edge.
    anchor->set_anchors(0, 1, 1, 1);
    anchor->set_offsets(0, -8, 0, -8);
    UiControl* bottom = placed(*this, std::move(anchor), UiControl::PointerMode::Ignore);
    auto stack_box = row("BottomStack", Orientation::Vertical, 6);
    // Anchored to the middle of that line and growing both ways sideways but only upward, so the
    // stack stays centred and never runs off the bottom as buffs or slots are added.
    stack_box->set_anchors(0.5, 1, 0.5, 1);
    stack_box->set_grow_horizontal(UiControl::Grow::BothWays);
    stack_box->set_grow_vertical(UiControl::Grow::TowardStart);
    engine::UiBox* stack = bottom->add_child(std::move(stack_box));

    auto buffs = std::make_unique<ActiveBuffsBar>("ActiveBuffsBar");
    buffs->set_h_flags(UiControl::CELL_CENTER);
    active_buffs_bar = stack->add_child(std::move(buffs));

    auto bar_panel = std::make_unique<engine::UiPanel>("ActionBar");
    bar_panel->set_style(
        std::make_shared<engine::FlatBoxStyle>(HudStyle::BAR_BACKGROUND, HudStyle::SLOT_BORDER, 2, 12, 8));
    bar_panel->set_h_flags(UiControl::CELL_CENTER);
    engine::UiPanel* action_bar = stack->add_child(std::move(bar_panel));
    // The order of the add_child calls below is the order on screen from left to right: health,
    // spells, potions, mana, then the menu and experience column. build_slots later puts the
    // ultimate between spells and potions.
    engine::UiBox* bar_row = action_bar->add_child(row("Row", Orientation::Horizontal, 8));

    auto health = std::make_unique<ResourceOrb>("HealthBar");
    health->shape = ResourceOrb::Shape::HEART;
    health->set_requested_minimum({76, 76});
    health_orb = bar_row->add_child(std::move(health));

    spell_slots_container = bar_row->add_child(row("SpellSlots", Orientation::Horizontal, 6));
    potion_slots_container = bar_row->add_child(row("PotionSlots", Orientation::Horizontal, 5));

    auto mana = std::make_unique<ResourceOrb>("ManaBar");
    mana->shape = ResourceOrb::Shape::CIRCLE;
    // Only the mana orb sets its colours here; the health orb keeps the defaults of ResourceOrb.
    mana->empty_color = engine::Color(0.05, 0.08, 0.25, 1);
    mana->fill_color = engine::Color(0.15, 0.35, 0.9, 1);
    mana->set_requested_minimum({70, 70});
    mana_orb = bar_row->add_child(std::move(mana));

    engine::UiBox* right = bar_row->add_child(row("RightSection", Orientation::Vertical, 6));
    engine::UiBox* buttons = right->add_child(row("MenuButtons", Orientation::Horizontal, 6));
    stats_button = buttons->add_child(menu_button("MenuBtn1", "Personnage", "Art/menu icons/personnage"));
    spellbook_button = buttons->add_child(menu_button("MenuBtn2", "Grimoire", "Art/menu icons/grimoire"));
    inventory_button = buttons->add_child(menu_button("MenuBtn3", "Inventaire", "Art/menu icons/inventaire"));
    // Made blank because its icon, tooltip and behaviour depend on whether the social window
    // exists; setup_social_button gives it all three.
    social_button = buttons->add_child(menu_button("MenuBtn4", "", ""));
    engine::UiBox* xp_row = right->add_child(row("XPRow", Orientation::Horizontal, 6));
    level_label = xp_row->add_child(hud_label("LevelLabel", 14));
    auto xp = std::make_unique<engine::UiProgressBar>("XPBar");
    // The bar works in percent: set_xp and _paragon_bar_percent give it values from 0 to 100, not
    // raw experience points.
    xp->set_range(0, 100);
    xp->set_requested_minimum({110, 10});
    xp->set_h_flags(UiControl::CELL_EXPAND_FILL);
    xp->set_v_flags(UiControl::CELL_CENTER);
    xp->override_style("track", HudStyle::panel(engine::Color(0.08, 0.05, 0.02, 0.9), HudStyle::SLOT_BORDER, 1, 3));
    xp->override_style("filled", HudStyle::panel(engine::Color(0.55, 0.3, 0.85, 1), engine::Color(0, 0, 0, 0), 0, 3));
    xp->set_pointer_mode(UiControl::PointerMode::Ignore);
    xp_bar = xp_row->add_child(std::move(xp));

    // The respawn countdown, centred over the world.
    auto overlay = std::make_unique<UiControl>("RespawnOverlay");
    // Covers the whole screen so the label inside can be placed by fractions of it. It has to
    // ignore the pointer, or it would take the clicks meant for the world even while no countdown
    // shows.
    overlay->set_anchors(0, 0, 1, 1);
    UiControl* respawn = placed(*this, std::move(overlay), UiControl::PointerMode::Ignore);
    auto countdown = hud_label("RespawnLabel", 30);
    // Full width at 35% of the height: on a screen 1000 high, the label's anchor line is at 350.
    countdown->set_anchors(0, 0.35, 1, 0.35);
    countdown->set_h_align(engine::UiLabel::HAlign::Center);
    // Stays hidden until _on_player_died shows it.
    countdown->set_visible(false);
    respawn_label = respawn->add_child(std::move(countdown));

    auto corner = std::make_unique<UiControl>("TopRightAnchor");
    corner->set_anchors(1, 0, 1, 0);
    UiControl* top_right = placed(*this, std::move(corner), UiControl::PointerMode::Ignore);
    auto options = std::make_unique<engine::UiButton>("☰", "OptionsButton");
    options->set_tooltip("Options");
    options->set_anchors(1, 0, 1, 0);
    // From 48 to 10 units left of the right edge and from 10 to 48 below the top: a 38 by 38
    // square, the same size as the menu buttons, with a margin of 10.
    options->set_offsets(-48, 10, -10, 48);
    options_button = top_right->add_child(std::move(options));

    // The chat window belongs to a player's screen only.
    if (client) chat_panel = add_child(std::make_unique<ChatPanel>());
}

// Shows the number of players online in the top-left corner and follows the network manager's
// signal. Without a network manager the label stays at the text for 0.
void HUD::build_player_count_label() {
    auto label = hud_label("PlayerCountLabel", 14);
    label->set_anchors(0, 0, 0, 0);
    label->set_offsets(14, 10, 14, 10);
    player_count_label = add_child(std::move(label));
    const auto refresh = [this](int count) { player_count_label->set_text(player_count_text(count)); };
    // The signal reports changes only, so the current count is written once by hand before
    // connecting.
    refresh(_network ? _network->online_player_count : 0);
    if (_network) _network->online_count_changed.connect(this, refresh);
}

// Makes the label hidden and without text; whatever runs the dungeon timer has to fill and show
// it.
void HUD::build_dungeon_timer_label() {
    auto label = hud_label("DungeonTimerLabel", 15);
    label->set_anchors(1, 0, 1, 0);
    label->set_offsets(-16, 66, -16, 66);
    // The anchor is a single point 16 units from the right edge. Growing toward the start keeps
    // that edge fixed, so a longer time extends to the left instead of off the screen. At 66 from
    // the top it clears the options button, which ends at 48.
    label->set_grow_horizontal(UiControl::Grow::TowardStart);
    label->set_h_align(engine::UiLabel::HAlign::Right);
    label->set_visible(false);
    dungeon_timer_label = add_child(std::move(label));
    // Right after BottomAnchor among the HUD's children.
    if (engine::Node* anchor = find_child("BottomAnchor"))
        move_child(dungeon_timer_label, anchor->index_in_parent() + 1);
}

// Needs the button made by build_layout and does nothing without it. The press is connected here
// and not in wire_binding_buttons, so it works before any avatar is bound.
void HUD::setup_social_button() {
    if (!social_button) return;
    if (engine::Texture::exists(SOCIAL_ICON)) social_button->set_icon(engine::Texture::try_load(SOCIAL_ICON));
    social_button->set_tooltip("Social");
    // A window that does not exist yet: the button says so and stays inert.
    if (!has_window(SOCIAL_MENU)) {
        // Replaces the tooltip set just above. Returning before the connect is what keeps the
        // button inert; the fade only shows it.
        social_button->set_tooltip(std::string(SOCIAL_UNAVAILABLE));
        social_button->set_modulate(engine::Color(1, 1, 1, UNAVAILABLE_ALPHA));
        return;
    }
    // The social window needs no avatar: it opens whenever it exists.
    social_button->pressed.connect(this, [this] {
        WindowRequest request(player());
        request.toggle = true;
        open_window(SOCIAL_MENU, request);
    });
}

}  // namespace velmora::game
