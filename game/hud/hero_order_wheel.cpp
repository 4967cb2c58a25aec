/*
 * Turns a shifted middle press on the world into an order for the heroes, picked from a wheel. The
 * press opens the wheel at the pointer, and on_opened then keeps a reference to the enemy under
 * that point. build_sectors reads this reference to enable or dim "focus", and confirm reads it
 * again, because the enemy may have been freed while the wheel was open.
 */
#include "game/hud/hero_order_wheel.hpp"

#include "engine/core/node_tree.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

HeroOrderWheel::HeroOrderWheel() : RadialWheel(NODE_NAME, OUTER_RADIUS) {}

bool HeroOrderWheel::on_input_after_ui(const engine::PlayerInput& event) {
    // The tree test has to come before present_slots, which dereferences the tree.
    if (is_open() || !event.is_mouse_press(engine::MouseButton::Middle) || !event.modifiers.shift || over_interface() ||
        !tree() || HeroOrderInput::present_slots(*tree()).empty())
        return false;
    open_at(event.position);
    return true;
}

void HeroOrderWheel::on_opened() { _enemy = tree() ? HeroOrderInput::enemy_under(*tree(), world_point()) : nullptr; }

std::vector<RadialWheel::Sector> HeroOrderWheel::build_sectors() {
    std::vector<Sector> out;
    const bool has_enemy = _enemy.valid();
    for (const char* id : SECTORS) {
        const HeroOrderInput::OrderText* text = HeroOrderInput::order_text(id);
        engine::Color colour = text ? text->color : engine::Color(1, 1, 1);
        // Only "focus" can be disabled. Without an enemy it stays in the list at alpha 0.35, so
        // the other sectors keep their places.
        const bool enabled = std::string_view(id) != "focus" || has_enemy;
        if (!enabled) colour.a = 0.35;
        out.push_back({id, text ? std::string(text->label) : std::string(id), colour, enabled});
    }
    return out;
}

void HeroOrderWheel::confirm(const Sector& sector) {
    engine::NodeTree* t = tree();
    if (!t) return;
    if (sector.id == "hold")
        return HeroOrderInput::send_order(*t, "hold", Variant{{"pos", engine::vec2_to_variant(world_point())}});
    // A target freed since the opening sends nothing. Otherwise the order carries the node's name
    // and the node itself.
    if (sector.id == "focus") {
        engine::Node* monster = _enemy.get();
        if (monster) HeroOrderInput::send_order(*t, "focus", Variant{{"target", monster->name()}}, {}, monster);
        return;
    }
    if (sector.id == "stance") return HeroOrderInput::cycle_stance(*t);
    // Reached by "follow", "assist" and "ultimate", which need no arguments.
    HeroOrderInput::send_order(*t, sector.id, Variant::object());
}

void HeroOrderWheel::draw_sector_face(engine::Canvas& canvas, const Sector& sector, Vec2 label_point) {
    HeroOrderInput::draw_order_glyph(canvas, sector.id, label_point - Vec2(0, 15), 12, sector.color);
    engine::Color cream = CREAM;
    if (!sector.enabled) cream.a = 0.45;
    PartySignalsOverlay::draw_centered_text(canvas, "", Loc::t(sector.label), label_point + Vec2(0, 13), LABEL_SIZE,
                                            cream);
}

void HeroOrderWheel::draw_centre(engine::Canvas& canvas, bool any_hovered) {
    engine::NodeTree* t = tree();
    if (!t) return;
    // Exactly one targeted slot shows that hero's name; none or several show the general word.
    const std::vector<int> slots = HeroOrderInput::target_slots(*t);
    const std::string who = slots.size() == 1 ? HeroOrderInput::hero_name(*t, slots.front()) : Loc::t("Héros");
    PartySignalsOverlay::draw_centered_text(canvas, "", who, center() - Vec2(0, 9), 13, NpcUI::COL_GOLD);
    PartySignalsOverlay::draw_centered_text(canvas, "", Loc::t("Annuler"), center() + Vec2(0, 10), 13,
                                            any_hovered ? CREAM : NpcUI::COL_GOLD);
}

}  // namespace velmora::game
