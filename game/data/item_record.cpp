/*
 * Turns an item instance into a JSON object and back, lifting objects stored under older stat
 * rules to the current ones while reading. A read starts from the template that the stored path
 * names: a default instance is copied from it, then the stored keys overwrite that copy. Old stat
 * keys are folded before any value is assigned, because assignment recognises only today's names,
 * while rebalancing and scaling work afterwards on the filled item. Pets take neither of those
 * last two steps and have their bonuses recomputed instead.
 */
#include "game/data/item_record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/std_compat.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

using engine::Variant;

Variant ItemRecord::write(const ItemData& item) {
    Variant r = Variant::object();
    r["template_path"] = item.record_path();
    r["quantity"] = item.quantity;
    r["stats_v"] = STATS_VERSION;
    if (!item.socketed_gem_path.empty()) r["gem"] = item.socketed_gem_path;
    if (item.is_pet()) {
        r["pet_kills"] = item.pet_kills;
        r["pet_overmax"] = item.pet_overmax;
    }
    // Zero stats are left out. The reader clears every stat before filling it, so a missing key
    // comes back as 0.
    for (int i = 0; i < BONUS_STAT_COUNT; ++i)
        if (item.stats[i] != 0.0) r[std::string(BONUS_STATS[i])] = item.stats[i];
    Variant rolls = Variant::object();
    // An initial roll of exactly 0 is left out too, and therefore reads back as no roll at all.
    for (int i = 0; i < BONUS_STAT_COUNT; ++i)
        if (item.initial_rolls[i] && *item.initial_rolls[i] != 0.0)
            rolls[std::string(BONUS_STATS[i])] = *item.initial_rolls[i];
    if (!rolls.empty()) r["initial_rolls"] = std::move(rolls);
    if (!item.mystic_stat.empty()) r["mystic"] = item.mystic_stat;
    if (item.locked) r["locked"] = true;
    if (item.uid != 0) r["uid"] = item.uid;
    return r;
}

