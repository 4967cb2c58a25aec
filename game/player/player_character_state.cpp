// PlayerCharacter, its state: who may ask and who is heard, the owner requests and the
// server's word on titles, passives, paragon, death and the ultimate (handed to the parts
// that own them), the spell slots, invisibility and colours, and the name plate.
#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/item_record.hpp"
#include "game/net/network_manager.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

namespace {
// Longest spell path a broadcast may name (packaged paths are far shorter).
constexpr size_t MAX_SPELL_PATH_BYTES = 512;
}  // namespace

// ---------------------------------------------------------------------------------------
// Requests: who may ask
// ---------------------------------------------------------------------------------------

bool PlayerCharacter::from_server() const {
    // Guard for the handlers that carry the server's word. It is false on the host, so such a
    // handler does nothing when called there, and false for a message relayed from any other peer.
    const NetworkManager* network = NetworkManager::of(this);
    const engine::MultiplayerSession* session = network ? network->session() : nullptr;
    return network && !network->is_host() && session && session->sender_id() == engine::Transport::SERVER_PEER;
}

// Gate for each owner request: the sender must be the remote peer controlling this avatar, the
// state must be ready and the rate within its limit. Each call past the first checks uses up part
// of that limit, so a handler must ask exactly once per request.
bool PlayerCharacter::state_request_from_owner() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return false;
    const engine::MultiplayerSession* session = network->session();
    const int sender = session ? session->sender_id() : 0;
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer()) return false;
    // Marked before the remaining checks, so a request that comes too early or too often still
    // shows the peer is present.
    network->mark_active(sender);
    if (!server_state_ready) return false;
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    // A window opens with the first request at least 1000 ms after the previous window began. If
    // one began at 5000, a request at 5990 still counts in it and one at 6000 starts the next.
    if (now - _state_request_window_msec >= 1000) {
        _state_request_window_msec = now;
        _state_requests_in_window = 0;
    }
    // Refused requests are counted too. With a limit of N, request N passes and N + 1 does not,
    // until a new window opens.
    return ++_state_requests_in_window <= STATE_REQUESTS_PER_SECOND;
}

// The server sends the text untranslated, and the owner's machine translates it on receipt in
// _state_refused. Without a transport, or off the host, the refusal is translated and shown here.
void PlayerCharacter::refuse_owner(const std::string& text) {
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    if (network && network->is_host() && session && session->has_transport())
        session->call_remote_to(authority_peer(), this, "_state_refused", text);
    else
        state_refusal.emit(Loc::t(text));
}

void PlayerCharacter::_state_refused(const std::string& text) {
    if (!from_server()) return;
    NetworkManager* network = NetworkManager::of(this);
    // Length and encoding are checked before the text reaches translation or the screen; a message
    // failing either is dropped whole.
    if (text.size() > Loc::MESSAGE_LENGTH_MAX || !engine::is_valid_utf8(text)) return;
    state_refusal.emit(Loc::translate_message(text));
    network->show_system_message(Loc::translate_message(text));
}

// ---------------------------------------------------------------------------------------
// Owner requests and the server's word, handed over
// ---------------------------------------------------------------------------------------

void PlayerCharacter::_req_set_title(const std::string& title) {
    // A request that fails the gate is dropped without an answer. The passive and paragon requests
    // below work the same way.
    if (!state_request_from_owner()) return;
    _progression->server_set_active_title(title);
}

void PlayerCharacter::_network_title(const std::string& title) {
    if (!from_server()) return;
    _progression->receive_title(title);
}

void PlayerCharacter::_req_set_passive(int slot, const std::string& passive_id) {
    if (!state_request_from_owner()) return;
    _progression->owner_set_passive(slot, passive_id);
}

void PlayerCharacter::_req_paragon_points(const Variant& wanted) {
    if (!state_request_from_owner()) return;
    _progression->owner_paragon_points(wanted);
}

void PlayerCharacter::_req_paragon_reset() {
    if (!state_request_from_owner()) return;
    _progression->owner_paragon_reset();
}

void PlayerCharacter::_network_respawn(const std::string& zone, double x, double y) {
    if (!from_server()) return;
    // Both coordinates must be finite, since a bad value stored as a respawn point would surface
    // only later, when it is used.
    if (zone.size() > ZONE_PATH_MAX || !std::isfinite(x) || !std::isfinite(y)) return;
    _life->receive_respawn(zone, {x, y});
}

