/*
 * Builds item templates from JSON, loads them by path through the resource cache, and derives from
 * them the instances that carry their own rolls, gem and pet progress. A path goes through
 * checked_path, then load_template, whose registered loader calls from_variant; that one may call
 * load_template again for a powder. The thread's list of paths under construction links the two
 * and stops a circular reference. Templates are handed out as shared const records, so per-item
 * changes belong on the copies that create_instance returns.
 */
#include "game/data/item_data.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/designer_record_loader.hpp"
#include "game/data/item_set.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

namespace {

using engine::Variant;

// Paths of templates being built on this thread: a template that names itself (directly
// or through another) as its powder must not load forever.
thread_local std::vector<std::string> t_loading;

// Marks a path as being built for the length of a scope, so it is removed on every way out,
// exceptions included. Marks nest, hence the last entry is the one to pop; a copy of a mark would
// pop twice, which is why copying is deleted.
struct LoadingMark {
    explicit LoadingMark(const std::string& path) { t_loading.push_back(path); }
    ~LoadingMark() { t_loading.pop_back(); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
};

bool is_loading(const std::string& path) {
    return std::find(t_loading.begin(), t_loading.end(), path) != t_loading.end();
}

// One generator per thread, despite the name, so rolls need no lock.
engine::Random& process_random() {
    thread_local engine::Random rng;
    return rng;
}

// Limits in bytes, not characters: an accented letter counts for two or more.
constexpr size_t MAX_PATH_BYTES = 512;
constexpr size_t MAX_TEXT_BYTES = 64 * 1024;

}  // namespace

std::optional<ItemData::EquipSlot> ItemData::slot_kind(std::string_view slot_id) {
    for (const SlotId& s : SLOT_IDS)
        if (s.id == slot_id) return s.kind;
    return std::nullopt;
}

// An unknown name reads as 0, like a stat without a bonus; set_stat is the one that tells the two
// apart, by returning false.
double ItemData::get_stat(std::string_view stat) const {
    int i = bonus_stat_index(stat);
    return i < 0 ? 0.0 : stats[i];
}

bool ItemData::set_stat(std::string_view stat, double value) {
    int i = bonus_stat_index(stat);
    if (i < 0) return false;
    stats[i] = value;
    return true;
}

// Empty both for an unknown stat and for one that was never rolled, as on a pet.
std::optional<double> ItemData::initial_roll(std::string_view stat) const {
    int i = bonus_stat_index(stat);
    return i < 0 ? std::nullopt : initial_rolls[i];
}

ItemData ItemData::create_instance() const { return create_instance(process_random()); }

// Starts an instance from this item with everything that belongs to a single copy put back to its
// start: gem, pet progress, rolls, lock, uid. The stats are left as they were, so the caller has
// to roll or recompute them. A new per-instance field must be reset here, or instances would
// inherit it.
ItemData ItemData::copy_as_instance() const {
    ItemData copy = *this;
    copy.template_path = record_path();
    copy.quantity = 1;
    copy.socketed_gem_path.clear();
    copy._socketed_gem.reset();
    copy.pet_kills = 0;
    copy.pet_overmax = 0.0;
    copy.initial_rolls = {};
    copy.mystic_stat.clear();
    copy.locked = false;
    copy.uid = 0;
    return copy;
}

ItemData ItemData::create_instance(engine::Random& rng) const {
    ItemData copy = copy_as_instance();
    // A pet's stats come from its progress, not from chance: with its kills and overmax just
    // reset, each one starts at its minimum. Its initial rolls stay empty.
    if (copy.is_pet()) {
        copy.recompute_pet_bonuses();
        return copy;
    }
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        // Written out rather than handed to a distribution: a minimum above its maximum
        // is designer data we accept, and rolls between the two.
        double v = stat_min[i] + (stat_max[i] - stat_min[i]) * rng.unit();
        // The roll replaces the value copied from the template. With a range of 10 to 20 and a
        // draw of 0.25, both entries get 12.5; a later set_stat changes only the first.
        copy.stats[i] = v;
        copy.initial_rolls[i] = v;
    }
    return copy;
}