namespace {

std::optional<ItemData> refuse(std::string* refusal, const char* why) {
    if (refusal) *refusal = why;
    return std::nullopt;
}

std::optional<ItemData> read_record(const Variant& entry, engine::ResourceCache& cache, std::string* refusal) {
    if (!entry.is_object()) return refuse(refusal, "ce n'est pas un objet JSON");
    const Variant* path_v = JsonValue::member(entry, "template_path");
    auto path = path_v ? JsonValue::to_text(*path_v, 512) : std::nullopt;
    if (!path || path->empty()) return refuse(refusal, "aucun chemin de modèle");
    auto tmpl = ItemData::load_template(*path, cache);
    if (!tmpl) return refuse(refusal, "ne nomme aucun modèle d'objet");

    ItemData item = tmpl->copy_as_instance();
    item.template_path = tmpl->resource_path;

    // A quantity that can't be read as an integer leaves the instance default of 1. One that can
    // be read but lies out of range refuses the whole record.
    if (const Variant* q = JsonValue::member(entry, "quantity")) {
        if (auto n = JsonValue::to_int64(*q)) {
            if (*n < 1) return refuse(refusal, "quantité inférieure à 1");
            if (*n > ItemData::MAX_QUANTITY) return refuse(refusal, "quantité au-delà de la plus grande pile");
            item.quantity = *n;
        }
    }
    if (const Variant* g = JsonValue::member(entry, "gem"); g && g->is_string())
        item.set_socketed_gem(g->get_ref<const std::string&>(), cache);

    // A missing or unreadable version counts as 1, so every upgrade step is considered for that
    // record.
    int64_t version = 1;
    if (const Variant* sv = JsonValue::member(entry, "stats_v")) version = JsonValue::to_int64(*sv).value_or(1);

    const Variant* rolls_v = JsonValue::member(entry, "initial_rolls");
    Variant rolls = rolls_v && rolls_v->is_object() ? *rolls_v : Variant::object();
    std::string mystic;
    if (const Variant* m = JsonValue::member(entry, "mystic"))
        mystic = JsonValue::to_text(*m, ItemRecord::MAX_MYSTIC_BYTES).value_or("");

    // Records at the current rules are read in place; only older ones are copied to fold.
    Variant folded;
    const Variant* values = &entry;
    if (version < ItemRecord::STATS_VERSION) {
        folded = ItemRecord::convert_v4_stats(entry);
        values = &folded;
        rolls = ItemRecord::convert_v4_stats(rolls);
        // The mystic text can name a stat by its old key, so it is renamed along with the values.
        // For example, "heal_aoe_bonus_percent" becomes "aoe_size_percent".
        for (const auto& c : ItemRecord::STATS_V4_CONVERSIONS)
            if (mystic == c.old_key) mystic = std::string(c.new_key);
    }

    // Drops whatever stat values came with the template copy. Without this, a stat that the record
    // omits because it is 0 would show the template's number.
    item.stats = {};
    // When no folding was needed this walks the whole record, so keys such as "quantity" pass here
    // too and are skipped by their negative index.
    for (const auto& [key, v] : values->items()) {
        int i = bonus_stat_index(key);
        if (i >= 0) item.stats[i] = JsonValue::to_real(v).value_or(0.0);
    }
    for (const auto& [key, v] : rolls.items()) {
        int i = bonus_stat_index(key);
        auto d = JsonValue::to_real(v);
        if (i >= 0 && d) item.initial_rolls[i] = *d;
    }
    item.mystic_stat = std::move(mystic);
    const Variant* locked = JsonValue::member(entry, "locked");
    // Only a JSON true locks the item, and only if its kind can be locked; a number or text reads
    // as unlocked.
    item.locked = locked && locked->is_boolean() && locked->get<bool>() && item.can_lock();
    if (const Variant* u = JsonValue::member(entry, "uid")) item.uid = JsonValue::to_int64(*u).value_or(0);

    if (item.is_pet()) {
        if (const Variant* k = JsonValue::member(entry, "pet_kills"))
            item.pet_kills = JsonValue::to_int64(*k).value_or(0);
        if (const Variant* o = JsonValue::member(entry, "pet_overmax"))
            item.pet_overmax = JsonValue::to_real(*o).value_or(0.0);
        // Must follow the kills and overmax reads, since the recomputation works on the instance's
        // own fields.
        item.recompute_pet_bonuses();
    } else if (version < ItemRecord::STATS_VERSION) {
        // Rebalancing already places values in the template's current ranges, so the scaling below
        // applies only where it did not happen: version 2 records, and version 1 records whose
        // template has no legacy row. There a resistance of 10 becomes 6.
        bool rerolled = version < 2 && ItemRecord::migrate_rebalanced_stats(item, item.template_path);
        if (version < 3 && !rerolled)
            ItemRecord::scale_stat(item, "dot_resistance_percent", ItemRecord::DOT_RESISTANCE_V3_SCALE);
    }
    // Huge but finite values can still overflow in the folding or the pet formula. An item
    // never leaves the reader holding a number that no file could store: it would make every
    // later save of its holder refuse.
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        if (!std::isfinite(item.stats[i])) item.stats[i] = 0.0;
        if (item.initial_rolls[i] && !std::isfinite(*item.initial_rolls[i])) item.initial_rolls[i].reset();
    }
    return item;
}

}  // namespace

std::optional<ItemData> ItemRecord::read(const Variant& entry, engine::ResourceCache& cache, std::string* refusal) {
    try {
        return read_record(entry, cache, refusal);
    } catch (const std::exception&) {
        // Only a bug can land here (every access is type-checked); the record still reads
        // as nothing rather than stopping the file around it.
        return refuse(refusal, "enregistrement illisible");
    }
}