void PlayerCharacter::_mirror_buffs(const Variant& entries) {
    if (!from_server()) return;
    _life->receive_buff_mirror(entries);
}

void PlayerCharacter::_receive_ultimate_charge(double value) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    // The charge matters only to the player who controls the avatar, so other copies ignore it.
    if (!from_server() || !session || !session->is_authority(this) || !std::isfinite(value)) return;
    _ultimate->receive(value);
}

// ---------------------------------------------------------------------------------------
// Spell slots
// ---------------------------------------------------------------------------------------

std::shared_ptr<const ClassSpellbook> PlayerCharacter::class_spellbook() const {
    // Null when the class names no spellbook; callers must check before reading the spells.
    const std::string path = engine::variant_string(class_info, "spellbook");
    return path.empty() ? nullptr : ClassSpellbook::load(path);
}

// Sets one ordinary slot and returns an empty string on success or the refusal text. An empty path
// clears the slot. Everything that can refuse comes before the first change to a spell, so a
// refusal leaves the equipped spells as they were.
std::string PlayerCharacter::server_equip_spell(int slot, const std::string& spell_path) {
    if (slot < 0 || slot >= ORDINARY_SPELL_SLOTS) return SPELL_REFUSED;
    SpellRef spell;
    if (!spell_path.empty()) {
        // The book is asked first: no path outside it is ever loaded.
        const auto book = class_spellbook();
        if (!book) return SPELL_REFUSED;
        for (const SpellRef& entry : book->spells)
            if (entry && entry->resource_path == spell_path) spell = entry;
        const CharacterStats* s = stats();
        // A spell still null here was not in the book. Ultimates have their own slot outside the
        // ordinary range. The level is checked only when stats exist.
        if (!spell || spell->is_ultimate || (s && s->level < spell->level_required)) return SPELL_REFUSED;
    }
    // The list may be shorter than the slot count, so it is grown before anything is indexed; new
    // slots start empty.
    if (spell_slots.size() < static_cast<size_t>(ORDINARY_SPELL_SLOTS)) spell_slots.resize(ORDINARY_SPELL_SLOTS);
    // Putting the same spell back succeeds at once, ahead of the vitality and mana test, and
    // broadcasts nothing.
    if (spell_slots[static_cast<size_t>(slot)] == spell) return {};
    // Slots change only at full vitality and full mana: 90 of 100 in either refuses. This holds
    // for clearing a slot too.
    if (const CharacterStats* s = stats();
        s && (s->vitality < s->effective_max_vitality() || s->mana < s->effective_max_mana()))
        return SPELL_REFUSED;
    // Cooldowns are per slot: the same spell in two slots would cast twice as often.
    for (int other = 0; other < ORDINARY_SPELL_SLOTS; ++other)
        if (other != slot && spell && spell_slots[static_cast<size_t>(other)] == spell) {
            // The spell moves instead of being copied. Moving one from slot 0 to slot 2 queues two
            // broadcasts, an empty slot 0 and the spell in slot 2.
            spell_slots[static_cast<size_t>(other)] = nullptr;
            queue_spell_broadcast(other);
        }
    spell_slots[static_cast<size_t>(slot)] = spell;
    queue_spell_broadcast(slot);
    // The owner ignores the broadcast for its own avatar, so its slots travel by the private
    // state.
    _private_sync->queue(AvatarPrivateSync::SYNC_OTHER);
    return {};
}

// Collects slot changes until the end of the frame, keyed by slot, so several changes to one slot
// go out as its last value. The slot must already exist in spell_slots.
void PlayerCharacter::queue_spell_broadcast(int slot) {
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    if (!network || !network->is_host() || !session || !session->has_transport() || !tree()) return;
    const SpellRef& spell = spell_slots[static_cast<size_t>(slot)];
    // Checked before the insertion: only the change that finds the queue empty schedules the
    // flush, which gives one flush per batch.
    const bool first = _spell_broadcasts.empty();
    _spell_broadcasts[slot] = spell ? spell->resource_path : std::string();
    if (first) at_frame_end(&PlayerCharacter::flush_spell_broadcasts);
}

