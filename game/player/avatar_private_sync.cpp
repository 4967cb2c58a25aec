/*
 * Turns the full save into the server's live private state of an avatar, then reports later
 * changes outward. Change signals call queue(), which gathers part bits until the frame's end;
 * flush() then builds one Variant and sends it to the owner, or through the hero mirror when the
 * avatar is a hero. Worn items and vitals go to the viewers by two paths of their own. On the
 * receiving side receive() holds states until the identity is applied, and apply() recognises the
 * parts by their keys. queue() drops requests until server_init has set server_state_ready, so the
 * set-up ends with a push of all parts.
 */
#include "game/player/avatar_private_sync.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/account/hero_companions.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/data/item_record.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

void AvatarPrivateSync::server_init(const Variant& full_save) {
    // A call without state authority returns before the mark is set, so a later call with
    // authority can still do the set-up. After that, a second call does nothing and cannot connect
    // the signals twice.
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (_init_done || !network || !network->is_state_authority()) return;
    _init_done = true;
    CharacterState state = CharacterRecord::read(full_save, engine::ResourceCache::shared());
    PlayerInventory& bag = _avatar.inventory();
    bag.items = std::move(state.bag);
    bag.sivres = state.sivres;
    // What the identity could not carry (records this run cannot read) comes with the save.
    Variant worn = bag.unreadable_equipped();
    // Records from the save are laid over those the bag already keeps, so the save wins where both
    // hold the same slot.
    if (state.unreadable_equipped.is_object())
        for (const auto& [slot, record] : state.unreadable_equipped.items()) worn[slot] = record;
    bag.keep_unreadable(state.unreadable_bag, worn);
    // Uids of a record mean nothing to this run: every carried item is named afresh.
    bag.stamp_fresh_uids();
    // Sets paragon_account and holds back the experience to seed, which the end of this method
    // takes; it must run before both the first push and the seeding.
    _avatar.progression().server_init_paragon(full_save);
    // queue() ignores every request until this is true, so it has to be set before the full push
    // below.
    _avatar.server_state_ready = true;

    // Connected once the bag is filled. A worn item changes the bag and the statistics, so the
    // owner gets all parts, while the viewers hear of the slot alone.
    bag.equipment_changed.connect(&_avatar, [this](const std::string& slot, bool) {
        queue_equip_broadcast(slot);
        queue(SYNC_ALL);
    });
    if (CharacterStats* s = _avatar.stats()) {
        s->stats_changed.connect(&_avatar, [this] { queue(SYNC_STATS); });
        s->xp_changed.connect(&_avatar, [this](int64_t, int64_t) { queue(SYNC_STATS); });
        s->leveled_up.connect(&_avatar, [this](int64_t level) {
            queue(SYNC_STATS | SYNC_OTHER);
            // The ladder hears of players at the level cap; a hero is left out.
            if (level >= CharacterRecord::MAX_LEVEL && !PlayerCharacter::hero_owner_of(&_avatar))
                if (NetworkManager* manager = NetworkManager::of(&_avatar))
                    manager->ladder().server_podium_reached(&_avatar);
            _avatar.ultimate().refresh_slot();
        });
    }
    _avatar.ultimate().refresh_slot();
    _avatar.own_timer(VITALS_TIMER, false, [this] { send_vitals(); })->start(VITALS_SYNC_INTERVAL);
    queue(SYNC_ALL);
    _avatar.server_reset_move_ref(_avatar.position());
    // Heroes follow their leader; offline the game itself loaded the saved zone.
    if (PlayerCharacter::hero_owner_of(&_avatar) || !network->is_host()) return;

    // A character whose experience goes to its account is saved first, and the account is
    // credited only once that file holds the mark: a crash or a failed write in between must
    // never seed the account twice (a failed save leaves the seeding for the next login).
    AvatarProgression& progression = _avatar.progression();
    // The mark is paragon_seeded, which server_init_paragon has already set, so the save writes it
    // to the file. If that save fails the flag goes back to false and the account gets nothing
    // now.
    if (const int64_t amount = progression.take_paragon_seed_xp(); amount > 0) {
        if (network->characters().save_replica(_avatar.authority_peer()) == HostedCharacters::ReplicaSave::saved)
            network->paragon().server_add_paragon_xp(progression.paragon_account, amount);
        else
            progression.paragon_seeded = false;
    }
    // Refused at a dungeon's door before it stood here: out it goes now.
    DungeonManager* dungeons = DungeonManager::of(&_avatar);
    // An avatar sent out by the dungeon's refusal must not also be sent to its saved zone.
    if (dungeons && dungeons->apply_pending_reject(_avatar.authority_peer())) return;
    send_to_saved_zone(full_save);
}

