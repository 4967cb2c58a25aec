// PlayerCharacter, what the server tells of it: the one-time set-up of its private state,
// the owner's private pushes (at most one a frame, the inventory part at most every
// 0.25 s), the equipment changes the replicas see, and the vitals every viewer hears.
#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/data/item_record.hpp"
#include "game/data/paragon_system.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

// ---------------------------------------------------------------------------------------
// Who hears the server
// ---------------------------------------------------------------------------------------

engine::MultiplayerSession* PlayerCharacter::server_session() const {
    // Gives the session only on a host whose session has a transport, and null in all other cases,
    // such as a client, offline play or a node with no manager. The senders below read null as
    // nothing to send, so none of them has to ask for the role itself.
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    return network && network->is_host() && session && session->has_transport() ? session : nullptr;
}

// Lists the peers that have this avatar in their zone, without the server's own peer, which
// already holds the state. The list is asked for anew at each send and kept nowhere, so it follows
// viewers that come and go.
std::vector<int> PlayerCharacter::viewer_peers() const {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return {};
    std::vector<int> out;
    for (int peer : network->visibility().zone_viewers(this))
        if (peer != engine::Transport::SERVER_PEER) out.push_back(peer);
    return out;
}

// Finds the child timer of that name or makes it. When it already exists, one_shot and on_timeout
// are ignored and the first callback stays, so a name must stand for one purpose. The timer comes
// back unstarted when new; the caller starts it.
engine::Timer* PlayerCharacter::own_timer(const char* name, bool one_shot, std::function<void()> on_timeout) {
    if (auto* timer = dynamic_cast<engine::Timer*>(find_child(name))) return timer;
    auto made = std::make_unique<engine::Timer>(name);
    made->set_one_shot(one_shot);
    // Connected once, when made: the timer and what it runs go with the avatar.
    made->timeout.connect(this, std::move(on_timeout));
    return add_child(std::move(made));
}

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