// Sends one call per changed slot; an empty path tells the peers the slot is now empty.
void PlayerCharacter::flush_spell_broadcasts() {
    NetworkManager* manager = NetworkManager::of(this);
    engine::MultiplayerSession* link = manager ? manager->session() : nullptr;
    for (const auto& [changed, path] : _spell_broadcasts)
        if (link) link->call_remote(this, "_network_spell_equip", changed, path);
    // Cleared even when there is no session to send through. Otherwise the queue would never be
    // empty again and queue_spell_broadcast would stop scheduling flushes.
    _spell_broadcasts.clear();
}

// A client only asks and changes nothing locally; the result reaches it through its private state.
// The host, or a game without an active network, applies the change directly.
void PlayerCharacter::request_equip_spell(int slot, const std::string& spell_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_spell_equip", slot,
                                           spell_path);
        return;
    }
    if (std::string refusal = server_equip_spell(slot, spell_path); !refusal.empty()) refuse_owner(refusal);
}

void PlayerCharacter::_report_spell_equip(int slot, const std::string& spell_path) {
    if (!state_request_from_owner()) return;
    // The gate comes first, so a flood of requests never gets as far as searching the book or
    // queuing a reply.
    if (std::string refusal = server_equip_spell(slot, spell_path); !refusal.empty()) {
        refuse_owner(refusal);
        // The owner's slots go back with its next private state.
        _private_sync->queue(AvatarPrivateSync::SYNC_OTHER);
    }
}

void PlayerCharacter::_network_spell_equip(int slot, const std::string& spell_path) {
    if (!from_server()) return;
    // The ultimate's slot too: the server fills it as the level allows.
    // The owner's slots come with its private state.
    if (slot < 0 || slot >= SPELL_SLOT_TOTAL || spell_path.size() > MAX_SPELL_PATH_BYTES || is_controlled_here())
        return;
    // Sized for all slots, not just the ordinary ones, because the ultimate's slot may be the one
    // named.
    if (spell_slots.size() < static_cast<size_t>(SPELL_SLOT_TOTAL)) spell_slots.resize(SPELL_SLOT_TOTAL);
    auto& cache = engine::ResourceCache::shared();
    // The path must pass the spell check before it is loaded. A path that fails empties the slot,
    // just as an empty path does.
    spell_slots[static_cast<size_t>(slot)] = !spell_path.empty() && CharacterRecord::is_spell_path(spell_path, cache)
                                                 ? SpellData::load(spell_path, cache)
                                                 : nullptr;
    spells_mirrored.emit();
}

// Brings the slots in line with a list of paths, where position in the list is the slot number.
// Anything but an array is ignored.
void PlayerCharacter::apply_spell_paths(const Variant& paths) {
    if (!paths.is_array()) return;
    if (spell_slots.size() < static_cast<size_t>(SPELL_SLOT_TOTAL)) spell_slots.resize(SPELL_SLOT_TOTAL);
    auto& cache = engine::ResourceCache::shared();
    // Stops at the shorter of the two. Extra paths are ignored, and slots beyond the end of a
    // short list keep their spells.
    for (size_t i = 0; i < std::min<size_t>(paths.size(), spell_slots.size()); ++i) {
        // An entry that is not a string reads as an empty path and so clears its slot.
        const std::string path = paths[i].is_string() ? paths[i].get<std::string>() : std::string();
        const SpellRef& held = spell_slots[i];
        // Slots already holding the right spell are skipped, which spares a check and a load for
        // each unchanged one.
        if ((held ? held->resource_path : std::string()) == path) continue;
        spell_slots[i] =
            !path.empty() && CharacterRecord::is_spell_path(path, cache) ? SpellData::load(path, cache) : nullptr;
    }
}

// Makes the bag's worn items match equipped_paths, slot by slot. A slot missing from
// equipped_paths is meant to be empty, so its item is removed.
void PlayerCharacter::apply_worn_paths() {
    PlayerInventory& bag = inventory();
    for (const auto& slot : ItemData::SLOT_IDS) {
        const std::string id(slot.id);
        const auto wanted_at = equipped_paths.find(id);
        const std::string wanted = wanted_at == equipped_paths.end() ? std::string() : wanted_at->second;
        const auto held = bag.equipped.find(id);
        // Compared by record path, with an empty slot as an empty path. Unchanged slots keep their
        // item object and their visual.
        if ((held == bag.equipped.end() ? std::string() : held->second.record_path()) == wanted) continue;
        std::optional<ItemData> item;
        // Only the template path is known here, so the item is built from that and the current
        // stats version, without any rolled or saved details.
        if (!wanted.empty())
            item = ItemRecord::read(Variant{{"template_path", wanted}, {"stats_v", ItemRecord::STATS_VERSION}});
        if (item)
            bag.equipped.insert_or_assign(id, std::move(*item));
        else
            bag.equipped.erase(id);
        // Needed after a removal as well as a change, or the avatar would go on showing the old
        // piece.
        _update_equip_visual(id);
    }
}