// Recomputes the stats from the kill count and the overmax, so it must run again after either
// changes. Repeating it is harmless, since it never reads the previous stats.
void ItemData::recompute_pet_bonuses() {
    double p = 0.0;
    // Without a positive target the progress stays 0, which also avoids dividing by zero. With 50
    // kills out of 200 the progress is 0.25, so a stat ranging from 0 to 40 stands at 10 before
    // any overmax.
    if (pet_kills_to_max > 0)
        p = std::clamp(static_cast<double>(pet_kills) / static_cast<double>(pet_kills_to_max), 0.0, 1.0);
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        const double v = stat_min[i] + (stat_max[i] - stat_min[i]) * p + stat_max[i] * MAX_BONUS_PCT * pet_overmax;
        // An overmax from a damaged record can overflow; no file could hold the result.
        stats[i] = std::isfinite(v) ? v : 0.0;
    }
}

double ItemData::capped_stat(std::string_view stat, double value) { return StatTable::capped(stat, value); }

// Replaces the gem and returns true only when a real one is in place. The old gem is gone in every
// case, even when the new path is refused. The path must not be a view of this item's own
// socketed_gem_path, which is cleared before the path is read.
bool ItemData::set_socketed_gem(std::string_view path, engine::ResourceCache& cache) {
    _socketed_gem.reset();
    socketed_gem_path.clear();
    if (path.empty()) return false;
    if (auto gem = load_gem(path, cache)) {
        _socketed_gem = std::move(gem);
        // The dereference holds because load_gem returns a gem only after the same checked_path
        // call succeeded. The normalized form is stored, not the caller's spelling.
        socketed_gem_path = *checked_path(path, GEMS_FOLDER);
        return true;
    }
    // Not a gem: it counts as none, but the text stays so the item writes back as it came.
    if (path.size() <= MAX_PATH_BYTES && engine::is_valid_utf8(path)) socketed_gem_path = std::string(path);
    return false;
}

// Follows the loaded gem and not the path, so a kept text that names no gem shows no icon.
std::string ItemData::socketed_gem_icon() const { return _socketed_gem ? _socketed_gem->icon : std::string(); }

// Gives the normalized form of a path, or nothing unless it is short enough, valid UTF-8, without
// a scheme other than the packaged prefix, and inside the folder. Callers should use the result
// rather than their input, since loading marks are compared by normalized path.
std::optional<std::string> ItemData::checked_path(std::string_view path, std::string_view folder) {
    if (path.size() > MAX_PATH_BYTES || !engine::is_valid_utf8(path)) return std::nullopt;
    std::string_view raw =
        path.starts_with(engine::PACKAGED_PREFIX) ? path.substr(engine::PACKAGED_PREFIX.size()) : path;
    // Only packaged data: no other scheme (the user folder above all).
    if (raw.find("://") != std::string_view::npos) return std::nullopt;
    // A dot starts an extension only within the file name and not as its first character.
    // "Items/v1.2/epee" therefore has none, while "Items/epee.png" is refused.
    size_t last_slash = raw.rfind('/');
    size_t dot = raw.rfind('.');
    if (dot != std::string_view::npos && (last_slash == std::string_view::npos || dot > last_slash + 1) &&
        raw.substr(dot) != ".json")
        return std::nullopt;
    // The folder is tested after normalization, on the path that will be loaded. The size test
    // refuses the folder itself, which names no file.
    auto normal = engine::normalize_packaged_path(raw);
    if (!normal || normal->size() <= folder.size() || !normal->starts_with(folder)) return std::nullopt;
    return normal;
}

void ItemData::register_loader(engine::ResourceCache& cache) {
    // load_template calls this on each load, so a cache that already has the loader is left alone.
    if (cache.has_loader(typeid(ItemData))) return;
    DesignerRecordLoader<ItemData>::install(
        cache, std::string(RESOURCE_TYPE),
        "ce fichier n'est pas un modèle d'objet (resource_type « ItemData » attendu)", "Objet");
}

