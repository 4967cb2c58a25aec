/*
 * Shows short-lived texts above units and drives their fade and removal. show_number and
 * show_floating_label both go through place, which decides whether this unit may show a text and
 * adds the node under the tree's root; they then fill it in. Entering the tree starts a task that
 * later frees the node, while update ages it and turns the age into the alpha of its modulate
 * colour. The task and the age both skip the first frame, so fade and removal keep the same clock.
 */
#include "game/overhead/floating_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/node_tree.hpp"
#include "engine/core/task.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/painter.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::game {

namespace {

engine::Task live_then_free(FloatingText* self) {
    // One frame first: a label's longer lifetime is set right after the text enters.
    co_await engine::next_frame();
    // The lifetime is read once, here: a later change would alter the fade but not the moment of
    // removal.
    co_await engine::wait_seconds(self->lifetime());
    self->delete_later();
}

}  // namespace

FloatingText::FloatingText(std::string name) : engine::WorldNode(std::move(name)) {}

std::string FloatingText::number_text(double value) {
    // llround has no defined result for NaN or infinity, so these are turned away first.
    if (!std::isfinite(value)) return "0";
    // Beyond what a hit can carry the figure is shown at its bound rather than wrapped.
    constexpr double BOUND = 9.0e15;
    // The bound is an exact double and fits a long long, so the conversion cannot overflow: 1e20
    // reads "9000000000000000", and -12.5 reads "-13".
    const long long rounded = std::llround(std::clamp(value, -BOUND, BOUND));
    return std::to_string(rounded);
}

void FloatingText::setup(double value, const engine::Color& colour) {
    _text = number_text(value);
    _colour = colour;
    queue_redraw();
}

void FloatingText::setup_text(std::string text, const engine::Color& colour) {
    _text = std::move(text);
    _colour = colour;
    _outline_size = LABEL_OUTLINE_SIZE;
    _lifetime = LABEL_LIFETIME;
    queue_redraw();
}

double FloatingText::opacity() const {
    if (_age < 0.0) return 1.0;
    // A label fades from 1.6 - 0.3 = 1.3, so at age 1.45 its opacity is 1 - 0.15 / 0.3 = 0.5. A
    // lifetime shorter than FADE_SECONDS fades from age 0.
    const double fade_from = std::max(0.0, _lifetime - FADE_SECONDS);
    if (_age <= fade_from) return 1.0;
    const double span = _lifetime - fade_from;
    return span <= 0.0 ? 0.0 : std::clamp(1.0 - (_age - fade_from) / span, 0.0, 1.0);
}

void FloatingText::on_enter_tree() {
    // Entering the tree again must not start a second task that frees the same node.
    if (_started) return;
    _started = true;
    set_update_enabled(true);
    engine::start_task(this, live_then_free(this));
}

void FloatingText::update(double delta) {
    // The first frame only starts the clock, as the lifetime does.
    _age = _age < 0.0 ? 0.0 : _age + delta;
    engine::Color c = modulate();
    c.a = opacity();
    set_modulate(c);
}

void FloatingText::draw(engine::Painter& painter) {
    if (_text.empty()) return;
    engine::TextStyle style;
    style.size = FONT_SIZE;
    style.color = _colour;
    style.outline_size = _outline_size;
    style.outline_color = LABEL_OUTLINE_COLOR;
    const engine::Vec2 size = engine::FontLibrary::shared().measure(style.font, style.size, _text);
    painter.draw_text(_text, engine::Vec2(-size.x / 2.0, -size.y / 2.0), style);
}

FloatingText* FloatingText::place(CharacterStats& stats, engine::Vec2 shift) {
    engine::NodeTree* tree = stats.tree();
    const auto* body = dynamic_cast<const engine::WorldNode*>(stats.get_parent());
    if (!tree || !body) return nullptr;
    const NetworkManager* manager = NetworkManager::of(&stats);
    if (manager && manager->is_dedicated_server) return nullptr;
    if (manager && manager->is_active()) {
        // Zones are compared only when both entities are found; otherwise the text is shown.
        const ZoneEntity* local = ZoneEntity::of(manager->local_player.get());
        const ZoneEntity* unit = ZoneEntity::of(body);
        if (local && unit && unit->current_zone != local->current_zone) return nullptr;
    }
    auto text = std::make_unique<FloatingText>();
    // The position is taken once and the text hangs from the root, so it stays where it appeared
    // when the unit moves on.
    text->set_position(body->global_position() + stats.floating_text_offset + shift);
    return tree->root()->add_child(std::move(text));
}

FloatingText* FloatingText::show_number(CharacterStats& stats, double amount, const engine::Color& colour) {
    FloatingText* text = place(stats, {});
    if (text) text->setup(amount, colour);
    return text;
}

FloatingText* FloatingText::show_floating_label(CharacterStats& stats, const std::string& label,
                                                const engine::Color& colour) {
    FloatingText* text = place(stats, LABEL_SHIFT);
    if (text) text->setup_text(label, colour);
    return text;
}

void FloatingText::follow(CharacterStats& stats) {
    CharacterStats* unit = &stats;
    stats.floating_number.connect(&stats,
                                  [unit](double amount, engine::Color colour) { show_number(*unit, amount, colour); });
}

}  // namespace velmora::game
