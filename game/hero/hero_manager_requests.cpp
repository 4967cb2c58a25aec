// HeroManager, the owner's commands: the client's requests, the remote table, and the
// server's handlers, each of which checks that the sender owns the hero before anything
// resolves; then the client's side of the mirrors and the roster.
#include "game/hero/hero_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/paragon_system.hpp"
#include "game/hero/hero_ai.hpp"
#include "game/net/call_sender.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Node;
using engine::Transport;
using engine::Variant;
using engine::Vec2;

namespace {
bool in_list(const auto& list, std::string_view v) { return std::find(list.begin(), list.end(), v) != list.end(); }
}  // namespace

// --- client requests -----------------------------------------------------------------------

namespace {
// Sends a request to the server when this process is a connected client; false when the
// handler is to run here (offline, or on the server itself, with sender 1).
template <class... A>
bool to_server(Node* from, const char* method, const A&... args) {
    // A false result obliges the caller to run the handler itself, so each request takes exactly
    // one path: sent to the server, or handled in this process. No session and no transport both
    // count as offline.
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
    if (!s || !s->has_transport() || s->is_server()) return false;
    s->call_remote_to(Transport::SERVER_PEER, from, method, args...);
    return true;
}
// The sender given to a handler run in this process. The handler still goes through the same team,
// pacing and range checks as it does for a remote sender.
constexpr int HERE = Transport::SERVER_PEER;
}  // namespace

// Args that are not an object, null included, become an empty object here, so both paths hand
// server_order the same shape. The slots go unchecked, since server_order filters them one by one.
void HeroManager::request_order(const std::vector<int>& slots, const std::string& order, const Variant& args) {
    Variant list = Variant::array();
    for (int s : slots) list.push_back(s);
    const Variant a = args.is_object() ? args : Variant::object();
    if (!to_server(this, "_req_order", list, order, a)) server_order(HERE, list, order, a);
}
// The slot is widened to int64_t to match the parameter of _req_stance on the receiving side. The
// other requests widen their slots and indices for the same reason.
void HeroManager::request_stance(int slot, const std::string& stance) {
    if (!to_server(this, "_req_stance", int64_t{slot}, stance)) server_stance(HERE, slot, stance);
}
void HeroManager::request_equip(int slot, int64_t uid, const std::string& slot_id) {
    if (!to_server(this, "_req_equip", int64_t{slot}, uid, slot_id)) server_equip(HERE, slot, uid, slot_id);
}
void HeroManager::request_unequip(int slot, const std::string& slot_id) {
    if (!to_server(this, "_req_unequip", int64_t{slot}, slot_id)) server_unequip(HERE, slot, slot_id);
}
void HeroManager::request_set_spell(int slot, int index, const std::string& path) {
    if (!to_server(this, "_req_set_spell", int64_t{slot}, int64_t{index}, path))
        server_set_spell(HERE, slot, index, path);
}
void HeroManager::request_set_spell_mode(int slot, int index, const std::string& mode) {
    if (!to_server(this, "_req_set_spell_mode", int64_t{slot}, int64_t{index}, mode))
        server_set_spell_mode(HERE, slot, index, mode);
}
void HeroManager::request_set_passive(int slot, int passive_slot, const std::string& passive_id) {
    if (!to_server(this, "_req_set_passive", int64_t{slot}, int64_t{passive_slot}, passive_id))
        server_set_passive(HERE, slot, passive_slot, passive_id);
}
// The wanted points travel as given; server_set_paragon does the filtering, so nothing checked on
// the client has to be relied on.
void HeroManager::request_set_paragon(int slot, const Variant& wanted) {
    if (!to_server(this, "_req_set_paragon", int64_t{slot}, wanted)) server_set_paragon(HERE, slot, wanted);
}
void HeroManager::request_reset_paragon(int slot) {
    if (!to_server(this, "_req_reset_paragon", int64_t{slot})) server_reset_paragon(HERE, slot);
}
void HeroManager::request_dismiss(int slot) {
    if (!to_server(this, "_req_dismiss", int64_t{slot})) server_dismiss(HERE, slot);
}

// --- remote table --------------------------------------------------------------------------

