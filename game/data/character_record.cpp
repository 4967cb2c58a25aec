/*
 * Turns a character's state into a stored record and back. new_record and captured write; read
 * takes the keys through small helpers that give a default when a value is missing or of the wrong
 * type. Items pass through ItemRecord both ways, and item objects it cannot read are set aside in
 * the state's unreadable_bag and unreadable_equipped, which captured writes back, so a load
 * followed by a save keeps them. layout_of only reports what a record lacks; read does not call it
 * and fills the gaps itself.
 */
#include "game/data/character_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/paths.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_record.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

namespace {

using engine::Variant;

// The result points into v, so it is good only while the record lives unchanged. A key holding
// null still gives a pointer, which is why callers test the type as well as the presence.
const Variant* find_key(const Variant& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// A whole number from a record, clamped into [lo, hi]; reals are cut to their integer part
// (other writers may have stored 12.0 for 12). Anything else gives the fallback.
int64_t read_count(const Variant& record, std::string_view key, int64_t fallback, int64_t lo, int64_t hi) {
    const Variant* v = find_key(record, key);
    if (!v) return fallback;
    if (v->is_number_integer()) {
        // Unsigned values are compared with hi before the cast, as one above the int64 range would
        // turn negative: with hi 100, 18446744073709551615 gives 100, not lo. This needs hi to be
        // zero or more.
        if (v->is_number_unsigned()) {
            uint64_t u = v->get<uint64_t>();
            return u > static_cast<uint64_t>(hi) ? hi : std::max<int64_t>(lo, static_cast<int64_t>(u));
        }
        return std::clamp<int64_t>(v->get<int64_t>(), lo, hi);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (!std::isfinite(d)) return fallback;
        // The bounds are tested before the cast because converting a real outside the int64 range
        // is undefined. With hi at the int64 maximum its double is 2^63, so >= also stops the
        // first value that no longer fits. With bounds 1 and 100, 12.9 gives 12 and 250.0 gives
        // 100.
        if (d <= static_cast<double>(lo)) return lo;
        if (d >= static_cast<double>(hi)) return hi;
        return static_cast<int64_t>(d);
    }
    return fallback;
}

std::string read_text(const Variant& record, std::string_view key) {
    const Variant* v = find_key(record, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::vector<std::string> read_texts(const Variant& record, std::string_view key, size_t max_count) {
    std::vector<std::string> out;
    const Variant* v = find_key(record, key);
    if (!v || !v->is_array()) return out;
    for (const Variant& e : *v) {
        // The cap counts strings kept, not elements read, and a non-string leaves no gap: ["a", 3,
        // "b"] gives "a" and "b".
        if (out.size() >= max_count) break;
        if (e.is_string()) out.push_back(e.get<std::string>());
    }
    return out;
}

bool read_point(const Variant& record, std::string_view key, engine::Vec2& out) {
    const Variant* v = find_key(record, key);
    // The null that new_record stores for position stops here, so it reads as no position and out
    // stays untouched. A non-finite coordinate further down becomes 0, and the point still counts
    // as present.
    if (!v || !(v->is_object() || v->is_array())) return false;
    out = engine::variant_to_vec2(*v, {0.0, 0.0});
    if (!std::isfinite(out.x)) out.x = 0.0;
    if (!std::isfinite(out.y)) out.y = 0.0;
    return true;
}

// The finite test must come first, since std::clamp hands a NaN back unchanged. Infinity becomes
// 0, not 1.
double clamp_channel(double c) { return std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0; }

engine::Color read_color(const Variant& record, std::string_view key, const engine::Color& fallback) {
    const Variant* v = find_key(record, key);
    engine::Color c = v ? engine::variant_to_color(*v, fallback) : fallback;
    // Alpha is forced to 1, whatever the record or the fallback holds.
    return {clamp_channel(c.r), clamp_channel(c.g), clamp_channel(c.b), 1.0};
}

Variant read_tutorial(const Variant& stored) {
    // Rebuilt from three known keys, so anything else in stored is dropped. A step of 40 becomes
    // 12, a negative one 0.
    Variant out = Variant::object();
    out["step"] = read_count(stored, "step", 0, 0, CharacterRecord::TUTORIAL_STEP_DONE);
    out["n"] = read_count(stored, "n", 0, 0, std::numeric_limits<int32_t>::max());
    Variant visits = Variant::array();
    for (auto& v : read_texts(stored, "visits", CharacterRecord::MAX_VISITS)) visits.push_back(v);
    out["visits"] = std::move(visits);
    return out;
}

Variant fresh_tutorial(int64_t step) { return Variant{{"step", step}, {"n", 0}, {"visits", Variant::array()}}; }

bool is_potion_template(std::string_view path, engine::ResourceCache& cache) {
    auto item = ItemData::load_template(path, cache);
    return item && item->category == ItemData::Category::POTION;
}

// Whether an item may sit in a slot: the slot's kind, and cosmetic items only in cosmetic
// slots and the others only in the rest.
bool fits_slot(const ItemData& item, std::string_view slot_id) {
    // An unknown slot id fits nothing, so read sends a readable item found under one to the bag.
    for (const auto& slot : ItemData::SLOT_IDS)
        if (slot.id == slot_id) return item.equip_slot == slot.kind && item.is_cosmetic == slot.cosmetic;
    return false;
}

}  // namespace

CharacterRecord::Colors CharacterRecord::default_colors() {
    Colors out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = ClassTable::default_region_color(ClassTable::RECOLOR_REGIONS[i]);
    return out;
}

// Titles, passives, paragon keys and potion slots are left out, so layout_of reports NO_PROGRESS
// for a fresh record until captured writes a fuller one. read gives them empty values meanwhile.
Variant CharacterRecord::new_record(const std::string& id, const std::string& name, const std::string& class_id,
                                    const std::string& gender, const Colors& colors, double now,
                                    std::string_view start_scene, engine::Vec2 start_respawn) {
    Variant r = Variant::object();
    r["id"] = id;
    r["character_name"] = name;
    r["class_id"] = class_id;
    r["gender"] = gender;
    r["level"] = 1;
    r["xp"] = 0;
    r["sivres"] = 0;
    r["tutorial_done"] = false;
    r["tutorial"] = fresh_tutorial(0);
    r["current_scene"] = std::string(start_scene);
    r["position"] = nullptr;
    r["respawn_position"] = engine::vec2_to_variant(start_respawn);
    r["respawn_scene"] = std::string(start_scene);
    for (size_t i = 0; i < COLOR_KEYS.size(); ++i) r[std::string(COLOR_KEYS[i])] = engine::color_to_variant(colors[i]);
    r["equipped_spells"] = Variant::array({"", "", "", "", ""});
    r["inventory_items"] = Variant::array();
    r["equipped_items"] = Variant::object();
    r["last_played"] = now;
    return r;
}

Variant CharacterRecord::captured(const CharacterState& s, const std::string& id, double now,
                                  std::string_view world_scene) {
    Variant r = Variant::object();
    r["id"] = id;
    r["character_name"] = s.character_name;
    r["class_id"] = s.class_id;
    r["gender"] = s.gender;
    r["level"] = s.level;
    r["xp"] = s.xp;
    r["sivres"] = s.sivres;
    r["tutorial_done"] = s.tutorial_done;
    r["tutorial"] = s.tutorial;
    r["titles"] = s.titles;
    r["active_title"] = s.active_title;
    r["passives"] = s.passives;
    r["paragon_points"] = s.paragon_points.is_object() ? s.paragon_points : Variant::object();
    r["paragon_seeded"] = s.paragon_seeded;
    r["current_scene"] = s.current_scene.empty() ? std::string(world_scene) : s.current_scene;
    r["position"] = engine::vec2_to_variant(s.position);
    r["respawn_position"] = engine::vec2_to_variant(s.respawn_position);
    r["respawn_scene"] = s.respawn_scene;
    for (size_t i = 0; i < COLOR_KEYS.size(); ++i)
        r[std::string(COLOR_KEYS[i])] = engine::color_to_variant(s.colors[i]);
    r["equipped_spells"] = s.equipped_spells;
    r["potion_slots"] = Variant::array({s.potion_slots[0], s.potion_slots[1], s.potion_slots[2]});
    Variant bag = Variant::array();
    for (const ItemData& item : s.bag) bag.push_back(ItemRecord::write(item));
    Variant equipped = Variant::object();
    for (const auto& [slot, item] : s.equipped) equipped[slot] = ItemRecord::write(item);
    // Records this run could not read go back as they came; a worn one whose slot is taken
    // meanwhile waits in the bag.
    if (s.unreadable_bag.is_array())
        for (const Variant& kept : s.unreadable_bag) bag.push_back(kept);
    // Runs once the readable equipment is in place, because contains decides whether the slot is
    // still free; the item the character wears now wins it.
    if (s.unreadable_equipped.is_object())
        for (const auto& [slot, kept] : s.unreadable_equipped.items()) {
            if (equipped.contains(slot))
                bag.push_back(kept);
            else
                equipped[slot] = kept;
        }
    r["inventory_items"] = std::move(bag);
    r["equipped_items"] = std::move(equipped);
    r["last_played"] = now;
    return r;
}

CharacterRecord::Layout CharacterRecord::layout_of(const Variant& record) {
    // The oldest layout is tested first and the first gap decides: a record lacking both
    // tutorial_done and equipped_spells is NO_TUTORIAL. This return also rules out null for the
    // dereference of done below.
    if (!find_key(record, "tutorial_done")) return Layout::NO_TUTORIAL;
    const Variant* done = find_key(record, "tutorial_done");
    if (done->is_boolean() && !done->get<bool>() && !find_key(record, "tutorial"))
        return Layout::TUTORIAL_WITHOUT_STATE;
    if (!find_key(record, "equipped_spells")) return Layout::NO_SPELLS;
    for (std::string_view key : {"titles", "passives", "paragon_points", "potion_slots", "paragon_seeded"})
        if (!find_key(record, key)) return Layout::NO_PROGRESS;
    return Layout::CURRENT;
}

bool CharacterRecord::is_zone_path(std::string_view path) {
    // The prefix is tested on the normalised path, not on the raw text, and the size test refuses
    // the bare folder.
    auto normal = engine::normalize_packaged_path(path);
    return normal && normal->starts_with("Scenes/zone/") && normal->size() > std::string_view("Scenes/zone/").size();
}

bool CharacterRecord::is_spell_path(std::string_view path, engine::ResourceCache& cache) {
    auto normal = engine::normalize_packaged_path(path);
    // The prefix test precedes the load, so a record's path outside Spells/ never reaches the
    // spell loader.
    if (!normal || !normal->starts_with("Spells/")) return false;
    return SpellData::load(path, cache) != nullptr;
}

// The order of steps matters: tutorial_done decides how tutorial is read, the title list must be
// filled before active_title is checked against it, and class_id must be known before the starting
// spells are looked up.
CharacterState CharacterRecord::read(const Variant& record, engine::ResourceCache& cache) {
    CharacterState s;
    s.character_name = read_text(record, "character_name");
    if (const Variant* c = find_key(record, "class_id"); c && c->is_string()) s.class_id = c->get<std::string>();
    std::string gender = read_text(record, "gender");
    s.gender = ClassTable::is_gender(gender) ? gender : std::string(ClassTable::DEFAULT_GENDER);
    s.level = read_count(record, "level", 1, 1, MAX_LEVEL);
    s.xp = read_count(record, "xp", 0, 0, std::numeric_limits<int64_t>::max());
    s.sivres = read_count(record, "sivres", 0, 0, std::numeric_limits<int64_t>::max());

    const Variant* done = find_key(record, "tutorial_done");
    // Only a stored boolean false means unfinished; a missing key, null or text counts as done.
    s.tutorial_done = !(done && done->is_boolean() && !done->get<bool>());
    const Variant* tutorial = find_key(record, "tutorial");
    // A finished tutorial stored as {} stays empty, while an unfinished one stored as {} is
    // rebuilt at step 0. Unfinished with no object at all resumes at step 11.
    if (tutorial && tutorial->is_object())
        s.tutorial = (s.tutorial_done && tutorial->empty()) ? Variant::object() : read_tutorial(*tutorial);
    else
        s.tutorial = s.tutorial_done ? Variant::object() : fresh_tutorial(TUTORIAL_RESUME_STEP);

    s.titles = read_texts(record, "titles", MAX_TITLES);
    s.active_title = read_text(record, "active_title");
    // Checked against the capped list, so an active title beyond the 256 kept is cleared too.
    if (std::find(s.titles.begin(), s.titles.end(), s.active_title) == s.titles.end()) s.active_title.clear();
    s.passives = read_texts(record, "passives", MAX_PASSIVES);
    const Variant* paragon = find_key(record, "paragon_points");
    s.paragon_points = paragon && paragon->is_object() ? *paragon : Variant::object();
    const Variant* seeded = find_key(record, "paragon_seeded");
    s.paragon_seeded = seeded && seeded->is_boolean() && seeded->get<bool>();

    s.current_scene = read_text(record, "current_scene");
    s.has_position = read_point(record, "position", s.position);
    std::string respawn = read_text(record, "respawn_scene");
    s.respawn_scene = is_zone_path(respawn) ? respawn : std::string();
    s.has_respawn_position = read_point(record, "respawn_position", s.respawn_position);

    Colors defaults = default_colors();
    for (size_t i = 0; i < COLOR_KEYS.size(); ++i) s.colors[i] = read_color(record, COLOR_KEYS[i], defaults[i]);

    const Variant* spells = find_key(record, "equipped_spells");
    std::vector<std::string> wanted;
    // An array, even an empty one, is taken as the player's choice, so [] ends as six empty slots;
    // a missing or non-array value leads to the class's starting spells. A non-string becomes an
    // empty entry to hold its place.
    if (spells && spells->is_array()) {
        for (const Variant& e : *spells) {
            if (wanted.size() >= SPELL_SLOT_COUNT) break;
            wanted.push_back(e.is_string() ? e.get<std::string>() : std::string());
        }
    } else if (const Variant* entry = find_key(ClassTable::classes(), s.class_id)) {
        for (const Variant& e : (*entry)["starting_spells"]) wanted.push_back(e.get<std::string>());
    }
    // A refused path turns into an empty slot instead of being removed, so the spells after it
    // keep their index: with a bad second entry, the third stays third.
    for (auto& path : wanted)
        s.equipped_spells.push_back(!path.empty() && is_spell_path(path, cache) ? path : std::string());
    while (s.equipped_spells.size() < SPELL_SLOT_COUNT) s.equipped_spells.emplace_back();

    if (const Variant* stored = find_key(record, "potion_slots"); stored && stored->is_array()) {
        // Both bounds are needed: a short array leaves the remaining slots as they were, a long
        // one is cut at three.
        for (size_t i = 0; i < POTION_SLOT_COUNT && i < stored->size(); ++i) {
            const Variant& e = (*stored)[i];
            std::string path = e.is_string() ? e.get<std::string>() : std::string();
            s.potion_slots[i] = !path.empty() && is_potion_template(path, cache) ? path : std::string();
        }
    }

    if (const Variant* bag = find_key(record, "inventory_items"); bag && bag->is_array())
        for (const Variant& e : *bag) {
            // An unreadable object is kept for captured to write back; any other type, such as a
            // number, is dropped.
            if (auto item = ItemRecord::read(e, cache))
                s.bag.push_back(std::move(*item));
            else if (e.is_object())
                s.unreadable_bag.push_back(e);
        }
    if (const Variant* worn = find_key(record, "equipped_items"); worn && worn->is_object()) {
        for (const auto& [slot, e] : worn->items()) {
            auto item = ItemRecord::read(e, cache);
            if (!item) {
                // Kept only under a slot that slot_kind knows, because captured puts it back under
                // the same key.
                if (e.is_object() && ItemData::slot_kind(slot)) s.unreadable_equipped[slot] = e;
                continue;
            }
            // A misplaced item is still the player's: it waits in the bag.
            if (fits_slot(*item, slot))
                s.equipped.emplace_back(slot, std::move(*item));
            else
                s.bag.push_back(std::move(*item));
        }
    }
    return s;
}

}  // namespace velmora::game
