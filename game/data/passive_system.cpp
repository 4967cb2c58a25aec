/*
 * Reads the table of passives from JSON and answers what a chosen passive does to stats and
 * spells. One process-wide state holds the table, an index by id and the changed spells made so
 * far; the first query reads the table, and lookups by id go through the same entry search. A
 * passive adds stat bonuses, modifies one spell, or both. For spells, a chosen list is matched to
 * the spell's path, then a changed copy is built once and reused. Pointers and references into the
 * table do not outlive a reload.
 */
#include "game/data/passive_system.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/item_data.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// `index` maps an id to its position in `table`, so the two must be filled and cleared together.
// `variants` is keyed by spell path and passive id.
struct PassiveState {
    bool loaded = false;
    std::vector<PassiveEntry> table;
    std::map<std::string, size_t, std::less<>> index;
    std::map<std::string, SpellRef, std::less<>> variants;
};

PassiveState& state() {
    static PassiveState s;
    return s;
}

// The narrow alphabet matters because an id becomes part of an icon file name and of the variant
// key, whose separator `|` it therefore cannot contain.
bool valid_id(std::string_view id) {
    if (id.empty()) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool is_bonus_stat(std::string_view name) {
    const auto& stats = BONUS_STATS;
    return std::find(stats.begin(), stats.end(), name) != stats.end();
}

bool packaged_exists(std::string_view path) {
    auto file = engine::packaged_file(path, ".json");
    std::error_code ec;
    // The error code form makes a failed file check read as "not there" instead of throwing.
    return file && std::filesystem::is_regular_file(*file, ec);
}

// Field names a passive may never touch: they name the record rather than the spell.
bool excluded_field(std::string_view name) {
    return name == "resource_path" || name == "resource_name" || name == "script" || name == "class_passive_id";
}

bool is_path_text(const engine::Variant& v) {
    return v.is_string() && engine::is_packaged_path(v.get_ref<const std::string&>());
}

std::string_view extension_of(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "a.b/c" has no extension, while
    // "a/b.json" gives ".json".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot);
}

// A packaged path put into a resource field only when the file is of the field's kind.
std::string resource_of_kind(const std::string& written, SpellFieldType type) {
    std::string_view ext = extension_of(written);
    std::string_view wanted = type == SpellFieldType::IMAGE ? ".png" : type == SpellFieldType::SOUND ? ".ogg" : ".json";
    bool kind_ok;
    // clang-format off
    if (ext.empty()) kind_ok = true;
    else if (type == SpellFieldType::IMAGE) kind_ok = ext == ".png" || ext == ".jpg" || ext == ".webp";
    else if (type == SpellFieldType::SOUND) kind_ok = ext == ".ogg" || ext == ".wav" || ext == ".mp3";
    else kind_ok = ext == ".json" || ext == ".tmj";
    // clang-format on
    if (!kind_ok) return {};
    // The path comes back exactly as written, even when it has no extension; an empty text stands
    // for a file that is missing.
    auto file = engine::packaged_file(written, wanted);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec) ? written : std::string{};
}

// Whether a `set` value can be given to a field at all; checked once when the table is read.
bool settable(const SpellField& f, const engine::Variant& v) {
    switch (f.type) {
        case SpellFieldType::REAL:
        case SpellFieldType::INTEGER:
        case SpellFieldType::ENUM: return v.is_number();
        case SpellFieldType::FLAG: return v.is_boolean() || v.is_number();
        // A packaged path is refused as plain text.
        case SpellFieldType::TEXT: return v.is_string() && !is_path_text(v);
        case SpellFieldType::IMAGE:
        case SpellFieldType::SOUND:
        case SpellFieldType::SCENE:
        // Null is a real value here: it empties the field.
        case SpellFieldType::SPELL: return v.is_null() || is_path_text(v);
        case SpellFieldType::SPELL_LIST:
            return v.is_array() && std::all_of(v.begin(), v.end(), [](const auto& e) { return is_path_text(e); });
        case SpellFieldType::REAL_LIST:
            return v.is_array() && std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_number(); });
    }
    return false;
}