const engine::RemoteMethodTable& HeroManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built on the first call and shared by all instances. The names must equal the strings passed
    // to to_server, or a request finds no method. The _req_ entries set no access and rely on
    // remote_sender, while the two _receive_ entries are limited to the server and also check the
    // sender themselves.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<HeroManager>()
            .add("_req_order", &HeroManager::_req_order)
            .add("_req_stance", &HeroManager::_req_stance)
            .add("_req_equip", &HeroManager::_req_equip)
            .add("_req_unequip", &HeroManager::_req_unequip)
            .add("_req_set_spell", &HeroManager::_req_set_spell)
            .add("_req_set_spell_mode", &HeroManager::_req_set_spell_mode)
            .add("_req_set_passive", &HeroManager::_req_set_passive)
            .add("_req_set_paragon", &HeroManager::_req_set_paragon)
            .add("_req_reset_paragon", &HeroManager::_req_reset_paragon)
            .add("_req_dismiss", &HeroManager::_req_dismiss)
            .add("_receive_mirror", &HeroManager::_receive_mirror, RemoteAccess::server_only)
            .add("_receive_roster", &HeroManager::_receive_roster, RemoteAccess::server_only);
    return table;
}

// Returns 0 for "drop this call": the _req_ methods test the result as a condition, so a request
// arriving in a process that is not the host reaches no handler. The peer comes from the call's
// context and not from an argument, so a client cannot name another sender.
int HeroManager::remote_sender() const {
    const NetworkManager* nm = network();
    return nm && nm->is_host() ? CallSender::client(this) : 0;
}

void HeroManager::_req_order(const Variant& slots, const std::string& order, const Variant& args) {
    if (int p = remote_sender()) server_order(p, slots, order, args);
}
void HeroManager::_req_stance(int64_t slot, const std::string& stance) {
    if (int p = remote_sender()) server_stance(p, slot, stance);
}
void HeroManager::_req_equip(int64_t slot, int64_t uid, const std::string& slot_id) {
    if (int p = remote_sender()) server_equip(p, slot, uid, slot_id);
}
void HeroManager::_req_unequip(int64_t slot, const std::string& slot_id) {
    if (int p = remote_sender()) server_unequip(p, slot, slot_id);
}
void HeroManager::_req_set_spell(int64_t slot, int64_t index, const std::string& path) {
    if (int p = remote_sender()) server_set_spell(p, slot, index, path);
}
void HeroManager::_req_set_spell_mode(int64_t slot, int64_t index, const std::string& mode) {
    if (int p = remote_sender()) server_set_spell_mode(p, slot, index, mode);
}
void HeroManager::_req_set_passive(int64_t slot, int64_t passive_slot, const std::string& passive_id) {
    if (int p = remote_sender()) server_set_passive(p, slot, passive_slot, passive_id);
}
void HeroManager::_req_set_paragon(int64_t slot, const Variant& wanted) {
    if (int p = remote_sender()) server_set_paragon(p, slot, wanted);
}
void HeroManager::_req_reset_paragon(int64_t slot) {
    if (int p = remote_sender()) server_reset_paragon(p, slot);
}
void HeroManager::_req_dismiss(int64_t slot) {
    if (int p = remote_sender()) server_dismiss(p, slot);
}

// --- server handlers -----------------------------------------------------------------------

bool HeroManager::paced(int sender) {
    // Counts calls in a window of one second for each sender, shared by all kinds of request. A
    // window opened at 5000 ms still counts a call at 5999, and a call at 6000 starts a new one.
    // True means over the limit: the call numbered REQUESTS_PER_SECOND passes and the next does
    // not. Refused calls are counted too, so asking twice for one request spends two.
    const int64_t now = now_msec();
    auto& [start, count] = _request_window[sender];
    if (now - start >= 1000) {
        start = now;
        count = 0;
    }
    return ++count > REQUESTS_PER_SECOND;
}