// Compares the zone of the save with the one the avatar stands in and moves it if they differ.
// Both paths lose their instance key first, so two instances of the same zone count as equal. A
// save that names no zone stands for the world scene.
void AvatarPrivateSync::send_to_saved_zone(const Variant& full_save) {
    std::string saved = engine::variant_string(full_save, "current_scene");
    if (saved.empty()) saved = std::string(SaveManager::WORLD_SCENE);
    saved = DungeonManager::strip_instance_key(saved);
    const std::string here = DungeonManager::strip_instance_key(_avatar.current_zone);
    // A dungeon is left at reconnect for its return zone, where the spawn put the avatar; its
    // client, which loaded the dungeon of its save, is sent there too.
    if (saved != here && DungeonManager::is_dungeon_zone(saved) && DungeonManager::return_scene_of(saved) == here) {
        _avatar.server_send_to_zone(here);
        return;
    }
    if (saved != here) {
        engine::log_info(engine::format_text("Serveur dédié : %s annonce %s au lieu de %s, renvoyé",
                                             _avatar.character_name.c_str(), here.c_str(), saved.c_str()));
        _avatar.server_send_to_zone(saved);
    }
}

// ---------------------------------------------------------------------------------------
// Pushes
// ---------------------------------------------------------------------------------------

void AvatarPrivateSync::queue(int parts) {
    // A hero's pushes go to its owner's mirror of it (flush).
    if (!_avatar.server_state_ready || !_avatar.server_session() || !_avatar.tree()) return;
    // Unknown bits are dropped: a call with 8 alone becomes 0 and schedules nothing.
    parts &= SYNC_ALL;
    if (parts == 0) return;
    // The first request of a frame schedules the flush and later ones add their bits to it.
    // SYNC_STATS followed by SYNC_OTHER leaves 2 | 4 = 6 and one flush.
    const bool first = _parts == 0;
    _parts |= parts;
    if (first) _avatar.at_frame_end([](PlayerCharacter& avatar) { avatar.private_sync().flush(); });
}

void AvatarPrivateSync::flush() {
    // Emptied before any return: queue() schedules a flush when _parts is 0, so bits left behind
    // here would block later pushes. Parts dropped by the checks below are not tried again.
    int parts = std::exchange(_parts, 0);
    engine::MultiplayerSession* session = _avatar.server_session();
    if (!_avatar.is_inside_tree() || parts == 0 || !session) return;
    if (parts & SYNC_INVENTORY) {
        // The whole bag is the largest part: it goes at most once per interval, the last
        // state of the bag when the interval ends.
        const int64_t wait = PlayerInventory::PUSH_INTERVAL_MSEC - (_avatar.now_msec() - _last_inventory_push_msec);
        // Inside the interval the inventory bit is taken out and the other parts still go now: 7
        // becomes 6. With 300 ms left the timer starts at 0.3 s and queues the inventory again.
        if (wait > 0) {
            parts &= ~SYNC_INVENTORY;
            engine::Timer* timer = _avatar.own_timer(INVENTORY_SYNC_TIMER, true, [this] { queue(SYNC_INVENTORY); });
            // A running timer is left alone; restarting it at each change would put the push off
            // for as long as the bag keeps changing.
            if (timer->is_stopped()) timer->start(static_cast<double>(wait) / 1000.0);
        } else {
            _last_inventory_push_msec = _avatar.now_msec();
        }
    }
    // Comes after the interval check, so a hero's inventory is held to the same pace as a
    // player's.
    if (parts != 0 && PlayerCharacter::hero_owner_of(&_avatar)) {
        // A hero's owner hears its private state through the hero's mirror.
        if (NetworkManager* network = NetworkManager::of(&_avatar))
            network->heroes().hero_private_state(&_avatar, build(parts));
        return;
    }
    const int owner = _avatar.authority_peer();
    // parts is 0 here when the inventory was the sole request and has just been put off. A peer id
    // not above SERVER_PEER is no remote owner, so nothing is sent for it.
    if (parts == 0 || owner <= engine::Transport::SERVER_PEER || !session->is_peer_connected(owner)) return;
    session->call_remote_to(owner, &_avatar, "_receive_private_state", build(parts));
}