std::shared_ptr<const ItemData> ItemData::load_template(std::string_view path, engine::ResourceCache& cache) {
    auto normal = checked_path(path, ITEMS_FOLDER);
    // A template still being built on this thread reads as none. If A has B as its powder and B
    // has A, loading A builds B, which gets no powder and a warning, and A then receives B.
    if (!normal || is_loading(*normal)) return nullptr;
    register_loader(cache);
    if (auto hit = cache.cached<ItemData>(*normal)) return hit;
    // Untrusted paths that name no file are common (removed templates, forged links):
    // they read as nothing without filling the log.
    if (!cache.exists<ItemData>(*normal)) return nullptr;
    return cache.load<ItemData>(*normal);
}

// The gem folder is checked first, because load_template accepts anything in the wider item
// folder. A file found there must also be a gem, so a plain item stored among the gems is refused.
std::shared_ptr<const ItemData> ItemData::load_gem(std::string_view path, engine::ResourceCache& cache) {
    if (!checked_path(path, GEMS_FOLDER)) return nullptr;
    auto gem = load_template(path, cache);
    return gem && gem->is_gem() ? gem : nullptr;
}

namespace {

// Reads one designer field; a value of the wrong kind is reported and leaves the default.
struct FieldReader {
    // The caller's own list, held by reference: the reader must not outlive it, and warnings keep
    // the order of the fields read.
    std::vector<std::string>& warnings;

    void bad(std::string_view key) {
        warnings.push_back(engine::format_text("valeur invalide pour « %.*s », valeur par défaut gardée",
                                               static_cast<int>(key.size()), key.data()));
    }
    void text(std::string_view key, const Variant& v, std::string& out, size_t max = MAX_TEXT_BYTES) {
        if (auto s = JsonValue::to_text(v, max))
            out = std::move(*s);
        else
            bad(key);
    }
    void flag(std::string_view key, const Variant& v, bool& out) {
        if (v.is_boolean())
            out = v.get<bool>();
        else
            bad(key);
    }
    void integer(std::string_view key, const Variant& v, int64_t& out) {
        if (auto n = JsonValue::to_int64(v))
            out = *n;
        else
            bad(key);
    }
    void real(std::string_view key, const Variant& v, double& out) {
        if (auto d = JsonValue::to_real(v))
            out = *d;
        else
            bad(key);
    }
    // The range, last included, is tested before the cast, so that no number from a file becomes a
    // value the enum does not name. The callers write the last value by hand: it has to grow with
    // the enum.
    template <class E>
    void enumeration(std::string_view key, const Variant& v, E& out, int64_t last) {
        auto n = JsonValue::to_int64(v);
        if (n && *n >= 0 && *n <= last)
            out = static_cast<E>(*n);
        else
            bad(key);
    }
};

}  // namespace