void PlayerCharacter::server_init_private(const Variant& full_save) {
    // Fills the server's copy from the save, then connects the signals that keep the owner and the
    // viewers informed. The order matters: the bag, the paragon part and the ready flag come
    // first, the pushes and the zone checks last.
    NetworkManager* network = NetworkManager::of(this);
    if (_private_init_done || !network || !network->is_state_authority()) return;
    // Set only after the checks, so a call made before the network or the authority is there
    // leaves the set-up open for a later one. A second pass would connect every signal below
    // twice.
    _private_init_done = true;
    CharacterState state = CharacterRecord::read(full_save, engine::ResourceCache::shared());
    PlayerInventory& bag = inventory();
    bag.items = std::move(state.bag);
    bag.sivres = state.sivres;
    // What the identity could not carry (records this run cannot read) comes with the save.
    Variant worn = bag.unreadable_equipped();
    // The save's records are laid over those the bag already keeps: for a slot present in both,
    // the save's record wins, and a slot only the bag knows stays.
    if (state.unreadable_equipped.is_object())
        for (const auto& [slot, record] : state.unreadable_equipped.items()) worn[slot] = record;
    bag.keep_unreadable(state.unreadable_bag, worn);
    // Uids of a record mean nothing to this run: every carried item is named afresh.
    bag.stamp_fresh_uids();
    _server_init_paragon(full_save);
    // Until this is true queue_private_sync drops what it is asked, so nothing half filled leaves
    // during the steps above. It has to be set before the push queued further down.
    server_state_ready = true;

    // A change of equipment goes two ways: the viewers get the slot alone, the owner gets all
    // parts, since worn items also move the statistics.
    bag.equipment_changed.connect(this, [this](const std::string& slot, bool) {
        queue_equip_broadcast(slot);
        queue_private_sync(SYNC_ALL);
    });
    if (CharacterStats* s = stats()) {
        s->stats_changed.connect(this, [this] { queue_private_sync(SYNC_STATS); });
        s->xp_changed.connect(this, [this](int64_t, int64_t) { queue_private_sync(SYNC_STATS); });
        // A new level also asks for the SYNC_OTHER part, which carries the spell slots. Heroes are
        // kept out of the ladder: only a character without a hero owner is reported on reaching
        // the maximum level.
        s->leveled_up.connect(this, [this](int64_t level) {
            queue_private_sync(SYNC_STATS | SYNC_OTHER);
            if (level >= CharacterRecord::MAX_LEVEL && !hero_owner_of(this))
                if (NetworkManager* manager = NetworkManager::of(this)) manager->ladder().server_podium_reached(this);
            refresh_ultimate_slot();
        });
    }
    refresh_ultimate_slot();
    // A repeating timer, unlike the one-shot timer of the inventory. It runs for as long as the
    // avatar lives, and send_vitals itself decides at each tick whether there is anyone to tell.
    own_timer(VITALS_TIMER, false, [this] { send_vitals(); })->start(VITALS_SYNC_INTERVAL);
    // The first full state for the owner. It is only marked here and leaves at the end of the
    // frame, so changes made by the rest of this method are still in it.
    queue_private_sync(SYNC_ALL);
    server_reset_move_ref(position());
    // Heroes follow their leader; offline the game itself loaded the saved zone.
    if (hero_owner_of(this) || !network->is_host()) return;

    // A character whose experience goes to its account is saved first, and the account is
    // credited only once that file holds the mark: a crash or a failed write in between must
    // never seed the account twice (a failed save leaves the seeding for the next login).
    if (_paragon_seed_xp > 0) {
        // The amount is taken and zeroed in one step, so it can be credited once at most. When the
        // save fails, the mark is taken back below and the amount is worked out again from the
        // character's experience at a later set-up.
        const int64_t amount = std::exchange(_paragon_seed_xp, 0);
        if (network->characters().save_replica(authority_peer()) == HostedCharacters::ReplicaSave::saved)
            network->paragon().server_add_paragon_xp(paragon_account, amount);
        else
            paragon_seeded = false;
    }
    // Refused at a dungeon's door before it stood here: out it goes now.
    DungeonManager* dungeons = DungeonManager::of(this);
    // A refused avatar is already on its way out, so the comparison of zones below must not send
    // it somewhere else.
    if (dungeons && dungeons->apply_pending_reject(authority_peer())) return;
    std::string saved = engine::variant_string(full_save, "current_scene");
    if (saved.empty()) saved = std::string(SaveManager::WORLD_SCENE);
    // Both names are compared without their instance key, otherwise two instances of the same zone
    // would count as different places and cause a needless move.
    saved = DungeonManager::strip_instance_key(saved);
    const std::string here = DungeonManager::strip_instance_key(current_zone);
    // A dungeon is left at reconnect for its return zone, where the spawn put the avatar; its
    // client, which loaded the dungeon of its save, is sent there too.
    if (saved != here && DungeonManager::is_dungeon_zone(saved) && DungeonManager::return_scene_of(saved) == here) {
        // Example: the save names dungeon D, whose return zone is R, and the avatar stands in R.
        // The client is sent to R. This case must be tested before the general one below, which
        // would send it back into D.
        server_send_to_zone(here);
        return;
    }
    // In the remaining cases the save decides: a character saved in A that stands in B is sent to
    // A. When both agree, nothing is sent.
    if (saved != here) {
        engine::log_info(engine::format_text("Serveur dédié : %s annonce %s au lieu de %s, renvoyé",
                                             character_name.c_str(), here.c_str(), saved.c_str()));
        server_send_to_zone(saved);
    }
}