// Writes the asked parts into one flat object. The keys are the contract with apply(), which finds
// the inventory by "items", the statistics by "stats" and the rest by "spells".
Variant AvatarPrivateSync::build(int parts) const {
    Variant out = Variant::object();
    if (parts & SYNC_INVENTORY) {
        Variant mirror = _avatar.inventory().build_mirror_state();
        // The inventory's keys go straight into the top level, so they must not share a name with
        // the keys written below.
        for (auto& [key, value] : mirror.items()) out[key] = std::move(value);
    }
    const AvatarProgression& progression = _avatar.progression();
    CharacterStats* s = _avatar.stats();
    if ((parts & SYNC_STATS) && s) {
        out["stats"] = s->get_stat_block();
        out["buffs"] = s->build_effect_entries();
        // The host reads the experience from the account when there is one; otherwise the avatar's
        // own value goes. paragon_total_points makes a like choice for the level, which keeps the
        // two in step.
        int64_t xp = progression.paragon_xp;
        if (NetworkManager* network = NetworkManager::of(&_avatar);
            network && network->is_host() && !progression.paragon_account.empty())
            xp = engine::variant_int(network->paragon().paragon_state(progression.paragon_account), "xp", 0);
        out["paragon"] =
            Variant{{"level", progression.paragon_total_points()}, {"xp", xp}, {"points", progression.paragon_points}};
    }
    if (parts & SYNC_OTHER) {
        const auto& slots = _avatar.spell_slots;
        Variant spells = Variant::array();
        // The list has SPELL_SLOT_TOTAL entries whatever the size of spell_slots. An empty slot is
        // an empty string, so an entry's index remains its slot number.
        for (int i = 0; i < PlayerCharacter::SPELL_SLOT_TOTAL; ++i) {
            const SpellRef spell = i < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(i)] : SpellRef();
            spells.push_back(spell ? spell->resource_path : std::string());
        }
        out["spells"] = std::move(spells);
        out["tutorial_done"] = _avatar.tutorial_done;
        out["tutorial"] = _avatar.tutorial_state;
        out["respawn_zone"] = _avatar.respawn_zone;
        out["respawn_position"] = engine::vec2_to_variant(_avatar.respawn_position);
        Variant list = Variant::array();
        for (const std::string& title : progression.titles) list.push_back(title);
        out["titles"] = std::move(list);
        out["active_title"] = progression.active_title;
        // Four entries go out even when fewer passives are set, for the same reason: the position
        // is the slot.
        Variant passive_slots = Variant::array();
        for (size_t i = 0; i < 4; ++i)
            passive_slots.push_back(i < progression.passives.size() ? progression.passives[i] : std::string());
        out["passives"] = std::move(passive_slots);
    }
    return out;
}

void AvatarPrivateSync::receive(const Variant& state) {
    if (!state.is_object()) return;
    if (!_avatar.identity_applied()) {
        // With 32 states held, a 33rd is dropped and the earlier ones stay.
        if (_held_states.size() < MAX_PENDING_PRIVATE_STATES) _held_states.push_back(state);
        return;
    }
    apply(state);
}