// Used on both the stat values and the initial rolls, so the two stay in proportion. Contributions
// add up: old area values of 25 and 50 give 1.8 + 3.6 = 5.4 on top of any "aoe_size_percent"
// already present.
Variant ItemRecord::convert_v4_stats(const Variant& values) {
    Variant out = values.is_object() ? values : Variant::object();
    for (const auto& c : STATS_V4_CONVERSIONS) {
        auto it = out.find(c.old_key);
        if (it == out.end()) continue;
        auto old_value = JsonValue::to_real(*it);
        out.erase(it);
        if (!old_value) continue;
        double base = 0.0;
        // The current value is copied out as a number before the assignment below, which may
        // insert a key and move the object's storage.
        if (const Variant* cur = JsonValue::member(out, c.new_key)) base = JsonValue::to_real(*cur).value_or(0.0);
        out[std::string(c.new_key)] = base + *old_value * c.factor;
    }
    return out;
}

void ItemRecord::scale_stat(ItemData& item, std::string_view stat, double factor) {
    int i = bonus_stat_index(stat);
    if (i < 0) return;
    item.stats[i] *= factor;
    if (item.initial_rolls[i]) *item.initial_rolls[i] *= factor;
}

bool ItemRecord::migrate_rebalanced_stats(ItemData& item, std::string_view template_path) {
    return migrate_with_row(item, template_path, LegacyStatRanges::for_template(template_path));
}

// Carries each stat from the legacy range to the template's current one. A stat with a legacy
// range keeps its relative position and its progress above the initial roll; one without is rolled
// afresh from a repeatable seed.
bool ItemRecord::migrate_with_row(ItemData& item, std::string_view template_path, const LegacyStatRanges::Row& row) {
    if (row.empty()) return false;
    // The seed depends only on the path and the folded values, written the same way on
    // every platform (shortest round-trip text), so every read of the record agrees.
    std::string signature(template_path);
    // The signature must be complete before the next loop starts overwriting the stats it is made
    // from.
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        char buf[64];
        auto res = engine::shortest_text(buf, buf + sizeof buf, item.stats[i]);
        signature.push_back('|');
        signature.append(buf, res.ptr);
    }
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        const double new_min = item.stat_min[i];
        const double new_max = item.stat_max[i];
        const double v = item.stats[i];
        // The template no longer grants this stat, so both the value and its roll go.
        if (new_max <= 0.0) {
            item.stats[i] = 0.0;
            item.initial_rolls[i].reset();
            continue;
        }
        double new_initial;
        double new_value;
        auto it = row.find(BONUS_STATS[i]);
        if (it != row.end() && it->second.old_max > 0.0) {
            // Without a stored roll the current value stands in for it, which makes the progress
            // below 0.
            const double initial = item.initial_rolls[i].value_or(v);
            const double span = it->second.old_max - it->second.old_min;
            // With an old range of 10 to 20 and a roll of 15, t is 0.5, so a new range of 20 to 40
            // gives 30. A legacy range of no width would divide by zero and takes the middle
            // instead.
            const double t = span <= 0.0 ? 0.5 : std::clamp((initial - it->second.old_min) / span, 0.0, 1.0);
            new_initial = new_min + (new_max - new_min) * t;
            // Progress is the share of the 30% headroom already gained. A roll of 15 now at 16.5
            // has 1.5 of 4.5, a third, so a new roll of 30 becomes 33.
            const double progress =
                initial > 0.0 ? std::clamp((v - initial) / (initial * ItemData::MAX_BONUS_PCT), 0.0, 1.0) : 0.0;
            new_value = new_initial * (1.0 + ItemData::MAX_BONUS_PCT * progress);
        } else {
            // Each stat has its own generator, seeded with its name, so its roll doesn't depend on
            // how many other stats drew before it.
            engine::Random rng(engine::stable_hash(signature + std::string(BONUS_STATS[i])));
            new_initial = new_min + (new_max - new_min) * rng.unit();
            new_value = new_initial;
        }
        item.stats[i] = new_value;
        item.initial_rolls[i] = new_initial;
    }
    return true;
}

}  // namespace velmora::game