// Ties the character to the paragon progress of its account. It only notes the experience to be
// given; server_init_private credits it after the save, and drops out earlier for heroes and
// offline play.
void PlayerCharacter::_server_init_paragon(const Variant& full_save) {
    NetworkManager* network = NetworkManager::of(this);
    paragon_account = engine::variant_string(full_save, "owner");
    _paragon_seed_xp = 0;
    CharacterStats* s = stats();
    const bool hero = hero_owner_of(this).has_value();
    // A hero's experience never feeds the account: neither at its spawn nor later.
    if (!paragon_seeded && !hero) {
        // The mark is set even when there is nothing to give. A character below the maximum level
        // is marked at its first set-up, and what it earns after reaching that level arrives
        // through the connection at the end of this method.
        paragon_seeded = true;
        // The account gets it once the character's file says it was given (server_init_private).
        if (s && s->level >= CharacterRecord::MAX_LEVEL && s->xp > 0 && network && !paragon_account.empty()) {
            _paragon_seed_xp = s->xp;
        }
    }
    // Points beyond what the total allows are all dropped, not trimmed: 12 spent against a total
    // of 10 leaves an empty object, while 10 against 10 stays. This comes before the refresh, so
    // that no bonus is computed from a refused spread.
    if (ParagonSystem::spent(ParagonSystem::cleaned(paragon_points)) > paragon_total_points())
        paragon_points = Variant::object();
    refresh_paragon_bonuses();
    // Heroes get no connection at all. The network manager is looked up at each gain and not
    // captured, so a gain that comes when there is none is simply not credited.
    if (s && !hero)
        s->max_level_xp.connect(this, [this](int64_t amount) {
            NetworkManager* manager = NetworkManager::of(this);
            if (manager && !paragon_account.empty() && amount > 0)
                manager->paragon().server_add_paragon_xp(paragon_account, amount);
        });
}

// ---------------------------------------------------------------------------------------
// Pushes
// ---------------------------------------------------------------------------------------

void PlayerCharacter::queue_private_sync(int parts) {
    // Refused requests are not remembered. Heroes get no private push of their own, and a request
    // needs the tree, as the flush runs at the end of the frame.
    if (!server_state_ready || !server_session() || !tree() || hero_owner_of(this)) return;
    parts &= SYNC_ALL;
    if (parts == 0) return;
    // Requests of one frame add up in the mask and only the first books a flush. SYNC_STATS
    // followed by SYNC_OTHER gives one message with both parts.
    const bool first = _private_sync_parts == 0;
    _private_sync_parts |= parts;
    if (first) at_frame_end(&PlayerCharacter::flush_private_sync);
}

void PlayerCharacter::flush_private_sync() {
    // The mask is emptied before any of the checks. Were it left set on an early return, the next
    // request would not count as the first and no flush would ever be booked again.
    int parts = std::exchange(_private_sync_parts, 0);
    engine::MultiplayerSession* session = server_session();
    if (!is_inside_tree() || parts == 0 || !session) return;
    if (parts & SYNC_INVENTORY) {
        // The whole bag is the largest part: it goes at most once per interval, the last
        // state of the bag when the interval ends.
        const int64_t wait = PlayerInventory::PUSH_INTERVAL_MSEC - (now_msec() - _last_inventory_push_msec);
        if (wait > 0) {
            // Only the inventory is held back; the other parts asked for in this frame still go
            // now. Example: with an interval of 250 ms and a last push 100 ms ago, wait is 150 and
            // the timer runs for 0.15 s.
            parts &= ~SYNC_INVENTORY;
            engine::Timer* timer =
                own_timer(INVENTORY_SYNC_TIMER, true, [this] { queue_private_sync(SYNC_INVENTORY); });
            // A timer already running is left alone. Restarting it at each change would let a
            // steady stream of changes put the push off without end.
            if (timer->is_stopped()) timer->start(static_cast<double>(wait) / 1000.0);
        } else {
            _last_inventory_push_msec = now_msec();
        }
    }
    const int owner = authority_peer();
    // The parts can be empty here when the inventory was the only one and has to wait. An avatar
    // whose authority is the server peer needs no message, since the server holds the state
    // already.
    if (parts == 0 || owner <= engine::Transport::SERVER_PEER || !session->is_peer_connected(owner)) return;
    session->call_remote_to(owner, this, "_receive_private_state", build_private_state(parts));
}

