/*
 * Lets the player compose four colours locally and then ask for them in one request. reset copies
 * the colours worn into _chosen, pick replaces one entry and rebuilds, and build_list and
 * build_detail draw whatever _chosen holds at that moment. Nothing reaches the avatar before
 * apply, which hands send both the request and a test that tells when the avatar has really
 * changed. Swatches, the changed check and that test share one tolerant comparison.
 */
#include "game/hud/colorist_menu.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::game {

namespace {

// Channels are compared within a millionth rather than exactly, so a tiny rounding difference does
// not count as another colour. Alpha is ignored.
bool same_colour(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 1e-6 && std::abs(a.g - b.g) < 1e-6 && std::abs(a.b - b.b) < 1e-6;
}

std::unique_ptr<engine::UiPanel> swatch(const engine::Color& colour, double size, bool selected) {
    auto panel = std::make_unique<engine::UiPanel>("Swatch");
    panel->set_style(NpcUI::style(colour, selected ? NpcUI::COL_GOLD : NpcUI::COL_BORDER, selected ? 3 : 1, 6, 0));
    panel->set_requested_minimum(engine::Vec2(size, size));
    return panel;
}

}  // namespace

ColoristMenu::ColoristMenu()
    : ServiceMenu(NODE_NAME, {"Le Coloriste", "Change les couleurs de ton personnage", {900, 600}, 430, false}) {}

void ColoristMenu::reset() {
    if (PlayerCharacter* who = avatar()) _chosen = who->get_colors();
}

// An out-of-range part or index changes nothing. Otherwise the previous message is blanked and the
// window rebuilt, so the gold border and the preview follow the new choice.
void ColoristMenu::pick(size_t part, size_t index) {
    if (part >= _chosen.size() || index >= PALETTE.size()) return;
    _chosen[part] = PALETTE[index];
    say("", true);
    rebuild();
}

void ColoristMenu::build_list(engine::UiBox& list) {
    for (size_t part = 0; part < PARTS.size(); ++part) {
        NpcUI::section(&list, PARTS[part]);
        auto* row = list.add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Palette"));
        row->set_spacing(6);
        for (size_t i = 0; i < PALETTE.size(); ++i) {
            auto* button = row->add_child(NpcUI::button("", false));
            button->set_name("Swatch_" + std::to_string(part) + "_" + std::to_string(i));
            button->set_requested_minimum(engine::Vec2(40, 40));
            // The swatch ignores the pointer so that the press reaches the button underneath it.
            button->add_child(swatch(PALETTE[i], 30, same_colour(PALETTE[i], _chosen[part])))
                ->set_pointer_mode(UiControl::PointerMode::Ignore);
            button->pressed.connect(this, [this, part, i] { pick(part, i); });
        }
    }
}

void ColoristMenu::build_detail(engine::UiBox& detail) {
    NpcUI::section(&detail, "Aperçu");
    auto* row = detail.add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Preview"));
    row->set_spacing(10);
    for (const engine::Color& colour : _chosen) row->add_child(swatch(colour, 56, false));
    const PlayerInventory& bag = *inventory();
    auto costs = NpcUI::costs_box();
    costs->add_child(NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", bag.sivres,
                                     PlayerInventory::RECOLOR_SIVRES));
    detail.add_child(std::move(costs));
    // Applying needs at least one colour that differs from those worn, as well as enough sivres.
    // Without an avatar nothing counts as changed and the action stays disabled.
    bool changed = false;
    if (const PlayerCharacter* who = avatar())
        for (size_t i = 0; i < _chosen.size(); ++i) changed = changed || !same_colour(_chosen[i], who->get_colors()[i]);
    NpcUI::action_button(&detail, APPLY_TEXT, changed && bag.sivres >= PlayerInventory::RECOLOR_SIVRES, [this] {
        apply();
    })->set_name("Action");
}

void ColoristMenu::apply() {
    PlayerInventory* bag = inventory();
    if (!bag) return;
    // A copy, so that a later pick alters neither the request nor the colours the test waits for.
    const std::array<engine::Color, 4> wanted = _chosen;
    // The avatar may be gone when the test runs; the reference then yields null and the test
    // answers false.
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, wanted] { return bag->request_recolor(wanted); },
         [who, wanted] {
             PlayerCharacter* a = who.get();
             if (!a) return false;
             for (size_t i = 0; i < wanted.size(); ++i)
                 if (!same_colour(wanted[i], a->get_colors()[i])) return false;
             return true;
         },
         APPLIED_TEXT, PlayerInventory::RECOLOR_REFUSED);
}

}  // namespace velmora::game