// Writes `value` into the copy's field, converted to the field's type. Values that do not
// fit leave the copy's field as it was.
void write_converted(SpellData& copy, const SpellField& f, const engine::Variant& value) {
    auto& cache = engine::ResourceCache::shared();
    switch (f.type) {
        case SpellFieldType::REAL:
        case SpellFieldType::INTEGER:
        case SpellFieldType::ENUM:
            if (value.is_number()) f.set_number(copy, value.get<double>());
            break;
        case SpellFieldType::FLAG:
            if (value.is_boolean())
                f.set_number(copy, value.get<bool>() ? 1.0 : 0.0);
            else if (value.is_number())
                f.set_number(copy, value.get<double>());
            break;
        case SpellFieldType::TEXT:
            if (value.is_string() && !is_path_text(value)) copy.*(f.text) = value.get<std::string>();
            break;
        case SpellFieldType::IMAGE:
        case SpellFieldType::SOUND:
        case SpellFieldType::SCENE:
            // Null empties the field, and so does a path whose file is missing or of another kind,
            // because resource_of_kind then returns an empty text.
            if (value.is_null())
                copy.*(f.text) = std::string{};
            else if (is_path_text(value))
                copy.*(f.text) = resource_of_kind(value.get<std::string>(), f.type);
            break;
        case SpellFieldType::SPELL:
            if (value.is_null())
                copy.*(f.spell) = nullptr;
            else if (is_path_text(value))
                copy.*(f.spell) = SpellData::load_reference(value.get<std::string>(), cache, nullptr);
            break;
        case SpellFieldType::SPELL_LIST:
            if (value.is_array()) {
                // Builds the list aside and then replaces the whole field, so the copy's former
                // spells do not remain; references that do not load are left out.
                std::vector<SpellRef> list;
                for (const auto& e : value)
                    if (is_path_text(e))
                        if (auto s = SpellData::load_reference(e.get<std::string>(), cache, nullptr))
                            list.push_back(std::move(s));
                copy.*(f.spells) = std::move(list);
            }
            break;
        case SpellFieldType::REAL_LIST:
            if (value.is_array()) {
                std::vector<float> list;
                // A non-number becomes 0 so that later entries keep their positions; settable
                // already refuses such lists for `set`.
                for (const auto& e : value) list.push_back(e.is_number() ? static_cast<float>(e.get<double>()) : 0.0f);
                copy.*(f.reals) = std::move(list);
            }
            break;
    }
}

// Returns nothing only when the class or the spell file is missing, which makes read_table drop
// the whole passive. A bad field or extra spell costs just that entry and a warning.
std::optional<SpellModifier> build_spell_mod(const std::string& id, const engine::Variant& raw,
                                             const std::string& class_id) {
    std::string path_text = engine::variant_string(raw, "spell");
    auto path = engine::normalize_packaged_path(path_text);
    if (class_id.empty() || !path || !packaged_exists(*path)) {
        engine::log_warn(engine::format_text(
            "PassiveSystem : passif de sort ignoré (classe manquante ou sort introuvable) : %s", id.c_str()));
        return std::nullopt;
    }
    SpellModifier mod;
    // Stores the normalized path because later matches compare it with a spell's `resource_path`
    // character by character.
    mod.spell = *path;
    mod.effect = engine::variant_string(raw, "effect");
    mod.mana_multiplier = std::max(0.0, engine::variant_number(raw, "mana_multiplier", 1.0));
    // An infinite multiplier becomes 1, the unchanged cost; a negative one has already become 0.
    if (!std::isfinite(mod.mana_multiplier)) mod.mana_multiplier = 1.0;
    // Clamps in the wide type first, so a huge level does not wrap when narrowed to int.
    mod.level = static_cast<int>(std::clamp<long long>(engine::variant_int(raw, "level", 0), INT32_MIN, INT32_MAX));
    // The three groups share one loop: `set` takes values of the field's own type, while `add` and
    // `mul` need a number for a numeric field.
    for (auto [key, target, numbers_only] :
         {std::tuple{"set", &mod.set, false}, std::tuple{"add", &mod.add, true}, std::tuple{"mul", &mod.mul, true}}) {
        auto it = raw.find(key);
        if (it == raw.end() || !it->is_object()) continue;
        for (auto f = it->begin(); f != it->end(); ++f) {
            const SpellField* field = SpellData::field(f.key());
            if (!field || excluded_field(f.key())) {
                engine::log_warn(engine::format_text("PassiveSystem : champ de sort inconnu dans %s : %s", id.c_str(),
                                                     f.key().c_str()));
                continue;
            }
            if (numbers_only) {
                if (!f.value().is_number()) continue;
                if (!field->is_number()) {
                    engine::log_warn(engine::format_text(
                        "PassiveSystem : valeur incompatible avec le champ dans %s : %s", id.c_str(), f.key().c_str()));
                    continue;
                }
            } else if (!settable(*field, f.value())) {
                engine::log_warn(engine::format_text("PassiveSystem : valeur incompatible avec le champ dans %s : %s",
                                                     id.c_str(), f.key().c_str()));
                continue;
            }
            // Keeps the JSON value as it is; conversion to the field's type waits for
            // write_converted.
            target->emplace_back(f.key(), f.value());
        }
    }
    if (auto it = raw.find("also_cast"); it != raw.end() && it->is_array()) {
        for (const auto& entry : *it) {
            // An entry that is not a text is written out as JSON, so the warning can still show
            // what was there.
            std::string written = entry.is_string() ? entry.get<std::string>() : engine::dump_json(entry);
            auto extra = entry.is_string() ? engine::normalize_packaged_path(written) : std::nullopt;
            if (extra && packaged_exists(*extra)) {
                mod.also_cast.push_back(*extra);
            } else {
                engine::log_warn(engine::format_text("PassiveSystem : sort ajouté introuvable dans %s : %s", id.c_str(),
                                                     written.c_str()));
            }
        }
    }
    return mod;
}