// Writes only the parts asked for, and the reader tells them apart by their keys: "items",
// "stats", "paragon" and "spells". A key renamed here must be renamed in apply_private_state too.
Variant PlayerCharacter::build_private_state(int parts) {
    Variant out = Variant::object();
    if (parts & SYNC_INVENTORY) {
        Variant mirror = inventory().build_mirror_state();
        // The bag's entries go to the top level of the state, beside those of the other parts, so
        // their names must not clash with the ones written below.
        for (auto& [key, value] : mirror.items()) out[key] = std::move(value);
    }
    CharacterStats* s = stats();
    if ((parts & SYNC_STATS) && s) {
        out["stats"] = s->get_stat_block();
        out["buffs"] = s->build_effect_entries();
        // The avatar's own value is only the fallback. On a host with a known account the amount
        // is read from the paragon system, where the account's experience is credited.
        int64_t xp = paragon_xp;
        if (NetworkManager* network = NetworkManager::of(this);
            network && network->is_host() && !paragon_account.empty())
            xp = engine::variant_int(network->paragon().paragon_state(paragon_account), "xp", 0);
        out["paragon"] = Variant{{"level", paragon_total_points()}, {"xp", xp}, {"points", paragon_points}};
    }
    if (parts & SYNC_OTHER) {
        // Always SPELL_SLOT_TOTAL entries, with an empty string for an empty or absent slot,
        // because the reader takes the position in the list as the slot number.
        Variant spells = Variant::array();
        for (int i = 0; i < SPELL_SLOT_TOTAL; ++i) {
            const SpellRef spell =
                i < static_cast<int>(spell_slots.size()) ? spell_slots[static_cast<size_t>(i)] : SpellRef();
            spells.push_back(spell ? spell->resource_path : std::string());
        }
        out["spells"] = std::move(spells);
        out["tutorial_done"] = tutorial_done;
        out["tutorial"] = tutorial_state;
        out["respawn_zone"] = respawn_zone;
        out["respawn_position"] = engine::vec2_to_variant(respawn_position);
        Variant list = Variant::array();
        for (const std::string& title : titles) list.push_back(title);
        out["titles"] = std::move(list);
        out["active_title"] = active_title;
        // Always four entries for the same reason: two known passives are sent as two ids followed
        // by two empty strings.
        Variant slots = Variant::array();
        for (size_t i = 0; i < 4; ++i) slots.push_back(i < passives.size() ? passives[i] : std::string());
        out["passives"] = std::move(slots);
    }
    return out;
}

// The owner's end of flush_private_sync. It takes the state only from the server and only on the
// peer that has authority over this avatar; others ignore it.
void PlayerCharacter::_receive_private_state(const Variant& state) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    if (!from_server() || !session || !session->is_authority(this) || !state.is_object()) return;
    // A state that arrives before the identity would be applied to an avatar not yet set up, so it
    // is held back, up to a fixed number of states to bound the memory.
    if (!_identity_applied) {
        if (_pending_private_states.size() < MAX_PENDING_PRIVATE_STATES) _pending_private_states.push_back(state);
        return;
    }
    apply_private_state(state);
}

