#include "game/monster/monster.hpp"

#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

bool read_number(const engine::Variant& v, const char* key, double& out) {
    const double d = engine::variant_number(v, key, NAN);
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

}  // namespace

CharacterStats* Monster::stats() const { return dynamic_cast<CharacterStats*>(find_child(CharacterStats::NODE_NAME)); }

MonsterAI* Monster::ai() const { return dynamic_cast<MonsterAI*>(find_child("AI")); }

engine::Variant Monster::build_state_snapshot() const {
    engine::Variant out = engine::Variant::object();
    out["name"] = name();
    out["pos"] = engine::Variant::array({position().x, position().y});
    out["dir"] = last_direction_index;
    out["moving"] = moving;
    if (const CharacterStats* s = stats()) {
        out["vitality"] = s->vitality;
        out["max_vitality"] = s->effective_max_vitality();
        out["regen"] = s->vitality_regen;
        out["since_hit"] = s->time_since_hit();
        out["regen_delay"] = s->regen_delay;
    }
    return out;
}

void Monster::apply_state_snapshot(const engine::Variant& snapshot) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || network->is_state_authority() || is_dead || !snapshot.is_object()) return;
    if (auto pos = snapshot.find("pos"); pos != snapshot.end() && pos->is_array()) {
        const engine::Vec2 p = engine::variant_to_vec2(*pos, {NAN, NAN});
        if (std::isfinite(p.x) && std::isfinite(p.y)) set_position(p);
    }
    double dir = 0.0;
    if (read_number(snapshot, "dir", dir) && dir >= 0 && dir < 8) last_direction_index = static_cast<int>(dir);
    if (auto m = snapshot.find("moving"); m != snapshot.end() && m->is_boolean()) moving = m->get<bool>();
    CharacterStats* s = stats();
    if (!s) return;
    double since = 0.0;
    if (read_number(snapshot, "since_hit", since) && since >= 0) s->set_time_since_hit(since);
    double delay = 0.0;
    if (read_number(snapshot, "regen_delay", delay) && delay >= 0) s->regen_delay = delay;
    double max_vitality = 0.0;
    double vitality = 0.0;
    double regen = 0.0;
    if (read_number(snapshot, "max_vitality", max_vitality) && read_number(snapshot, "vitality", vitality) &&
        read_number(snapshot, "regen", regen))
        s->apply_scaled_vitals(max_vitality, vitality, regen);
}

void Monster::refresh_visibility() {
    NetworkManager* network = NetworkManager::of(this);
    if (auto shown = network ? network->visibility().drawn_here(current_zone) : std::nullopt) set_visible(*shown);
}

void Monster::on_enter_tree() {
    refresh_visibility();
    // A client's copy starts from the spawn payload; its live state comes from the server.
    if (NetworkManager* network = NetworkManager::of(this)) network->visibility().want_monster_state(this);
}

void Monster::register_class(engine::ClassRegistry& registry) {
    // clang-format off
    registry.add_class<Monster>("Monster", "WorldNode")
        .field("family", [](const Monster& m) { return m.family; }, [](Monster& m, std::string v) { m.family = std::move(v); })
        .field("current_zone", [](const Monster& m) { return m.current_zone; },
               [](Monster& m, std::string v) { m.current_zone = std::move(v); })
        .field("is_dead", [](const Monster& m) { return m.is_dead; }, [](Monster& m, bool v) { m.is_dead = v; });
    // clang-format on
}

}  // namespace velmora::game