// The common gate of the handlers that address one hero. The pacing test stands last, so a request
// without a team or with a slot out of range spends nothing from the window. The range test also
// makes the later narrowing to int lossless. Call it once per request, because it counts the
// request and marks the sender active; null means stop.
PlayerCharacter* HeroManager::owned_hero(int sender, int64_t slot) {
    NetworkManager* nm = network();
    if (!nm || !team(sender) || slot < 0 || slot >= MAX_HEROES || paced(sender)) return nullptr;
    nm->mark_active(sender);
    return hero_node(sender, static_cast<int>(slot));
}

void HeroManager::server_order(int sender, const Variant& slots, const std::string& order, const Variant& args) {
    // An order can name several heroes, so this handler does not use owned_hero: it makes the same
    // checks itself and spends one request for the whole list.
    if (!in_list(ORDERS, order) || !slots.is_array() || slots.empty() || slots.size() > MAX_HEROES) return;
    NetworkManager* nm = network();
    if (!nm || !team(sender) || paced(sender)) return;
    PlayerCharacter* leader = leader_of(sender);
    // Holds only values that passed the checks below. The AI receives this object and never the
    // client's args, so an extra key sent along goes no further; orders other than hold and focus
    // get it empty.
    Variant given = Variant::object();
    std::optional<Vec2> hold;
    if (order == "hold") {
        // A hold needs the sender's avatar: its point is judged from where the leader stands.
        hold = EntitySpawning::point_field(args, "pos");
        if (!hold || !leader) return;
    } else if (order == "focus") {
        // The target is named by text, so its type, emptiness and length are tested before the
        // search. The node found must also be in the enemies group and in the leader's zone,
        // otherwise the whole order is dropped and no hero changes.
        const Variant* t = args.is_object() && args.contains("target") ? &args["target"] : nullptr;
        if (!leader || !t || !t->is_string() || t->get_ref<const std::string&>().empty() ||
            t->get_ref<const std::string&>().size() > TEXT_ARG_MAX || !nm->monsters_root)
            return;
        Node* monster = nm->monsters_root->find_child(t->get<std::string>());
        const ZoneEntity* ze = ZoneEntity::of(monster);
        if (!monster || !monster->is_in_group(UnitGrid::ENEMIES) || !ze || ze->current_zone != leader->current_zone)
            return;
        given["target"] = monster->name();
    }
    nm->mark_active(sender);
    std::vector<int> seen;
    // A bad entry is skipped and does not void the order. With [0, 0, "x"], hero 0 is ordered
    // once: the second 0 is already in seen and the text is not an integer.
    for (const Variant& s : slots) {
        if (!s.is_number_integer()) continue;
        const int64_t slot = s.get<int64_t>();
        if (slot < 0 || slot >= MAX_HEROES || std::find(seen.begin(), seen.end(), slot) != seen.end()) continue;
        seen.push_back(static_cast<int>(slot));
        PlayerCharacter* hero = hero_node(sender, static_cast<int>(slot));
        HeroAI* ai = hero ? ai_of(*hero) : nullptr;
        if (!ai) continue;
        Variant a = given;
        if (hold) {
            // Done for each hero, since the clamp depends on that hero's zone. The distance is
            // measured to the clamped point, the one the hero would really hold, and a hero that
            // fails is passed over while the others still obey. The leader cannot be null here,
            // because the hold branch returned without one.
            const Vec2 p = MapLimit::clamp_position(tree(), *hold, hero->current_zone);
            if (leader->position().distance_to(p) > HOLD_MAX_LEADER_DISTANCE) continue;
            a["pos"] = engine::vec2_to_variant(p);
        }
        ai->set_order(order, a);
        server_push_mirror(*hero);
    }
}

void HeroManager::server_stance(int sender, int64_t slot, const std::string& stance) {
    // An unknown stance is turned away before owned_hero, so it does not count against the
    // sender's pace.
    if (!is_stance(stance)) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    if (!hero) return;
    set_stance(*hero, stance);
    server_push_mirror(*hero);
}

