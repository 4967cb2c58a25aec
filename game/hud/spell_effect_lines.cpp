/*
 * Words a spell's data into a flat list of text and icon pairs. lines() starts an empty path and
 * calls add(), which writes one spell's block and passes its linked spells to add_nested(); that
 * writes a heading and may call add() again, so the two recurse through each other. The path and
 * the output list are shared by reference through the whole recursion: add() pushes its spell and
 * pops it at the end, and the size of the list bounds a wide tree. The per-type blocks only append
 * lines and do not see the path.
 */
#include "game/hud/spell_effect_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/data/stat_table.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

std::string icon(std::string_view constant) { return StatIcons::icon_path(constant); }

std::string count(int value) { return std::to_string(value); }

}  // namespace

SpellEffectLines::SpellEffectLines(std::string ultimate_key, SummonEstimator estimator)
    : _ultimate_key(std::move(ultimate_key)), _estimator(std::move(estimator)) {}

std::string SpellEffectLines::fmt(double value) { return StatIcons::fmt(value); }

// Truncates toward zero: 12.9 gives "12" and -3.7 gives "-3". The finite test has to come first,
// because clamping does not remove a NaN and converting one to an integer is undefined.
std::string SpellEffectLines::whole(double value) {
    if (!std::isfinite(value)) return "0";
    // Beyond what a designer writes; kept inside what the integer holds.
    return std::to_string(static_cast<int64_t>(std::clamp(std::trunc(value), -9.0e18, 9.0e18)));
}

// Uses fmt() rather than whole(), so fractions of a second are kept.
std::string SpellEffectLines::seconds(double value) { return tr("%s s", {fmt(value)}); }

// The lookup uses the raw template, placeholders included, so editing a French text at a call site
// also changes what is looked up. Values arrive as strings already formatted, which is why a %d
// can take the result of whole() or count().
std::string SpellEffectLines::tr(std::string_view source, const std::vector<std::string>& values) {
    return Loc::fill(Loc::t(source), values);
}

std::vector<EffectLine> SpellEffectLines::lines(const SpellRef& spell) const {
    std::vector<EffectLine> out;
    if (!spell) return out;
    std::vector<const SpellData*> path;
    add(spell, path, out);
    // add() and add_nested() test the limit on entry, not at each push, so a block begun at 199
    // lines can run past 200. This cut makes the limit exact.
    if (out.size() > MAX_LINES) out.resize(MAX_LINES);
    return out;
}

// `spell` must not be null; lines() and the callers of add_nested() check that. The size test
// comes before the push, so its early return leaves the path untouched, and nothing returns
// between the push and the pop at the end.
void SpellEffectLines::add(const SpellRef& spell, std::vector<const SpellData*>& path,
                           std::vector<EffectLine>& out) const {
    if (out.size() >= MAX_LINES) return;
    const SpellData& s = *spell;
    path.push_back(&s);
    if (s.delivery_mode == DeliveryMode::TRAP)
        out.push_back({tr("Piège : posé au sol pendant %s secondes, se déclenche quand un ennemi passe à moins de %d "
                          "px (%d pièges posés au maximum)",
                          {fmt(s.trap_lifetime), whole(s.trap_trigger_radius), count(TRAPS_ON_GROUND)}),
                       ""});
    // A charge shares the damage block, which words the differences itself. A displacement has no
    // block, so only the trap line and the shared lines below can describe it.
    switch (s.spell_type) {
        case SpellType::DAMAGE:
        case SpellType::CHARGE: add_damage(s, out); break;
        case SpellType::HEAL: add_heal(s, out); break;
        case SpellType::SUMMON: add_summon(spell, out); break;
        case SpellType::BUFF:
        case SpellType::DEBUFF: add_stats(s, out); break;
        case SpellType::DISPLACEMENT: break;
    }
    // Only two or more projectiles make a fan; a single one gets no line.
    if (s.delivery_mode == DeliveryMode::PROJECTILE && s.projectile_count > 1)
        out.push_back(
            {tr("Projectiles: %d en éventail sur %s°", {count(s.projectile_count), fmt(s.projectile_spread_angle)}),
             ""});
    if (s.tick_double_chance > 0)
        out.push_back({tr("Ticks doublés: %s%% de chances par tick", {fmt(s.tick_double_chance)}), ""});
    if (s.echo_chance > 0)
        out.push_back({tr("Écho: %s%% de chances de se relancer gratuitement", {fmt(s.echo_chance)}), ""});
    // The bonus fills the first placeholder and the threshold the second: a bonus of 50 with a
    // threshold of 30 reads as +50% on a target under 30%. The threshold alone decides whether the
    // line appears.
    if (s.execute_threshold_percent > 0)
        out.push_back({tr("Exécution: +%s%% de dégâts sur une cible sous %s%% de ses PV",
                          {fmt(s.execute_bonus_percent), fmt(s.execute_threshold_percent)}),
                       ""});
    if (s.on_hit_spell)
        add_nested(tr("Sur chaque cible touchée : %s", {Loc::t(s.on_hit_spell->spell_name)}), s.on_hit_spell, path,
                   out);
    if (s.on_hit_self_spell)
        add_nested(tr("Pour toi, par ennemi touché : %s", {Loc::t(s.on_hit_self_spell->spell_name)}),
                   s.on_hit_self_spell, path, out);
    for (const SpellRef& extra : s.also_cast) {
        // Skipped before the heading is built, since the heading reads the extra spell's name.
        if (!extra) continue;
        add_nested(tr("En plus : %s", {Loc::t(extra->spell_name)}), extra, path, out);
        // add_heal() gives a heal's interval but not how long it lasts, and the duration tile
        // covers only the main spell, so an extra heal over time has its duration added after its
        // own lines.
        if (extra->spell_type == SpellType::HEAL && extra->heal_mode == HealMode::OVER_TIME)
            out.push_back({tr("Durée : %s secondes", {fmt(extra->duration)}), icon("DUREE_BUFFS")});
    }
    if (s.is_ultimate) {
        out.push_back(
            {tr("Ultime : se place tout seul dans sa case à côté des sorts (touche %s).", {_ultimate_key}), ""});
        out.push_back(
            {tr("Se lance quand sa jauge est pleine : chaque 10 mana dépensés en combat la remplit de 1 %."), ""});
    }
    // Leaves only the spells above on the path. Two entries of also_cast that name the same spell
    // are therefore both worded; only a spell nested inside itself is cut short.
    path.pop_back();
}

