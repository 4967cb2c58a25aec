/*
 * Draws a pulsing patch of light and, on peers other than the host, watches for the local player
 * coming within `rayon`. update() finds the player, then checks the process-wide cooldown and the
 * distance before it hands the door to the player's request_door(). register_class() gives the
 * scene registry access to the two settings and guards the radius.
 */
#include "game/world/porte_labyrinthe.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/node_tree.hpp"
#include "engine/render/painter.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

using engine::Color;
using engine::Vec2;

namespace {

// An ellipse lying on the ground: a circle squashed to half its height.
void fill_flat_disc(engine::Painter& painter, double radius, const Color& color) {
    constexpr int SEGMENTS = 48;
    std::vector<Vec2> points;
    for (int i = 0; i < SEGMENTS; ++i) {
        // The last point stops one step short of the first, so none is doubled; i = 12 gives a
        // quarter turn, the point (0, radius / 2).
        const double a = 2 * std::numbers::pi * i / SEGMENTS;
        points.push_back({radius * std::cos(a), radius * 0.5 * std::sin(a)});
    }
    painter.fill_polygon(points, color);
}

}  // namespace

PorteLabyrinthe::PorteLabyrinthe(std::string name) : engine::WorldNode(std::move(name)) {
    add_to_group(GROUP);
    set_z_index(static_cast<int>(DRAW_ORDER));
}

double& PorteLabyrinthe::last_passage() {
    // Starting at -10 lets a door work at clock 0: 0 - (-10) is already past DELAI.
    static double seconds = -10.0;
    return seconds;
}

Vec2 PorteLabyrinthe::destination_global() const {
    const auto* parent = dynamic_cast<const engine::WorldNode*>(get_parent());
    return parent ? parent->to_global(destination) : destination;
}

void PorteLabyrinthe::update(double delta) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_host()) return;
    _t += delta;
    engine::Node* found = network && network->is_active() ? network->local_player.get()
                                                          : (tree() ? tree()->first_in_group("player") : nullptr);
    auto* player = dynamic_cast<PlayerCharacter*>(found);
    if (!player || player->is_dead || !tree()) return;
    const double now = static_cast<double>(tree()->clock().ticks_msec()) / 1000.0;
    // The stamp is shared, so a player set down on another door is not sent on at once.
    if (now - last_passage() < DELAI) return;
    if (player->global_position().distance_to(global_position()) > rayon) return;
    // Stamped before the request, so the next frames do not repeat it while the player still
    // stands here.
    last_passage() = now;
    player->request_door(*this);
}

void PorteLabyrinthe::draw(engine::Painter& painter) {
    // p swings between 0 and 1 about every 2.1 seconds; the outer disc's alpha goes from 0.28 to
    // 0.38.
    const double p = 0.5 + 0.5 * std::sin(3 * _t);
    fill_flat_disc(painter, TAILLE * 0.95, Color{1, 0.75, 0.2, 0.28 + 0.1 * p});
    fill_flat_disc(painter, TAILLE * 0.6, Color{1, 0.88, 0.45, 0.35 + 0.15 * p});
    fill_flat_disc(painter, TAILLE * 0.25, Color{1, 0.97, 0.8, 0.5 + 0.2 * p});
}

void PorteLabyrinthe::register_class(engine::ClassRegistry& registry) {
    if (registry.has(CLASS_NAME)) return;
    registry.add_class<PorteLabyrinthe>(CLASS_NAME, "WorldNode")
        .field(
            "destination", [](const PorteLabyrinthe& d) { return d.destination; },
            [](PorteLabyrinthe& d, Vec2 v) { d.destination = v; })
        .field(
            "rayon", [](const PorteLabyrinthe& d) { return d.rayon; },
            [](PorteLabyrinthe& d, double v, std::string& error) {
                // NaN would pass both comparisons, hence the finite test; a refused value leaves
                // the old radius.
                if (!std::isfinite(v) || v < 0 || v > 1000) {
                    error = "rayon de porte hors limites";
                    return false;
                }
                d.rayon = v;
                return true;
            });
}

}  // namespace velmora::game