void HeroManager::server_set_spell_mode(int sender, int64_t slot, int64_t index, const std::string& mode) {
    if (!in_list(SPELL_MODES, mode) || index < 0 || index >= SPELL_SLOTS) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    if (!hero) return;
    std::vector<std::string> modes = spell_modes_of(*hero);
    // The stored list may be shorter than SPELL_SLOTS; without the padding the write below could
    // land past its end. Setting index 0 on an empty list gives that mode followed by "auto" in
    // every other slot.
    modes.resize(SPELL_SLOTS, "auto");
    modes[static_cast<size_t>(index)] = mode;
    set_spell_modes(*hero, modes);
    server_push_mirror(*hero);
}

void HeroManager::server_set_spell(int sender, int64_t slot, int64_t index, const std::string& path) {
    // The bound is ORDINARY_SPELL_SLOTS, not the SPELL_SLOTS used for modes, so the two handlers
    // need not accept the same indices. An empty path is allowed and skips the spellbook test
    // below.
    if (index < 0 || index >= PlayerCharacter::ORDINARY_SPELL_SLOTS || path.size() > TEXT_ARG_MAX) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    if (!hero) return;
    // Only a spell of the hero's own book is ever looked up: nothing else is loaded.
    if (!path.empty()) {
        auto book = hero->class_spellbook();
        if (!book || !book->contains(path)) return;
    }
    // An empty string means the spell was accepted. On a refusal the sender is told why and
    // SYNC_ALL is queued in place of SYNC_OTHER.
    const std::string refusal = hero->server_equip_spell(static_cast<int>(index), path);
    if (!refusal.empty()) {
        refuse(sender, engine::format_text("%s : %s", hero->character_name.c_str(), refusal.c_str()));
        hero->private_sync().queue(AvatarPrivateSync::SYNC_ALL);
        return;
    }
    hero->private_sync().queue(AvatarPrivateSync::SYNC_OTHER);
}

void HeroManager::server_set_passive(int sender, int64_t slot, int64_t passive_slot, const std::string& passive_id) {
    // Accepts 0 to 16, both ends included, which bounds the value before it is narrowed to int.
    // Whether the slot and the passive suit this hero is left to the progression, which answers
    // with a refusal text.
    if (passive_slot < 0 || passive_slot > 16 || passive_id.size() > TEXT_ARG_MAX) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    if (!hero) return;
    const std::string refusal = hero->progression().server_set_passive(static_cast<int>(passive_slot), passive_id);
    if (!refusal.empty()) refuse(sender, refusal);
    // Queued after a refusal as well as a success, so the owner is sent the state the server
    // really holds.
    hero->private_sync().queue(AvatarPrivateSync::SYNC_ALL);
}

void HeroManager::server_set_paragon(int sender, int64_t slot, const Variant& wanted) {
    if (!wanted.is_object() || wanted.size() > PARAGON_KEYS_MAX) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    if (!hero) return;
    // Only whole, non-negative point counts of plain keys go any further.
    Variant cleaned = Variant::object();
    // Entries that fail are dropped without a message and the rest go on: {"a": 5, "b": -1, "c":
    // 2.5} becomes {"a": 5}. The number of entries was limited above, before this loop walks them.
    for (const auto& [key, value] : wanted.items())
        if (key.size() <= 64 && value.is_number_integer() && value.get<int64_t>() >= 0 &&
            value.get<int64_t>() <= 1'000'000)
            cleaned[key] = value;
    const std::string refusal = hero->progression().server_set_paragon_points(cleaned, true);
    if (!refusal.empty()) refuse(sender, engine::format_text("%s : %s", hero->character_name.c_str(), refusal.c_str()));
    hero->private_sync().queue(AvatarPrivateSync::SYNC_STATS);
}

void HeroManager::server_reset_paragon(int sender, int64_t slot) {
    PlayerCharacter* hero = owned_hero(sender, slot);
    PlayerCharacter* leader = leader_of(sender);
    if (!hero || !leader) return;
    // Priced from the points as they stand before the reset call, which may change them. Here the
    // figure serves only the closing message; the reset itself is given the leader and can refuse.
    const int64_t cost = ParagonSystem::reset_cost(ParagonSystem::cleaned(hero->progression().paragon_points));
    const std::string refusal = hero->progression().server_reset_paragon(leader);
    if (!refusal.empty()) {
        refuse(sender, engine::format_text("%s : %s", hero->character_name.c_str(), refusal.c_str()));
        hero->private_sync().queue(AvatarPrivateSync::SYNC_STATS);
        return;
    }
    tell(sender, engine::format_text("Points de parangon de %s réinitialisés (-%d sivres).",
                                     hero->character_name.c_str(), static_cast<int>(cost)));
}