void SpellEffectLines::add_nested(const std::string& heading, const SpellRef& spell,
                                  std::vector<const SpellData*>& path, std::vector<EffectLine>& out) const {
    if (out.size() >= MAX_LINES) return;
    out.push_back({heading, ""});
    const SpellData& nested = *spell;
    // A spell already worded above on this path would word itself again without end.
    const bool looping = std::any_of(path.begin(), path.end(), [&](const SpellData* above) {
        // Separate objects can stand for the same spell, so equal resource paths count as well as
        // equal addresses. Empty paths do not, or two unrelated spells without a path would be
        // taken for one.
        return above == &nested || (!nested.resource_path.empty() && above->resource_path == nested.resource_path);
    });
    // The path already holds the parent, so a child of the top spell sees a size of 1. With
    // MAX_DEPTH at 6, a sixth level still gets its lines, and whatever it links to gets a heading
    // only.
    if (looping || static_cast<int>(path.size()) >= MAX_DEPTH) return;
    add(spell, path, out);
}

void SpellEffectLines::add_damage(const SpellData& s, std::vector<EffectLine>& out) const {
    out.push_back({tr("Dommages: %d à %d", {whole(s.damage_min), whole(s.damage_max)}), icon("DEGATS_FIXES")});
    const bool charge = s.spell_type == SpellType::CHARGE;
    if (charge)
        out.push_back(
            {tr("Charge : percute tous les ennemis sur le trajet (couloir de %d px)", {whole(s.charge_hit_width)}),
             ""});
    // A charge gets no interval line, even if its damage mode is OVER_TIME.
    if (!charge && s.damage_mode == DamageMode::OVER_TIME)
        out.push_back({tr("Intervalle de dégâts: %s secondes", {fmt(s.tick_interval)}), icon("DEGATS_DUREE")});
    if (s.can_crit) {
        out.push_back({tr("Chance de critique: %s%%", {fmt(s.crit_chance)}), icon("CRIT_CHANCE")});
        out.push_back({tr("Bonus critique: +%s%%", {fmt(s.crit_bonus_percent)}), icon("CRIT_DEGATS")});
    }
    if (s.poison_damage_max > 0)
        out.push_back({tr("Poison: %d à %d dégâts toutes les %s sec. pendant %s sec.",
                          {whole(s.poison_damage_min), whole(s.poison_damage_max), fmt(s.poison_tick_interval),
                           fmt(s.poison_duration)}),
                       icon("POISON")});
    if (s.slow_percent > 0)
        out.push_back({tr("Ralentissement: -%s%% pendant %s sec.", {fmt(s.slow_percent), fmt(s.slow_duration)}),
                       icon("DUREE_RALENTISSEMENT")});
    // The sign carries the direction: 120 reads as a push of 120 px and -80 as a pull of 80 px,
    // fabs() removing the minus. A non-finite distance is skipped because whole() would word it as
    // 0 px.
    if (s.knockback_distance != 0 && std::isfinite(s.knockback_distance)) {
        const std::string kind = Loc::t(s.knockback_distance > 0 ? "Poussée" : "Attraction");
        // A charge pushes along its own direction, so knockback_origin is read only for the other
        // spells.
        const std::string origin = charge ? Loc::t("dans le sens de la charge")
                                   : s.knockback_origin == KnockbackOrigin::FROM_CASTER
                                       ? Loc::t("depuis toi")
                                       : Loc::t("depuis le point d'impact");
        out.push_back({tr("%s: %d px (%s)", {kind, whole(std::fabs(s.knockback_distance)), origin}), ""});
    }
    if (s.life_steal_percent > 0)
        out.push_back({tr("Vol de vie: %s%% des dégâts infligés", {fmt(s.life_steal_percent)}), icon("VOL_DE_VIE")});
}

