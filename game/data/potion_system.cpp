/*
 * Applies a drunk potion to its drinker: vitality and mana potions restore an instant amount and
 * then equal ticks, while a buff potion first clears rival potion buffs. The ticks run in a task
 * started on the drinker's node, so the call returns before the first one. A missing potion,
 * drinker, host node or buff spell ends the call with nothing changed.
 */
#include "game/data/potion_system.hpp"

#include <cmath>

#include "engine/core/task.hpp"

namespace velmora::game {

namespace {

// Runs the over-time part as a task of the drinker's node: freed with it, never resumed.
engine::Task restore_over_time(PotionDrinker* drinker, bool mana, double amount, int ticks, double interval) {
    // The wait comes first, so no tick lands together with the instant amount. Death seen at a
    // tick ends the task, and a later revival doesn't resume it.
    for (int i = 0; i < ticks; ++i) {
        co_await engine::wait_seconds(interval);
        if (drinker->is_dead()) co_return;
        if (mana)
            drinker->restore_mana(amount);
        else
            drinker->heal(amount);
    }
}

bool shares_a_stat(const SpellData& a, const SpellData& b) {
    // Amounts are paired by index and only non-zero counts: 5 and -3 at the same index are a
    // shared stat.
    for (size_t i = 0; i < a.stat_amounts.size(); ++i)
        if (a.stat_amounts[i] != 0.0 && b.stat_amounts[i] != 0.0) return true;
    return false;
}

}  // namespace

int PotionSystem::tick_count(double duration, double interval) {
    // The negated comparisons also turn NaN away.
    if (!(duration > 0.0) || !(interval > 0.0) || !std::isfinite(duration) || !std::isfinite(interval)) return 0;
    // 10 s at 4 s gives 2.5, so 3 ticks, the last at 12 s.
    double ticks = std::ceil(duration / interval - 1e-9);
    // A designer figure like 1e9 ticks would keep a task alive for ever; no potion needs more.
    constexpr double MAX_TICKS = 100000.0;
    // Capping before the cast keeps the value within int range.
    return static_cast<int>(std::min(ticks, MAX_TICKS));
}

bool PotionSystem::is_potion_buff_path(std::string_view path) {
    return ItemData::checked_path(path, POTION_BUFF_DIR).has_value();
}

SpellRef PotionSystem::buff_spell_of(const ItemData& potion, engine::ResourceCache& cache) {
    auto path = ItemData::checked_path(potion.potion_buff_spell, POTION_BUFF_DIR);
    if (!path) return nullptr;
    if (!cache.has_loader(typeid(SpellData))) SpellData::register_loader(cache);
    if (!cache.exists<SpellData>(*path)) return nullptr;
    return SpellData::load(*path, cache);
}

void PotionSystem::apply(const ItemData* potion, PotionDrinker* drinker, engine::ResourceCache& cache) {
    if (!potion || !drinker) return;
    engine::Node* host = drinker->potion_host();
    if (!host) return;
    switch (potion->potion_effect) {
        case ItemData::PotionEffect::VITALITY:
        case ItemData::PotionEffect::MANA: {
            bool mana = potion->potion_effect == ItemData::PotionEffect::MANA;
            if (drinker->is_dead()) return;
            if (potion->potion_instant_amount > 0.0) {
                if (mana)
                    drinker->restore_mana(potion->potion_instant_amount);
                else
                    drinker->heal(potion->potion_instant_amount);
            }
            int ticks = tick_count(potion->potion_duration, potion->potion_tick_interval);
            // The instant part above needs no tree, but the ticks do.
            if (potion->potion_over_time_amount > 0.0 && ticks > 0 && host->tree())
                engine::start_task(host, restore_over_time(drinker, mana, potion->potion_over_time_amount, ticks,
                                                           potion->potion_tick_interval));
            break;
        }
        case ItemData::PotionEffect::BUFF: {
            SpellRef buff = buff_spell_of(*potion, cache);
            if (!buff) return;
            // The list is a returned copy, so removing buffs doesn't disturb the loop.
            for (const SpellRef& active : drinker->active_buff_spells()) {
                // The same buff drunk again is left for apply_buff to handle, and buffs from
                // outside the potion folder stay.
                if (!active || active == buff || !is_potion_buff_path(active->resource_path)) continue;
                if (shares_a_stat(*active, *buff)) drinker->remove_buff(active);
            }
            drinker->apply_buff(buff, 1, 0.0, 0.0);
            break;
        }
    }
}

}  // namespace velmora::game