// Applies whichever parts are present and leaves the rest as they are. Signals for paragon,
// tutorial, respawn point and passives fire only on a real change; those for spells and titles
// fire whenever their part is applied.
void PlayerCharacter::apply_private_state(const Variant& state) {
    if (!state.is_object()) return;
    if (state.contains("items")) inventory().apply_mirror_state(state);
    CharacterStats* s = stats();
    if (auto block = state.find("stats"); block != state.end() && s) {
        s->apply_stat_block(*block);
        // Buffs belong to the statistics part: when the list is absent, an empty one is applied.
        const auto buffs = state.find("buffs");
        s->apply_mirror_buffs(buffs != state.end() ? *buffs : Variant::array());
    }
    if (auto block = state.find("paragon"); block != state.end() && block->is_object()) {
        const Variant points = block->contains("points") ? block->at("points") : Variant::object();
        Variant clean = Variant::object();
        // The points are cleaned before the comparison, so that what is compared and stored has
        // the same form as what an earlier state left behind.
        for (const auto& [stat, count] : ParagonSystem::cleaned(points)) clean[stat] = count;
        const int64_t level = std::max<int64_t>(0, engine::variant_int(*block, "level", 0));
        const int64_t xp = std::max<int64_t>(0, engine::variant_int(*block, "xp", 0));
        if (clean != paragon_points || level != paragon_level || xp != paragon_xp) {
            paragon_points = std::move(clean);
            paragon_level = level;
            paragon_xp = xp;
            paragon_changed.emit();
        }
    }
    auto spells = state.find("spells");
    // "spells" marks the SYNC_OTHER part. Everything below belongs to it, so a push of the bag or
    // the statistics alone ends here.
    if (spells == state.end()) return;
    apply_spell_paths(*spells);
    spells_mirrored.emit();
    // The present value is the default, so an absent key reads as no change.
    const bool done = engine::variant_bool(state, "tutorial_done", tutorial_done);
    const Variant tutorial = state.contains("tutorial") ? state.at("tutorial") : tutorial_state;
    if (done != tutorial_done || tutorial != tutorial_state) {
        tutorial_done = done;
        tutorial_state = tutorial;
        tutorial_changed.emit();
    }
    // A path longer than ZONE_PATH_MAX is ignored and the former zone stays.
    if (const std::string zone = engine::variant_string(state, "respawn_zone", respawn_zone);
        zone.size() <= ZONE_PATH_MAX)
        respawn_zone = zone;
    if (auto at = state.find("respawn_position"); at != state.end()) {
        const engine::Vec2 point = engine::variant_to_vec2(*at, respawn_position);
        if (point.is_finite() && point != respawn_position) {
            respawn_position = point;
            respawn_point_changed.emit(point);
        }
    }
    if (auto list = state.find("titles"); list != state.end() && list->is_array()) {
        // The list is replaced, not merged. Entries that are no strings or are empty after the cut
        // are skipped, and at most MAX_TITLES are kept.
        titles.clear();
        for (const Variant& title : *list)
            if (title.is_string() && titles.size() < MAX_TITLES)
                if (std::string cut = cut_title(title.get<std::string>()); !cut.empty()) titles.push_back(cut);
        active_title = cut_title(engine::variant_string(state, "active_title"));
        refresh_nameplate_text();
        titles_changed.emit();
    }
    if (auto list = state.find("passives"); list != state.end() && list->is_array()) {
        // Here an entry that is no string becomes an empty one instead of being skipped, since
        // dropping it would move the later passives to a lower slot.
        std::vector<std::string> slots;
        for (const Variant& id : *list)
            if (slots.size() < 4) slots.push_back(id.is_string() ? id.get<std::string>() : std::string());
        if (slots != passives) {
            // The owner applies no bonus: the statistics part carries their effect.
            passives = std::move(slots);
            passives_changed.emit();
        }
    }
}

// Brings the slots in line with a list of paths, position by position. Slots beyond the end of the
// list keep their spell.
void PlayerCharacter::apply_spell_paths(const Variant& paths) {
    if (!paths.is_array()) return;
    if (spell_slots.size() < static_cast<size_t>(SPELL_SLOT_TOTAL)) spell_slots.resize(SPELL_SLOT_TOTAL);
    auto& cache = engine::ResourceCache::shared();
    for (size_t i = 0; i < std::min<size_t>(paths.size(), spell_slots.size()); ++i) {
        const std::string path = paths[i].is_string() ? paths[i].get<std::string>() : std::string();
        const SpellRef& held = spell_slots[i];
        // An unchanged slot keeps the resource it holds and costs no load. When the path differs
        // and is empty or not that of a spell, the slot is emptied.
        if ((held ? held->resource_path : std::string()) == path) continue;
        spell_slots[i] =
            !path.empty() && CharacterRecord::is_spell_path(path, cache) ? SpellData::load(path, cache) : nullptr;
    }
}

// Makes the worn items match equipped_paths, where a slot without an entry means nothing worn.
// Only slots whose path differs are touched and redrawn.
void PlayerCharacter::apply_worn_paths() {
    PlayerInventory& bag = inventory();
    for (const auto& slot : ItemData::SLOT_IDS) {
        const std::string id(slot.id);
        const auto wanted_at = equipped_paths.find(id);
        const std::string wanted = wanted_at == equipped_paths.end() ? std::string() : wanted_at->second;
        const auto held = bag.equipped.find(id);
        if ((held == bag.equipped.end() ? std::string() : held->second.record_path()) == wanted) continue;
        std::optional<ItemData> item;
        // The item is read from its template path alone, so it carries nothing else of the
        // original record. If it cannot be read, the slot is cleared below.
        if (!wanted.empty())
            item = ItemRecord::read(Variant{{"template_path", wanted}, {"stats_v", ItemRecord::STATS_VERSION}});
        if (item)
            bag.equipped.insert_or_assign(id, std::move(*item));
        else
            bag.equipped.erase(id);
        _update_equip_visual(id);
    }
}