// Looks for the item in the leader's bag, not the hero's, and returns the first free slot that
// accepts it, in SLOT_IDS order. If all fitting slots are worn, the first of them is returned and
// its piece will be replaced. With two fitting slots and only the second free, the second wins. An
// empty result means the item was not found or nothing fits.
std::string HeroManager::pick_equip_slot(const PlayerCharacter& hero, int64_t uid, const std::string&) const {
    const PlayerInventory* leader_bag = nullptr;
    if (auto owner = PlayerCharacter::hero_owner_of(&hero))
        if (PlayerCharacter* l = leader_of(static_cast<int>(*owner))) leader_bag = &l->inventory();
    const ItemData* item = leader_bag ? leader_bag->find_by_uid(uid) : nullptr;
    if (!item) return {};
    std::string first_found;
    for (const auto& row : ItemData::SLOT_IDS) {
        if (row.kind != item->equip_slot || row.cosmetic != item->is_cosmetic) continue;
        const std::string id(row.id);
        if (!hero.inventory().can_equip(id, *item)) continue;
        if (!hero.inventory().equipped.count(id)) return id;
        if (first_found.empty()) first_found = id;
    }
    return first_found;
}

void HeroManager::give_to_leader(PlayerCharacter& leader, PlayerCharacter& hero, int64_t uid) {
    // Moves the entry with its full quantity, so no part of a stack stays with the hero. A uid
    // that is not in the hero's bag leaves both inventories as they were.
    std::optional<size_t> at = hero.inventory().bag_index_of(uid);
    if (!at) return;
    const int64_t quantity = hero.inventory().items[*at].quantity;
    std::optional<ItemData> item = hero.inventory().take_by_uid(uid, quantity);
    if (!item) return;
    // A stackable item is first offered to add_item. If that returns false, it falls through to
    // the direct append below and is not lost.
    if (item->stackable && leader.inventory().add_item(*item)) return;
    // Anything else keeps its uid and needs no room: it came out of the leader's own bag or
    // off the hero the leader dresses.
    leader.inventory().items.push_back(std::move(*item));
    // The append above writes to items directly, so the change has to be announced here.
    leader.inventory().inventory_changed.emit();
}

void HeroManager::server_equip(int sender, int64_t slot, int64_t uid, const std::string& slot_id) {
    if (slot_id.size() > TEXT_ARG_MAX || uid <= 0) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    PlayerCharacter* leader = leader_of(sender);
    if (!hero || !leader) return;
    PlayerInventory& from = leader->inventory();
    PlayerInventory& to = hero->inventory();
    const ItemData* item = from.find_by_uid(uid);
    if (!item) return;
    // An empty slot_id asks the server to choose. A slot named by the client is taken as it is,
    // but must pass the same tests below as a chosen one.
    const std::string target = slot_id.empty() ? pick_equip_slot(*hero, uid, "") : slot_id;
    if (target.empty() || !ItemData::slot_kind(target) || !to.can_equip(target, *item)) {
        refuse(sender, engine::format_text(CANNOT_WEAR, hero->character_name.c_str()));
        from.inventory_changed.emit();
        return;
    }
    // Straight from the leader's bag onto the hero: no bag of the hero's in between, so no
    // room test there can fail half-way. The replaced piece goes to the leader, uid kept.
    std::optional<ItemData> replaced;
    // Copied out before restore_equipped puts the new piece in the same slot; afterwards the old
    // one could no longer be handed back.
    if (auto worn = to.equipped.find(target); worn != to.equipped.end()) replaced = worn->second;
    // The whole stack leaves the bag, so one entry goes out and at most one comes back: 20 entries
    // become 19, then 20 again. That is why no room test is needed. The item pointer came from
    // this bag and must not be used after this call.
    std::optional<ItemData> moved = from.take_by_uid(uid, item->quantity);
    if (!moved) return;
    to.restore_equipped(target, std::move(*moved));
    if (replaced) {
        from.items.push_back(std::move(*replaced));
    }
    // The signals wait until both inventories are final, so no listener sees the piece in two
    // places or in neither.
    to.equipment_changed.emit(target, true);
    from.inventory_changed.emit();
    to.inventory_changed.emit();
}