void AvatarPrivateSync::apply_held() {
    // The list is taken out and emptied before the first state is applied, so no state can be
    // applied twice. Going in order of arrival lets a later state overwrite an earlier one.
    std::vector<Variant> held = std::move(_held_states);
    _held_states.clear();
    for (const Variant& state : held) apply(state);
}

// Applies the parts the state carries and leaves the others as they are, since a push may hold any
// mix of them.
void AvatarPrivateSync::apply(const Variant& state) {
    if (!state.is_object()) return;
    if (state.contains("items")) _avatar.inventory().apply_mirror_state(state);
    CharacterStats* s = _avatar.stats();
    if (auto block = state.find("stats"); block != state.end() && s) {
        s->apply_stat_block(*block);
        // Statistics without a buff list are applied with an empty one rather than with the buffs
        // of an earlier push.
        const auto buffs = state.find("buffs");
        s->apply_mirror_buffs(buffs != state.end() ? *buffs : Variant::array());
    }
    AvatarProgression& progression = _avatar.progression();
    if (auto block = state.find("paragon"); block != state.end()) progression.apply_paragon_mirror(*block);
    auto spells = state.find("spells");
    // "spells" marks the SYNC_OTHER part. build() writes the fields below together with it, so
    // without it there is nothing more to read.
    if (spells == state.end()) return;
    _avatar.apply_spell_paths(*spells);
    _avatar.spells_mirrored.emit();
    // A missing field falls back to the current value and so counts as unchanged; the signal goes
    // out when either of the two differs.
    const bool done = engine::variant_bool(state, "tutorial_done", _avatar.tutorial_done);
    const Variant tutorial = state.contains("tutorial") ? state.at("tutorial") : _avatar.tutorial_state;
    if (done != _avatar.tutorial_done || tutorial != _avatar.tutorial_state) {
        _avatar.tutorial_done = done;
        _avatar.tutorial_state = tutorial;
        tutorial_changed.emit();
    }
    // A path longer than ZONE_PATH_MAX is ignored and the old zone stays. The zone is set before
    // the position, so listeners of respawn_point_changed already read the new one.
    if (const std::string zone = engine::variant_string(state, "respawn_zone", _avatar.respawn_zone);
        zone.size() <= PlayerCharacter::ZONE_PATH_MAX)
        _avatar.respawn_zone = zone;
    if (auto at = state.find("respawn_position"); at != state.end()) {
        const engine::Vec2 point = engine::variant_to_vec2(*at, _avatar.respawn_position);
        // A point with an infinite or NaN coordinate is refused, and an equal point raises no
        // signal.
        if (point.is_finite() && point != _avatar.respawn_position) {
            _avatar.respawn_position = point;
            _avatar.life().respawn_point_changed.emit(point);
        }
    }
    if (auto list = state.find("titles"); list != state.end() && list->is_array()) {
        // The list is replaced, not merged, which is how a revoked title disappears here. Entries
        // that are not text or cut down to nothing are skipped, and MAX_TITLES bounds the list.
        progression.titles.clear();
        for (const Variant& title : *list)
            if (title.is_string() && progression.titles.size() < AvatarProgression::MAX_TITLES)
                if (std::string cut = AvatarProgression::cut_title(title.get<std::string>()); !cut.empty())
                    progression.titles.push_back(cut);
        progression.active_title = AvatarProgression::cut_title(engine::variant_string(state, "active_title"));
        _avatar.refresh_nameplate_text();
        progression.titles_changed.emit();
    }
    if (auto list = state.find("passives"); list != state.end() && list->is_array()) {
        std::vector<std::string> slots;
        // An entry that is not text becomes an empty slot instead of being skipped, so the ids
        // after it keep their slot. Entries past the fourth are ignored.
        for (const Variant& id : *list)
            if (slots.size() < 4) slots.push_back(id.is_string() ? id.get<std::string>() : std::string());
        if (slots != progression.passives) {
            // The owner applies no bonus: the statistics part carries their effect.
            progression.passives = std::move(slots);
            progression.passives_changed.emit();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Equipment and vitals the viewers see
// ---------------------------------------------------------------------------------------

void AvatarPrivateSync::queue_equip_broadcast(const std::string& slot_id) {
    // The viewers hear each slot once a frame, as it stands at the frame's end: ten equips
    // in one frame, or a move between two worn slots, are not ten records to everyone.
    const bool first = _equip_broadcasts.empty();
    // first was read before this insert; read after it, the set would not be empty and no flush
    // would be scheduled.
    _equip_broadcasts.insert(slot_id);
    if (first) _avatar.at_frame_end([](PlayerCharacter& avatar) { avatar.private_sync().flush_equip_broadcasts(); });
}

void AvatarPrivateSync::flush_equip_broadcasts() {
    // Taken out at once, so a slot queued while this loop runs starts a new flush. The items are
    // looked up now, and a slot with none sends null.
    const std::set<std::string> slots = std::exchange(_equip_broadcasts, {});
    const auto& worn = _avatar.inventory().equipped;
    for (const std::string& slot : slots) {
        const auto item = worn.find(slot);
        broadcast_equip_change(slot, item == worn.end() ? nullptr : &item->second);
    }
}

// A null item travels as an empty object, which receive_equip_change reads as an emptied slot.
void AvatarPrivateSync::broadcast_equip_change(const std::string& slot_id, const ItemData* item) {
    engine::MultiplayerSession* session = _avatar.server_session();
    if (!session) return;
    const std::vector<int> to = _avatar.viewer_peers();
    if (!to.empty())
        session->call_remote_many(to, &_avatar, "_network_equip_change", slot_id,
                                  item ? ItemRecord::write(*item) : Variant::object());
}

void AvatarPrivateSync::receive_equip_change(const std::string& slot_id, const Variant& item) {
    // The owner hears its equipment in its private state, with the bonuses it brings.
    if (_avatar.controlled_here() || !ItemData::slot_kind(slot_id)) return;
    // An empty object and a record that cannot be read both give no item, and the slot is then
    // cleared.
    std::optional<ItemData> worn = item.is_object() && !item.empty() ? ItemRecord::read(item) : std::nullopt;
    PlayerInventory& bag = _avatar.inventory();
    if (worn) {
        // The path is read before the item is moved into the bag; after the move it could no
        // longer be relied on.
        _avatar.equipped_paths[slot_id] = worn->record_path();
        bag.equipped.insert_or_assign(slot_id, std::move(*worn));
    } else {
        _avatar.equipped_paths.erase(slot_id);
        bag.equipped.erase(slot_id);
    }
    // Runs once both maps hold the new state of the slot.
    _avatar._update_equip_visual(slot_id);
}

// Sends the current values at each tick, changed or not, so a peer that has just become a viewer
// has them by the next one. An avatar with a relay id goes through the batcher, the others by a
// direct call with the same five values.
void AvatarPrivateSync::send_vitals() {
    engine::MultiplayerSession* session = _avatar.server_session();
    const CharacterStats* s = _avatar.stats();
    if (!session || !s || !_avatar.is_inside_tree()) return;
    const std::vector<int> to = _avatar.viewer_peers();
    if (to.empty()) return;
    if (NetworkManager* network = NetworkManager::of(&_avatar); network && _avatar.relay_id != 0)
        network->avatar_batcher().queue_vitals(_avatar.relay_id, to, s->vitality, s->effective_max_vitality(), s->mana,
                                               s->effective_max_mana(), s->level);
    else
        session->call_remote_many(to, &_avatar, "_server_vitals", s->vitality, s->effective_max_vitality(), s->mana,
                                  s->effective_max_mana(), s->level);
}

}  // namespace velmora::game