void read_table() {
    PassiveState& s = state();
    // Set before reading, so an unreadable file is reported once and not read again at each query;
    // the table then stays empty until a reload.
    s.loaded = true;
    s.table.clear();
    s.index.clear();
    std::string file_name(PassiveSystem::DATA_FILE);
    auto file = engine::packaged_file(file_name, ".json");
    std::optional<engine::Variant> root = file ? engine::read_json(*file) : std::nullopt;
    if (!root || !root->is_object() || !root->contains("passives") || !(*root)["passives"].is_array()) {
        engine::log_error(engine::format_text("PassiveSystem : %s illisible", file_name.c_str()));
        return;
    }
    for (const auto& raw : (*root)["passives"]) {
        std::string id = raw.is_object() ? engine::variant_string(raw, "id") : std::string{};
        // The first kept passive with an id wins. One dropped further down never reaches the
        // index, so a later passive may still use its id.
        if (!valid_id(id) || s.index.count(id)) {
            engine::log_warn(
                engine::format_text("PassiveSystem : passif ignoré (id manquant, invalide ou en double) : %s",
                                    engine::dump_json(raw).c_str()));
            continue;
        }
        PassiveEntry entry;
        entry.id = id;
        entry.name = engine::variant_string(raw, "name", id);
        entry.description = engine::variant_string(raw, "description");
        entry.class_id = engine::variant_string(raw, "class");
        if (auto stats = raw.find("stats"); stats != raw.end() && stats->is_object()) {
            for (auto it = stats->begin(); it != stats->end(); ++it) {
                // A zero bonus is dropped too, so each kept stat has an effect and a line to show.
                bool kept = is_bonus_stat(it.key()) && it.value().is_number() && it.value().get<double>() != 0.0;
                if (kept)
                    entry.stats.emplace_back(it.key(), it.value().get<double>());
                else
                    engine::log_warn(
                        engine::format_text("PassiveSystem : stat ignorée dans %s : %s", id.c_str(), it.key().c_str()));
            }
        }
        if (raw.contains("spell")) {
            entry.spell_mod = build_spell_mod(id, raw, entry.class_id);
            // Skips the passive with its stats as well: a spell passive without a usable spell is
            // not kept as a plain stat passive.
            if (!entry.spell_mod) continue;
        }
        // The size before the push is the position the new entry takes, so this line must come
        // first.
        s.index.emplace(id, s.table.size());
        s.table.push_back(std::move(entry));
    }
    // Cached variants were built from the previous modifiers and would otherwise outlive them.
    s.variants.clear();
}

// The variant's value of a field after `op` with a number, from the base spell's value.
engine::Variant combined(const SpellField& f, const SpellData& base, double number, bool multiply) {
    // Reads the base spell and not the copy being changed, so the result does not depend on
    // earlier edits.
    double current = f.get_number(base);
    return multiply ? current * number : current + number;
}

std::string round_text(double v) { return engine::format_text("%lld", static_cast<long long>(std::round(v))); }

}  // namespace