const engine::RemoteMethodTable& PlayerCharacter::state_remote_methods() {
    using engine::Delivery;
    using engine::RemoteAccess;
    // Built once, on the first call, and shared by all avatars. Entries without server_only are
    // the owner's requests, and each of those handlers starts with state_request_from_owner. The
    // strings must match the names used in the remote calls. Vitals go unreliable but ordered: a
    // lost update is replaced by the next, and an old one cannot overwrite a newer.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PlayerCharacter>()
            .add("_req_set_title", &PlayerCharacter::_req_set_title)
            .add("_report_spell_equip", &PlayerCharacter::_report_spell_equip)
            .add("_network_spell_equip", &PlayerCharacter::_network_spell_equip, RemoteAccess::server_only)
            .add("_mirror_buffs", &PlayerCharacter::_mirror_buffs, RemoteAccess::server_only)
            .add("_req_set_passive", &PlayerCharacter::_req_set_passive)
            .add("_req_paragon_points", &PlayerCharacter::_req_paragon_points)
            .add("_req_paragon_reset", &PlayerCharacter::_req_paragon_reset)
            .add("_network_title", &PlayerCharacter::_network_title, RemoteAccess::server_only)
            .add("_state_refused", &PlayerCharacter::_state_refused, RemoteAccess::server_only)
            .add("_network_respawn", &PlayerCharacter::_network_respawn, RemoteAccess::server_only)
            .add("_receive_ultimate_charge", &PlayerCharacter::_receive_ultimate_charge, RemoteAccess::server_only)
            .add("_network_invisible", &PlayerCharacter::_network_invisible, RemoteAccess::server_only)
            .add("_network_colors", &PlayerCharacter::_network_colors, RemoteAccess::server_only)
            .add("_receive_private_state", &PlayerCharacter::_receive_private_state, RemoteAccess::server_only)
            .add("_network_equip_change", &PlayerCharacter::_network_equip_change, RemoteAccess::server_only)
            .add("_server_vitals", &PlayerCharacter::_server_vitals, RemoteAccess::server_only,
                 Delivery::unreliable_ordered);
    return table;
}

// ---------------------------------------------------------------------------------------
// Invisibility and colours
// ---------------------------------------------------------------------------------------

void PlayerCharacter::refresh_invisibility() {
    // Two sources meet here: the avatar's own stats and the flag received from the server. Either
    // one is enough to draw it as unseen.
    const CharacterStats* s = stats();
    const bool own = s && s->is_invisible();
    // Sent only when the value differs from the last one sent, so this can be called often without
    // repeating messages.
    if (engine::MultiplayerSession* session = server_session(); session && own != _invisible_sent) {
        _invisible_sent = own;
        if (const std::vector<int> to = viewer_peers(); !to.empty())
            session->call_remote_many(to, this, "_network_invisible", own);
    }
    const bool unseen = own || _remote_invisible;
    // The look is touched only on a real change of the combined result, for instance not when the
    // server's flag confirms what the stats already showed.
    if (unseen == _invisible_shown) return;
    _invisible_shown = unseen;
    // The whole avatar: body, accessories and plate inherit it.
    engine::Color look = modulate();
    // Only the alpha is replaced; the rest of the tint stays as it was.
    look.a = unseen ? INVISIBLE_ALPHA : 1.0;
    set_modulate(look);
}

void PlayerCharacter::_network_invisible(bool unseen) {
    if (!from_server()) return;
    // Stored apart from the avatar's own stats, so a later refresh still remembers the server's
    // word.
    _remote_invisible = unseen;
    refresh_invisibility();
}

// Shared by the server's path and the client's, so both recolour against the same reference for
// the class and gender and both announce the change.
void PlayerCharacter::apply_color_list(const std::array<engine::Color, 4>& list) {
    _record->apply_colors(list, SaveManager::get_recolor_reference(class_id, gender));
    colors_changed.emit();
}