// Reads the same tick and critical fields as add_damage() under heal wording, so a change to what
// those fields mean touches both blocks.
void SpellEffectLines::add_heal(const SpellData& s, std::vector<EffectLine>& out) const {
    out.push_back({tr("Soin: %d à %d", {whole(s.heal_min), whole(s.heal_max)}), icon("SOINS_FIXES")});
    if (s.heal_mode == HealMode::OVER_TIME)
        out.push_back({tr("Intervalle de soin: %s secondes", {fmt(s.tick_interval)}), icon("SOINS_DUREE")});
    if (s.can_crit) {
        out.push_back({tr("Chance de critique: %s%%", {fmt(s.crit_chance)}), icon("CRIT_CHANCE")});
        out.push_back({tr("Bonus soin critique: +%s%%", {fmt(s.crit_bonus_percent)}), icon("CRIT_DEGATS")});
    }
}

// Takes the handle rather than the data because the estimator is called with it. A duration of 0
// or less is worded as unlimited.
void SpellEffectLines::add_summon(const SpellRef& spell, std::vector<EffectLine>& out) const {
    const SpellData& s = *spell;
    const std::string lasting =
        s.summon_duration > 0 ? tr("%s secondes", {fmt(s.summon_duration)}) : Loc::t("illimitée (jusqu'à sa mort)");
    out.push_back({tr("Durée de l'invocation: %s", {lasting}), ""});
    if (s.max_active_summons > 0)
        out.push_back({tr("Invocations simultanées max: %d", {count(s.max_active_summons)}), ""});
    if (s.summon_count > 1) out.push_back({tr("Invocations par lancer: %d", {count(s.summon_count)}), ""});
    // Calling an empty std::function throws, hence the test. No estimator and no estimate end the
    // same way: the block stops after the plain summon lines.
    const std::optional<SummonEstimates> estimates = _estimator ? _estimator(spell) : std::nullopt;
    if (!estimates) return;
    out.push_back({tr("Vitalité de l'invocation: %s de base, %s avec tes stats",
                      {fmt(std::round(estimates->base.vitality)), fmt(std::round(estimates->mine.vitality))}),
                   icon("VITALITE")});
    // Rounds to one decimal before formatting, where fmt() alone would keep two: 12.34 becomes
    // 123.4, then 123, then 12.3.
    auto tenth = [](double v) { return fmt(std::round(v * 10.0) / 10.0); };
    // The base estimate alone decides between the two lines, so both figures appear together or
    // not at all.
    if (estimates->base.has_damage)
        out.push_back({tr("DPS moyen estimé: %s de base, %s avec tes stats",
                          {tenth(estimates->base.dps), tenth(estimates->mine.dps)}),
                       icon("DEGATS_POURCENT")});
    else
        out.push_back({tr("Pas de sort de dégâts (invocation de soutien)"), ""});
}

void SpellEffectLines::add_stats(const SpellData& s, std::vector<EffectLine>& out) const {
    const bool malus = s.spell_type == SpellType::DEBUFF;
    if (s.delivery_mode == DeliveryMode::AURA)
        out.push_back({malus ? tr("Aura : suit le lanceur et affecte les ennemis à portée")
                             : tr("Aura : suit le lanceur et affecte son camp (lui inclus) à portée"),
                       ""});
    // A debuff's amount is shown as a loss whatever its sign in the data: 15 and -15 both read as
    // -15. A buff keeps its sign, so it can list a drawback. Zero and non-finite amounts give no
    // line.
    auto stat_line = [&](std::string_view stat) {
        const double value = s.stat_amount(stat);
        if (value == 0 || !std::isfinite(value)) return;
        out.push_back(
            {StatIcons::stat_label(stat, malus ? -std::fabs(value) : value), StatIcons::stat_icon_path(stat)});
    };
    // The lines follow the order of the two tables, not the order of the spell's data; a stat
    // named in both would be listed twice.
    for (std::string_view stat : BONUS_STATS) stat_line(stat);
    for (std::string_view stat : SpellData::EXTRA_STAT_FIELDS) stat_line(stat);
    if (s.scaling_percent_per_level != 0)
        out.push_back({tr("Montée en puissance: +%s%% par niveau du lanceur", {fmt(s.scaling_percent_per_level)}), ""});
    // Written even when no stat line came out. It gives buff_duration, the time on the target,
    // which is a different field from the duration shown in the tiles.
    out.push_back(
        {tr("Durée du %s sur la cible: %s secondes", {Loc::t(malus ? "malus" : "bonus"), fmt(s.buff_duration)}),
         icon("DUREE_BUFFS")});
}

}  // namespace velmora::game