const std::vector<PassiveEntry>& PassiveSystem::passives() {
    // Tests the flag and not an empty table, since a failed read also leaves the table empty.
    if (!state().loaded) read_table();
    return state().table;
}

void PassiveSystem::reload() { read_table(); }

const PassiveEntry* PassiveSystem::entry(std::string_view id) {
    // Called for its side effect: it makes sure the table is read before the index is searched.
    passives();
    auto it = state().index.find(id);
    return it == state().index.end() ? nullptr : &state().table[it->second];
}

// Null covers both an unknown id and a passive that gives stats only, so callers need one test.
const SpellModifier* PassiveSystem::spell_mod(std::string_view id) {
    const PassiveEntry* e = entry(id);
    return e && e->spell_mod ? &*e->spell_mod : nullptr;
}

std::string PassiveSystem::spell_of(std::string_view id) {
    const SpellModifier* mod = spell_mod(id);
    return mod ? mod->spell : std::string{};
}

SpellRef PassiveSystem::target_spell(std::string_view id) {
    const SpellModifier* mod = spell_mod(id);
    // Only paths under "Spells/" are loaded as a target; another file gives null, which
    // is_available then refuses.
    if (!mod || !mod->spell.starts_with("Spells/")) return nullptr;
    return SpellData::load(mod->spell);
}

int PassiveSystem::required_level(std::string_view id) {
    const SpellModifier* mod = spell_mod(id);
    if (!mod) return 0;
    SpellRef spell = target_spell(id);
    if (!spell) return 0;
    // The stricter level counts: a spell needing 12 with a modifier needing 20 gives 20. A passive
    // without a loadable spell has no level of its own and gives 0.
    return std::max(spell->level_required, mod->level);
}

std::string PassiveSystem::class_of(std::string_view id) {
    const PassiveEntry* e = entry(id);
    return e ? e->class_id : std::string{};
}

StatAmounts PassiveSystem::stats_of(std::string_view id) {
    const PassiveEntry* e = entry(id);
    return e ? e->stats : StatAmounts{};
}

StatAmounts PassiveSystem::totals(const std::vector<std::string>& chosen) {
    std::map<std::string, double, std::less<>> sums;
    // Empty slots and unknown ids add nothing, but an id listed twice counts twice; sanitized
    // removes such repeats.
    for (const auto& id : chosen)
        if (const PassiveEntry* e = id.empty() ? nullptr : entry(id))
            for (const auto& [stat, amount] : e->stats) sums[stat] += amount;
    StatAmounts out;
    // Walks the fixed stat list so the result order does not depend on the choice. Bonuses of 5
    // and -2 give 3, and a sum of 0 is still listed.
    for (std::string_view stat : BONUS_STATS)
        if (auto it = sums.find(stat); it != sums.end()) out.emplace_back(it->first, it->second);
    return out;
}

int PassiveSystem::unlocked_slots(int level) {
    int count = 0;
    // Counts the thresholds reached; sanitized takes the count as the first so many slots being
    // open.
    for (int needed : SLOT_LEVELS)
        if (level >= needed) ++count;
    return count;
}

bool PassiveSystem::is_available(std::string_view id, std::string_view class_id, std::optional<int> level) {
    const PassiveEntry* e = entry(id);
    if (!e) return false;
    // An empty class on the passive means that it suits every class.
    if (!e->class_id.empty() && e->class_id != class_id) return false;
    if (e->spell_mod) {
        SpellRef spell = target_spell(id);
        // Loads the spell to check it, because reading the table only proved that the file exists.
        if (!spell || spell->is_ultimate) {
            engine::log_warn(engine::format_text(
                "PassiveSystem : %s ne peut pas viser un ultime ni un fichier qui n'est pas un sort", e->id.c_str()));
            return false;
        }
    }
    // A missing or negative level skips this test, which lets a caller ask about the class and the
    // spell alone.
    if (level && *level >= 0 && *level < required_level(id)) return false;
    return true;
}

std::vector<std::string> PassiveSystem::available_for(std::string_view class_id) {
    std::vector<std::string> out;
    // Two passes put the passives open to all classes before those of the class, each group in
    // table order. Levels and target spells are not checked here.
    for (const auto& e : passives())
        if (e.class_id.empty()) out.push_back(e.id);
    for (const auto& e : passives())
        if (!e.class_id.empty() && e.class_id == class_id) out.push_back(e.id);
    return out;
}