void PlayerCharacter::server_set_colors(const std::vector<engine::Color>& list) {
    // The count must match exactly, because the copy below writes into a fixed array of four.
    if (list.size() != colors.size()) return;
    std::array<engine::Color, 4> next{};
    std::copy(list.begin(), list.end(), next.begin());
    apply_color_list(next);
    engine::MultiplayerSession* session = server_session();
    // The colours are already applied at this point; without a server session there is simply
    // nobody to tell.
    if (!session) return;
    Variant wire = Variant::array();
    for (const engine::Color& c : next) wire.push_back(SaveManager::color_to_dict(c));
    // The owner hears them too: colours are no part of the private state.
    if (const std::vector<int> to = viewer_peers(); !to.empty())
        session->call_remote_many(to, this, "_network_colors", wire);
}

void PlayerCharacter::_network_colors(const Variant& list) {
    // A list of the wrong length is dropped whole, which also keeps the loop below within its
    // bounds.
    if (!from_server() || !list.is_array() || list.size() != colors.size()) return;
    std::array<engine::Color, 4> next = colors;
    for (size_t i = 0; i < next.size(); ++i) next[i] = SaveManager::dict_to_color(list[i], colors[i]);
    apply_color_list(next);
}

// ---------------------------------------------------------------------------------------
// Name plate
// ---------------------------------------------------------------------------------------

NicknameBackground* PlayerCharacter::nameplate() const {
    // Looked up by name on each call and null when no plate exists, as on a dedicated server.
    // Callers have to check.
    return dynamic_cast<NicknameBackground*>(find_child(NicknameBackground::NODE_NAME));
}

// Flips one setting that applies to all avatars, then refreshes players and heroes so that plates
// already on screen follow at once. Returns the new setting.
bool PlayerCharacter::toggle_names_visible(engine::NodeTree& tree) {
    names_visible = !names_visible;
    for (const char* group : {"player", "hero"})
        for (engine::Node* node : tree.nodes_in_group(group))
            if (auto* avatar = dynamic_cast<PlayerCharacter*>(node)) avatar->refresh_nameplate_visibility();
    return names_visible;
}

// Can be called again to refresh an existing plate. The plate is created and its signal connected
// only the first time, so repeated calls add neither a second plate nor a second connection.
void PlayerCharacter::setup_nameplate() {
    const NetworkManager* network = NetworkManager::of(this);
    // The dedicated server draws nothing.
    if (network && network->is_dedicated_server) return;
    NicknameBackground* plate = nameplate();
    if (!plate) {
        plate = add_child(std::make_unique<NicknameBackground>());
        // The own emblem follows the account's level as the server mirrors it.
        _progression->paragon_changed.connect(plate, [this] { refresh_paragon_emblem(); });
    }
    // Set on each call, not just at creation, so the plate follows a change in who controls the
    // avatar.
    plate->set_owned(is_controlled_here());
    refresh_nameplate_text();
    refresh_nameplate_visibility();
    refresh_paragon_emblem();
}

void PlayerCharacter::refresh_nameplate_text() {
    if (NicknameBackground* plate = nameplate()) plate->set_texts(character_name, _progression->active_title);
}

void PlayerCharacter::refresh_nameplate_visibility() {
    NicknameBackground* plate = nameplate();
    if (!plate) return;
    const NetworkManager* network = NetworkManager::of(this);
    // Plates need both the player's setting and an active network; in a game without one they stay
    // hidden.
    plate->set_visible(names_visible && network && network->is_active());
}

// The controlling player's emblem is worked out from the paragon points known here. For other
// avatars those are not used, and the separate display level is shown.
void PlayerCharacter::refresh_paragon_emblem() {
    if (NicknameBackground* plate = nameplate())
        plate->set_paragon_level(is_controlled_here() ? _progression->paragon_total_points()
                                                      : _progression->paragon_display_level);
}

// A plate that is hidden, or whose avatar is hidden, cannot be clicked.
bool PlayerCharacter::contains_nickname_click_point(engine::Vec2 world_point) const {
    const NicknameBackground* plate = nameplate();
    if (!plate || !plate->is_visible() || !is_visible()) return false;
    // The plate's rectangle is relative to the avatar, so the avatar's position is taken off
    // first. With the avatar at (100, 50), a click at (110, 20) is tested as (10, -30).
    return plate->plate_rect().has_point(world_point - global_position());
}

}  // namespace velmora::game