void HeroManager::server_unequip(int sender, int64_t slot, const std::string& slot_id) {
    if (slot_id.size() > TEXT_ARG_MAX) return;
    PlayerCharacter* hero = owned_hero(sender, slot);
    PlayerCharacter* leader = leader_of(sender);
    if (!hero || !leader) return;
    auto worn = hero->inventory().equipped.find(slot_id);
    if (worn == hero->inventory().equipped.end()) return;
    // The leader's room is tested before the hero is touched, so a full bag leaves the piece worn.
    if (!leader->inventory().has_room_for({&worn->second})) {
        leader->inventory().refuse_bag_full();
        return;
    }
    // Kept by value, because unequip_slot can remove the entry that worn points to.
    const int64_t uid = worn->second.uid;
    hero->inventory().unequip_slot(slot_id);
    // The outcome is read from where the piece ended up: in the hero's bag it is passed on to the
    // leader, and still in its slot it counts as refused.
    if (hero->inventory().find_by_uid(uid)) {
        give_to_leader(*leader, *hero, uid);
    } else if (hero->inventory().equipped.count(slot_id)) {
        // The hero's own bag had no room for the way station: nothing moved.
        leader->inventory().refuse_bag_full();
        return;
    }
    leader->inventory().inventory_changed.emit();
    hero->inventory().inventory_changed.emit();
}

void HeroManager::server_dismiss(int sender, int64_t slot) {
    PlayerCharacter* hero = owned_hero(sender, slot);
    Team* t = team_of(sender);
    NetworkManager* nm = network();
    if (!hero || !t || !nm) return;
    // Measured for the team and not for this hero alone, in seconds from milliseconds.
    const double since = static_cast<double>(now_msec() - team_last_combat_msec(sender)) / 1000.0;
    if (since < DISMISS_OUT_OF_COMBAT_SEC) {
        // The remaining time is rounded up, so 4.2 seconds left reads as 5 and a refusal never
        // announces 0.
        refuse(sender,
               engine::format_text(DISMISS_IN_COMBAT, static_cast<int>(std::ceil(DISMISS_OUT_OF_COMBAT_SEC - since))));
        return;
    }
    const size_t s = static_cast<size_t>(slot);
    // Copied because the team's entry is cleared below while the id is still needed for the
    // unlock. It is empty if the list is shorter than the slot, and then the record is neither
    // saved nor unlocked.
    const std::string id = s < t->ids.size() ? t->ids[s] : std::string();
    if (auto record = capture_hero(sender, *hero, id); record && !id.empty())
        nm->save_manager().save_character_data(id, *record, SaveManager::hosted_save_dir());
    // The record and the settings are taken while the hero is still in the team and its node
    // alive; the removal steps that follow must stay after them.
    write_settings(*t, *hero);
    nm->despawn_summons_of(hero);
    t->nodes.erase(static_cast<int>(slot));
    // Cleared and not erased, so the heroes in later slots keep their numbers.
    if (s < t->ids.size()) t->ids[s].clear();
    // The lock is released only after the save, so whoever takes the character next finds the
    // record already written.
    if (!id.empty()) nm->unlock_character(id, sender);
    tell(sender, engine::format_text(LEFT_TEAM, hero->character_name.c_str()));
    hero->delete_later();
    // The deferred call can run when this manager is gone, so it holds a NodeRef and tests it
    // first. The roster and the replica then reflect a team without this hero.
    engine::NodeRef<HeroManager> self(this);
    tree()->call_deferred([self, sender] {
        if (!self.valid()) return;
        self->send_roster(sender);
        if (NetworkManager* n = self->network()) n->characters().save_replica(sender);
    });
}

// --- client: mirrors and roster ------------------------------------------------------------