std::array<std::string, 4> PassiveSystem::sanitized(const std::vector<std::string>& chosen, int level,
                                                    std::string_view class_id) {
    // Slots start empty and keep their positions: a refused choice leaves a gap instead of moving
    // later ones forward. SLOT_COUNT must not exceed this size.
    std::array<std::string, 4> out;
    int open = unlocked_slots(level);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        std::string id = i < static_cast<int>(chosen.size()) ? chosen[static_cast<size_t>(i)] : std::string{};
        // Only earlier slots are searched for a repeat, so the first of two equal choices stays:
        // with two slots open, a, a, b becomes a and three empty slots. A refused choice was
        // stored empty and does not count as a repeat.
        if (id.empty() || i >= open || !is_available(id, class_id, level) ||
            std::find(out.begin(), out.begin() + i, id) != out.begin() + i)
            id.clear();
        out[static_cast<size_t>(i)] = id;
    }
    return out;
}

std::string PassiveSystem::spell_passive_for(const std::vector<std::string>& chosen, std::string_view spell_path) {
    auto path = engine::normalize_packaged_path(spell_path);
    if (!path) return {};
    // When several chosen passives target the same spell, the first in slot order applies and the
    // others leave the spell alone.
    for (const auto& id : chosen)
        if (!id.empty() && spell_of(id) == *path) return id;
    return {};
}

SpellRef PassiveSystem::effective_spell(const SpellRef& spell, const std::vector<std::string>& chosen) {
    // A filled `class_passive_id` marks a spell that is already a variant; returning it as it is
    // keeps a second call from applying a passive twice.
    if (!spell || !spell->class_passive_id.empty()) return spell;
    std::string id = spell_passive_for(chosen, spell->resource_path);
    return id.empty() ? spell : variant(spell, id);
}

SpellRef PassiveSystem::variant(const SpellRef& spell, std::string_view id) {
    const SpellModifier* mod = spell_mod(id);
    // Returns the spell untouched when the passive does not apply, so the caller gets back what it
    // passed in. The path test also keeps a passive from changing a spell it was not written for.
    if (!spell || !mod || mod->spell != spell->resource_path || spell->is_ultimate) return spell;
    std::string key = spell->resource_path + "|" + std::string(id);
    PassiveState& s = state();
    // The same spell path and id give the same shared object, so the edits below run once per
    // pair.
    if (auto it = s.variants.find(key); it != s.variants.end()) return it->second;

    // Works on a copy because the base spell is shared and must keep its own values.
    auto copy = std::make_shared<SpellData>(*spell);
    copy->class_passive_id = std::string(id);
    copy->mana_cost = spell->mana_cost * mod->mana_multiplier;
    for (const auto& [name, value] : mod->set)
        if (const SpellField* f = SpellData::field(name)) write_converted(*copy, *f, value);
    // Starts from the base value, so edits of one field do not add up: with a base of 100, an
    // `add` of 20 and a `mul` of 1.5 end at 150, not 180, because the `mul` result is written
    // last.
    for (const auto& [name, value] : mod->add)
        if (const SpellField* f = SpellData::field(name); f && f->is_number())
            write_converted(*copy, *f, combined(*f, *spell, value.get<double>(), false));
    for (const auto& [name, value] : mod->mul)
        if (const SpellField* f = SpellData::field(name); f && f->is_number())
            write_converted(*copy, *f, combined(*f, *spell, value.get<double>(), true));

    std::vector<SpellRef> extras;
    for (const auto& path : mod->also_cast) {
        SpellRef extra = SpellData::load_reference(path, engine::ResourceCache::shared(), nullptr);
        // Extras that do not load are passed over; the rest of the variant is still built.
        if (!extra) continue;
        // An extra spell that leads back to the changed spell would recast it for ever.
        if (extra->reaches(spell->resource_path)) {
            engine::log_warn(engine::format_text("PassiveSystem : sort ajouté circulaire dans %s : %s",
                                                 std::string(id).c_str(), path.c_str()));
            continue;
        }
        extras.push_back(std::move(extra));
    }
    if (!extras.empty()) {
        // Starts from the base spell's own list, so the extras are cast in addition to it and come
        // after it.
        std::vector<SpellRef> list = spell->also_cast;
        list.insert(list.end(), extras.begin(), extras.end());
        copy->also_cast = std::move(list);
    }
    // Keeps the passive's extras apart as well, so they can be told from the spell's own casts.
    copy->passive_extra_casts = std::move(extras);
    std::vector<std::string> issues;
    // Must follow the edits above, so that it sees the final values. Issues are logged only when
    // the variant is built, not on each use.
    copy->bound_counts(&issues);
    for (const std::string& issue : issues)
        engine::log_warn(engine::format_text("PassiveSystem : %s : %s", std::string(id).c_str(), issue.c_str()));
    SpellRef made = std::move(copy);
    s.variants.emplace(std::move(key), made);
    return made;
}