// ---------------------------------------------------------------------------------------
// Equipment and vitals the viewers see
// ---------------------------------------------------------------------------------------

void PlayerCharacter::queue_equip_broadcast(const std::string& slot_id) {
    // The viewers hear each slot once a frame, as it stands at the frame's end: ten equips
    // in one frame, or a move between two worn slots, are not ten records to everyone.
    const bool first = _equip_broadcasts.empty();
    // A set, so a slot changed ten times in a frame is held once. Only the name is kept; the item
    // is looked up when the flush runs.
    _equip_broadcasts.insert(slot_id);
    if (first) at_frame_end(&PlayerCharacter::flush_equip_broadcasts);
}

void PlayerCharacter::flush_equip_broadcasts() {
    // The set is emptied before sending, so a change queued from here on starts a new batch with
    // its own flush.
    const std::set<std::string> slots = std::exchange(_equip_broadcasts, {});
    const auto& worn = inventory().equipped;
    for (const std::string& slot : slots) {
        const auto item = worn.find(slot);
        // A slot with nothing in it is announced too, as a null item. A move from one slot to
        // another therefore gives two messages, one that clears and one that fills.
        broadcast_equip_change(slot, item == worn.end() ? nullptr : &item->second);
    }
}

void PlayerCharacter::broadcast_equip_change(const std::string& slot_id, const ItemData* item) {
    engine::MultiplayerSession* session = server_session();
    if (!session) return;
    const std::vector<int> to = viewer_peers();
    if (!to.empty())
        session->call_remote_many(to, this, "_network_equip_change", slot_id,
                                  item ? ItemRecord::write(*item) : Variant::object());
}

// The viewers' end of broadcast_equip_change. An unknown slot name is refused before it can enter
// the maps. An empty object means the slot is bare, and a record that cannot be read has the same
// effect.
void PlayerCharacter::_network_equip_change(const std::string& slot_id, const Variant& item) {
    // The owner hears its equipment in its private state, with the bonuses it brings.
    if (!from_server() || is_controlled_here() || !ItemData::slot_kind(slot_id)) return;
    std::optional<ItemData> worn = item.is_object() && !item.empty() ? ItemRecord::read(item) : std::nullopt;
    if (worn) {
        // The path has to be read before the item is moved into the bag on the next line. Both
        // maps are kept in step, so that apply_worn_paths finds nothing to change.
        equipped_paths[slot_id] = worn->record_path();
        inventory().equipped.insert_or_assign(slot_id, std::move(*worn));
    } else {
        equipped_paths.erase(slot_id);
        inventory().equipped.erase(slot_id);
    }
    _update_equip_visual(slot_id);
}

// Sends the current values whether or not they changed, so a viewer who has just arrived is up to
// date after one interval at most, barring a lost message.
void PlayerCharacter::send_vitals() {
    engine::MultiplayerSession* session = server_session();
    const CharacterStats* s = stats();
    if (!session || !s || !is_inside_tree()) return;
    const std::vector<int> to = viewer_peers();
    if (!to.empty())
        session->call_remote_many(to, this, "_server_vitals", s->vitality, s->effective_max_vitality(), s->mana,
                                  s->effective_max_mana(), s->level);
}

void PlayerCharacter::_server_vitals(double vitality, double max_vitality, double mana, double max_mana,
                                     int64_t level) {
    if (!is_inside_tree() || !from_server()) return;
    if (CharacterStats* s = stats()) s->apply_remote_vitals(vitality, max_vitality, mana, max_mana, level);
}

const engine::RemoteMethodTable& PlayerCharacter::fields_remote_methods() {
    using engine::Delivery;
    using engine::RemoteAccess;
    // Built once and shared by all avatars. Vitals may go unreliably, since each message holds
    // full values and the next one makes up for a loss; a lost equipment change would not be
    // repeated.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PlayerCharacter>()
            .add("_receive_private_state", &PlayerCharacter::_receive_private_state, RemoteAccess::server_only)
            .add("_network_equip_change", &PlayerCharacter::_network_equip_change, RemoteAccess::server_only)
            .add("_server_vitals", &PlayerCharacter::_server_vitals, RemoteAccess::server_only,
                 Delivery::unreliable_ordered);
    return table;
}

}  // namespace velmora::game
