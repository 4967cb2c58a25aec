// PlayerSpellCaster: the units of a SUMMON spell, spread around the aimed point and handed
// to the network manager's summon request, whose service applies one rule online and
// offline (landing, cap, stat share, duration, the end with the summoner).
#include "game/combat/player_spell_caster.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

int PlayerSpellCaster::summon_count_bonus_of(const CharacterStats* stats) {
    const double bonus = stats ? stats->stat("summon_count_bonus") : 0.0;
    // Cut toward zero; negatives, non-finite values and absurd items give no extra room.
    if (!std::isfinite(bonus) || bonus <= 0.0) return 0;
    return static_cast<int>(std::min(bonus, static_cast<double>(MAX_SUMMON_COUNT_BONUS)));
}

std::vector<engine::Vec2> PlayerSpellCaster::summon_points(const SpellData& spell, engine::Vec2 point) {
    const int count = std::clamp(spell.summon_count, 1, MAX_SUMMON_COUNT);
    if (count == 1) return {point};
    std::vector<engine::Vec2> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // East first, then turning with the screen's y downward: east, south, west, north.
        const double angle = 2.0 * std::numbers::pi * i / count;
        points.push_back(point + engine::Vec2{std::cos(angle), std::sin(angle)} * SUMMON_SPREAD);
    }
    return points;
}

void PlayerSpellCaster::summon_units(const SpellRef& spell, engine::Vec2 point) {
    CastWorld* w = world();
    NetworkManager* nm = w ? w->network() : nullptr;
    if (spell->summon_scene.empty() || !nm) {
        // A spell file without its scene, or a tree without a summon service: said once.
        if (!_summon_logged) {
            _summon_logged = true;
            engine::log_info(engine::format_text(spell->summon_scene.empty()
                                                     ? "Sort %s : aucune scène d'invocation, rien n'est invoqué"
                                                     : "Sort %s : aucun service d'invocation, rien n'est invoqué",
                                                 spell->resource_path.c_str()));
        }
        return;
    }
    const CharacterStats* stats = unit_stats();
    const int bonus = summon_count_bonus_of(stats);
    const double power = stats ? stats->stat("summon_power_bonus_percent") : 0.0;
    const std::string zone = unit_zone();
    // Each unit goes through the cap on its own, so a cap of one keeps only the last.
    for (engine::Vec2 at : summon_points(*spell, point))
        nm->request_summon(spell->summon_scene, w->clamp_to_limit(zone, at), zone, unit(), spell, bonus,
                           std::isfinite(power) ? power : 0.0);
}

}  // namespace velmora::game