bool PassiveSystem::is_tradeoff(std::string_view id) {
    const PassiveEntry* e = entry(id);
    if (!e) return false;
    // A multiplier of exactly 1 is no drawback. Changes to other spell fields are not weighed,
    // only mana and negative stats.
    if (e->spell_mod && e->spell_mod->mana_multiplier > 1.0) return true;
    return std::any_of(e->stats.begin(), e->stats.end(), [](const auto& st) { return st.second < 0.0; });
}

std::string PassiveSystem::display_name(std::string_view id) {
    const PassiveEntry* e = entry(id);
    return e ? Loc::t(e->name) : std::string{};
}

std::string PassiveSystem::description(std::string_view id) {
    const PassiveEntry* e = entry(id);
    return e ? Loc::t(e->description) : std::string{};
}

std::string PassiveSystem::icon_of(std::string_view id, const StatVocabulary& vocabulary) {
    const PassiveEntry* e = entry(id);
    if (!e) return {};
    std::string own = std::string(ICON_DIR) + e->id + ".png";
    auto file = engine::packaged_file(own, ".png");
    std::error_code ec;
    // The passive's own picture comes first, then the target spell's icon, then the icon of its
    // first stat; with none of them the result is empty.
    if (file && std::filesystem::is_regular_file(*file, ec)) return own;
    if (SpellRef spell = target_spell(id); spell && !spell->icon.empty()) return spell->icon;
    if (!e->stats.empty()) return vocabulary.stat_icon(e->stats.front().first);
    return {};
}

std::vector<EffectLine> PassiveSystem::effect_lines(std::string_view id, const StatVocabulary& vocabulary) {
    std::vector<EffectLine> lines;
    const PassiveEntry* e = entry(id);
    if (!e) return lines;
    if (e->spell_mod) {
        SpellRef spell = target_spell(id);
        // The spell line stays even when the target does not load; its name and icon are then
        // empty.
        lines.push_back({Loc::fill(Loc::t("Sort : %s"), {spell ? Loc::t(spell->spell_name) : std::string{}}),
                         spell ? spell->icon : std::string{}});
        if (!e->spell_mod->effect.empty()) lines.push_back({Loc::t(e->spell_mod->effect), {}});
        lines.push_back({mana_cost_label(id), vocabulary.mana_icon()});
    }
    for (const auto& [stat, amount] : e->stats)
        lines.push_back({vocabulary.stat_label(stat, amount), vocabulary.stat_icon(stat)});
    return lines;
}

std::string PassiveSystem::multiplier_text(double multiplier, bool english) {
    // Whole multipliers print without decimals, and the tolerance catches values such as
    // 1.9999999999 that arithmetic leaves just beside one.
    if (std::abs(multiplier - std::round(multiplier)) < 1e-9) return round_text(multiplier);
    std::string text = engine::format_text("%.2f", multiplier);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The zeros stop at the dot, which goes last: 1.50 becomes 1.5, and 9.999, printed as 10.00,
    // ends as 10 and not 1. French then shows 1,5.
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (!english)
        if (size_t dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
    return text;
}

std::string PassiveSystem::mana_cost_label(std::string_view id) {
    const SpellModifier* mod = spell_mod(id);
    // The spell is looked up only when there is a modifier, so a spell found below means that
    // `mod` is set.
    SpellRef spell = mod ? target_spell(id) : nullptr;
    if (!spell) return {};
    bool english = Loc::current() && Loc::current()->language() == "en";
    // A cost of 40 with a multiplier of 1.25 reads 40 → 50 (×1,25) in French. Both costs are
    // rounded for display only.
    return Loc::fill(Loc::t("Coût en mana : %d → %d (×%s)"),
                     {round_text(spell->mana_cost), round_text(spell->mana_cost * mod->mana_multiplier),
                      multiplier_text(mod->mana_multiplier, english)});
}

}  // namespace velmora::game