// Builds what it can: a bad field costs a warning and keeps its default, and only data that is not
// an object gives null. Callers that must refuse a flawed template have to look at the warnings.
std::shared_ptr<ItemData> ItemData::from_variant(const Variant& data, const std::string& packaged_path,
                                                 engine::ResourceCache& cache, std::vector<std::string>& warnings) {
    if (!data.is_object()) return nullptr;
    // Set before any field is read, because the set and powder fields load other files that may
    // lead back here. It lasts until the return.
    LoadingMark mark(packaged_path);
    auto item = std::make_shared<ItemData>();
    item->resource_path = packaged_path;
    FieldReader r{warnings};
    for (const auto& [key, v] : data.items()) {
        if (key == "resource_type") continue;
        // clang-format off
        if (key == "item_name") r.text(key, v, item->item_name);
        else if (key == "icon") r.text(key, v, item->icon, MAX_PATH_BYTES);
        else if (key == "description") r.text(key, v, item->description);
        else if (key == "category") r.enumeration(key, v, item->category, 3);
        else if (key == "stackable") r.flag(key, v, item->stackable);
        else if (key == "equip_slot") r.enumeration(key, v, item->equip_slot, 10);
        else if (key == "level_required") r.integer(key, v, item->level_required);
        // clang-format on
        else if (key == "item_set") {
            std::string path;
            r.text(key, v, path, MAX_PATH_BYTES);
            // Empty means no set was asked for, or that text() has just warned about a wrong
            // value; either way a second warning would be wrong.
            if (!path.empty()) {
                item->item_set = ItemSet::load(path, cache);
                if (!item->item_set) warnings.push_back(engine::format_text("panoplie introuvable : %s", path.c_str()));
            }
        } else if (key == "boosted_stats") {
            // clang-format off
            if (!v.is_array()) {
                r.bad(key);
                continue;
            }
            // Known names are kept in file order, and an unknown one costs only itself, not the
            // list.
            for (const auto& s : v) {
                if (s.is_string() && bonus_stat_index(s.get_ref<const std::string&>()) >= 0)
                    item->boosted_stats.push_back(s.get<std::string>());
                else
                    warnings.push_back("« boosted_stats » : nom de statistique inconnu ignoré");
            }
        } else if (key == "is_cosmetic") r.flag(key, v, item->is_cosmetic);
        else if (key == "pet_family") r.text(key, v, item->pet_family);
        else if (key == "pet_kills_to_max") r.integer(key, v, item->pet_kills_to_max);
        else if (key == "pet_scene") r.text(key, v, item->pet_scene, MAX_PATH_BYTES);
        else if (key == "potion_effect") r.enumeration(key, v, item->potion_effect, 2);
        else if (key == "potion_instant_amount") r.real(key, v, item->potion_instant_amount);
        else if (key == "potion_over_time_amount") r.real(key, v, item->potion_over_time_amount);
        else if (key == "potion_tick_interval") r.real(key, v, item->potion_tick_interval);
        else if (key == "potion_duration") r.real(key, v, item->potion_duration);
        else if (key == "potion_buff_spell") r.text(key, v, item->potion_buff_spell, MAX_PATH_BYTES);
        else if (key == "craft_sivres_cost") r.integer(key, v, item->craft_sivres_cost);
        // clang-format on
        else if (key == "craft_powder") {
            // clang-format off
            std::string path;
            r.text(key, v, path, MAX_PATH_BYTES);
            if (!path.empty()) {
                // Null covers a path outside the items, a missing or refused file and a circular
                // reference alike, hence the wording of the warning.
                item->craft_powder = load_template(path, cache);
                if (!item->craft_powder)
                    warnings.push_back(engine::format_text("poudre introuvable ou circulaire : %s", path.c_str()));
            }
        } else if (key == "craft_powder_amount") r.integer(key, v, item->craft_powder_amount);
        else if (key == "swf_visual") r.text(key, v, item->swf_visual, MAX_PATH_BYTES);
        else if (key == "gem_type") r.text(key, v, item->gem_type);
        else if (key == "gem_rank") r.integer(key, v, item->gem_rank);
        // clang-format on
        else {
            // The remaining keys are stats: "armor_bonus_min" goes to the minimums under
            // "armor_bonus", "armor_bonus_max" to the maximums, and the bare name to the fixed
            // values. Only the view is shortened, so the messages below still quote the key as
            // written.
            std::string_view k = key;
            StatValues* target = &item->stats;
            if (k.ends_with("_min")) {
                target = &item->stat_min;
                k.remove_suffix(4);
            } else if (k.ends_with("_max")) {
                target = &item->stat_max;
                k.remove_suffix(4);
            }
            int i = bonus_stat_index(k);
            if (i >= 0)
                r.real(key, v, (*target)[i]);
            else
                warnings.push_back(engine::format_text("clé inconnue « %s » ignorée", key.c_str()));
        }
    }
    // A template no designer drew shows the icon the build draws for it.
    if (item->icon.empty()) item->icon = generated_icon_path(packaged_path);
    return item;
}

std::string ItemData::generated_icon_path(std::string_view template_path) {
    constexpr std::string_view PREFIX = "data://";
    if (template_path.starts_with(PREFIX)) template_path.remove_prefix(PREFIX.size());
    if (template_path.ends_with(".json")) template_path.remove_suffix(5);
    return std::string(PREFIX) + GENERATED_ICON_FOLDER + "/" + std::string(template_path) + ".png";
}

}  // namespace velmora::game
