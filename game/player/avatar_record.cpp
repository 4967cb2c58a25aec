/*
 * Converts between the live avatar and its saved record: one method gathers the avatar's state
 * into a CharacterState, and the setters write saved values back one group at a time. Nothing is
 * kept here, so each call reads or changes the avatar directly. Most setters are plain
 * assignments; those whose value feeds something derived, such as visuals, body colours or
 * bonuses, also trigger that update.
 */
#include "game/player/avatar_record.hpp"

#include <utility>

#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

CharacterState AvatarRecord::recorded_state() const {
    const PlayerCharacter& a = _avatar;
    const AvatarProgression& progression = a.progression();
    const PlayerInventory& bag = a.inventory();
    CharacterState s;
    s.character_name = a.character_name;
    s.class_id = a.class_id;
    s.gender = a.gender;
    // Without statistics the level and experience keep the CharacterState defaults.
    if (const CharacterStats* st = a.stats()) {
        s.level = st->level;
        s.xp = st->xp;
    }
    s.sivres = bag.sivres;
    s.tutorial_done = a.tutorial_done;
    s.tutorial = a.tutorial_state;
    s.titles = progression.titles;
    s.active_title = progression.active_title;
    s.passives = progression.passives;
    s.paragon_points = progression.paragon_points;
    s.paragon_seeded = progression.paragon_seeded;
    // The current zone is recorded without its instance key, whereas the respawn zone below is
    // copied as it stands.
    s.current_scene = DungeonManager::strip_instance_key(a.current_zone);
    s.has_position = true;
    s.position = a.position();
    s.respawn_scene = a.respawn_zone;
    // An empty respawn zone means no respawn point: the position is still copied, but this flag
    // marks it as unset.
    s.has_respawn_position = !a.respawn_zone.empty();
    s.respawn_position = a.respawn_position;
    s.colors = a.colors;
    // An empty slot is written as an empty string, not skipped, so an entry's index stays its slot
    // number: a spell, nothing, a spell gives three entries with "" in the middle.
    for (const auto& spell : a.spell_slots) s.equipped_spells.push_back(spell ? spell->resource_path : std::string());
    s.potion_slots = bag.potion_slots;
    s.bag = bag.items;
    for (const auto& [slot, item] : bag.equipped) s.equipped.emplace_back(slot, item);
    // Items handed to keep_unreadable_items go out again with the record, so saving a character
    // does not drop them.
    s.unreadable_bag = bag.unreadable_bag();
    s.unreadable_equipped = bag.unreadable_equipped();
    return s;
}

void AvatarRecord::set_identity(const std::string& name, const std::string& class_id, const std::string& gender) {
    _avatar.character_name = name;
    _avatar.class_id = class_id;
    _avatar.gender = gender;
}

void AvatarRecord::apply_class(const engine::Variant& info) {
    _avatar.class_info = info;
    if (_avatar.is_remote_avatar())
        _avatar.defer_class_visuals(info);
    else
        _avatar.apply_class_visuals(info);
}

// Without statistics this does nothing, and set_experience likewise.
void AvatarRecord::sync_level(int64_t level) {
    if (CharacterStats* s = _avatar.stats()) s->sync_level(level);
}

void AvatarRecord::set_experience(int64_t xp) {
    if (CharacterStats* s = _avatar.stats()) s->xp = xp;
}

void AvatarRecord::set_sivres(int64_t sivres) { _avatar.inventory().sivres = sivres; }

void AvatarRecord::set_tutorial(bool done, const engine::Variant& state) {
    _avatar.tutorial_done = done;
    _avatar.tutorial_state = state;
}

void AvatarRecord::set_titles(const std::vector<std::string>& titles, const std::string& active_title) {
    _avatar.progression().set_titles(titles, active_title);
}

void AvatarRecord::set_respawn(const std::string& zone, engine::Vec2 position) {
    _avatar.respawn_zone = zone;
    _avatar.respawn_position = position;
}

void AvatarRecord::set_position(engine::Vec2 position) { _avatar.set_position(position); }

// The colours are stored first because recolor_body is passed none and works from the avatar.
void AvatarRecord::apply_colors(const std::array<engine::Color, 4>& colors, const engine::Variant&) {
    _avatar.colors = colors;
    _avatar.recolor_body();
}

void AvatarRecord::set_spell_slots(const std::vector<SpellRef>& slots) { _avatar.spell_slots = slots; }

void AvatarRecord::set_potion_slots(const std::array<std::string, 3>& slots) {
    _avatar.inventory().potion_slots = slots;
}

void AvatarRecord::set_bag(std::vector<ItemData> items) { _avatar.inventory().items = std::move(items); }

void AvatarRecord::restore_equipped(const std::string& slot_id, ItemData item) {
    _avatar.inventory().restore_equipped(slot_id, std::move(item));
}

// The list is assigned directly, without going through server_set_passive, so the refresh must
// follow it; otherwise the bonuses of the previous list would stay applied.
void AvatarRecord::set_passives(const std::vector<std::string>& passives) {
    AvatarProgression& progression = _avatar.progression();
    progression.passives = passives;
    progression.refresh_passive_bonuses();
}

void AvatarRecord::set_paragon(const engine::Variant& points, bool seeded) {
    _avatar.progression().set_paragon(points, seeded);
}

void AvatarRecord::keep_unreadable_items(const engine::Variant& bag, const engine::Variant& equipped) {
    _avatar.inventory().keep_unreadable(bag, equipped);
}

}  // namespace velmora::game