void HeroManager::_receive_mirror(int64_t slot, const Variant& m) {
    // With a transport, only a call from the server peer is accepted; without one there is no
    // remote sender to compare.
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (s && s->has_transport() && s->sender_id() != Transport::SERVER_PEER) return;
    if (slot < 0 || slot >= MAX_HEROES || !m.is_object()) return;
    apply_mirror(static_cast<int>(slot), m);
}

void HeroManager::apply_mirror(int slot, const Variant& m) {
    // Merges by key, so the server may send only part of the state: {"a": 1, "b": 2} updated with
    // {"a": 3} becomes {"a": 3, "b": 2}. A key left out is never removed here. A slot seen for the
    // first time starts as an empty object.
    Variant& held = _mirrors[slot];
    if (!held.is_object()) held = Variant::object();
    for (const auto& [key, value] : m.items()) held[key] = value;
    mirror_changed.emit(slot);
}

void HeroManager::_receive_roster(const Variant& slots) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (s && s->has_transport() && s->sender_id() != Transport::SERVER_PEER) return;
    if (!slots.is_array() || slots.size() > MAX_HEROES) return;
    std::vector<int> list;
    // A bad entry is dropped, whereas a list that is too long is refused as a whole above. The
    // range is tested in 64 bits, before the value is narrowed to int.
    for (const Variant& v : slots)
        if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < MAX_HEROES)
            list.push_back(v.get<int>());
    apply_roster(list);
}

void HeroManager::apply_roster(const std::vector<int>& slots) {
    // Drops the mirrors of slots no longer listed, so an empty list drops them all. It creates
    // none for new slots; those appear with their first mirror. The signal is sent even if nothing
    // was dropped.
    for (auto it = _mirrors.begin(); it != _mirrors.end();)
        it = std::find(slots.begin(), slots.end(), it->first) == slots.end() ? _mirrors.erase(it) : std::next(it);
    roster_changed.emit();
}

// Returns a copy, and an empty object for an unknown slot, so a caller can read keys without a
// separate test.
Variant HeroManager::mirror(int slot) const {
    auto it = _mirrors.find(slot);
    return it == _mirrors.end() ? Variant::object() : it->second;
}

std::vector<int> HeroManager::mirror_slots() const {
    std::vector<int> out;
    for (const auto& [slot, m] : _mirrors) out.push_back(slot);
    return out;
}

std::vector<std::pair<int, Node*>> HeroManager::local_heroes() const {
    std::vector<std::pair<int, Node*>> out;
    const NetworkManager* nm = network();
    if (!nm || !nm->players_root) return out;
    // Offline play uses owner 1, as the local request path does.
    const int own = nm->is_active() ? nm->own_peer_id() : 1;
    for (int i = 0; i < nm->players_root->child_count(); ++i) {
        Node* c = nm->players_root->child(i);
        // A node waiting for deletion can still be among the children; counting it would keep a
        // dismissed hero in the list.
        if (c->is_queued_for_deletion()) continue;
        auto owner = PlayerCharacter::hero_owner_of(c);
        auto slot = c->get_meta("hero_slot");
        if (owner && *owner == own && slot.is_number_integer()) out.emplace_back(slot.get<int>(), c);
    }
    // Ordered by slot, not by place among the children. The comparison in watch_avatars depends on
    // this, or a mere reordering would look like a change.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void HeroManager::reset_local_state() {
    _mirrors.clear();
    roster_changed.emit();
}

void HeroManager::on_enter_tree() { _watching = false; }

void HeroManager::watch_avatars() {
    // Client: the own hero avatars entering or leaving Players change the roster.
    const NetworkManager* nm = network();
    if (!nm || nm->is_dedicated_server || !nm->players_root) return;
    // The player left its character: what it knew of its heroes goes with it.
    if (!nm->local_player.valid() && !_mirrors.empty()) reset_local_state();
    // Compares slot numbers with those of the previous call and signals only on a difference, so
    // it can be called repeatedly without repeating the signal.
    std::vector<int> now;
    for (const auto& [slot, node] : local_heroes()) now.push_back(slot);
    if (now == _watched_slots) return;
    _watched_slots = std::move(now);
    roster_changed.emit();
}

}  // namespace velmora::game
