/*
 * Assembles an avatar from child nodes and helper objects and carries its state between them and
 * the network. Identity has to come first: a public snapshot that arrives sooner is held and
 * applied once the identity is known, followed by the held private state. Public state is built
 * from the live inventory, spells and colours, and is applied only where this process does not
 * control the avatar. The remote methods defined here look at who sent the call before handing it
 * to the helper that does the work, and sends put off to the frame's end survive the avatar being
 * freed.
 */
#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/math/direction.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/character_record.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

PlayerCharacter::PlayerCharacter(std::string name) : engine::WorldNode(std::move(name)) {
    colors = CharacterRecord::default_colors();
    add_child(std::make_unique<CharacterStats>());
    // The tree owns the inventory; the pointer kept here is what inventory() dereferences without
    // a check, so it must be set before anything reads the bag.
    _inventory = add_child(std::make_unique<PlayerInventory>());
    // The purse holds what the character's record says, and nothing before it is applied.
    _inventory->sivres = 0;
    // What is worn shows on the body whatever changed it: an equip here, or the owner's
    // private state, which no other path draws.
    _inventory->equipment_changed.connect(this, [this](const std::string& slot, bool) { _update_equip_visual(slot); });
    add_walk_and_input();
    add_child(std::make_unique<PlayerSpellCaster>());
    // The keys and touches cast through the caster, which reads the slots as they stand.
    cast_slot_at = [this](int slot, engine::Vec2 point) {
        // Looked up at each cast, not captured, so an avatar without a caster answers false.
        PlayerSpellCaster* caster = caster_with_slots();
        return caster && caster->try_cast(slot, point);
    };
    _private_sync->tutorial_changed.connect(this, [this] { offer_tutorial_tracker(); });
}

std::function<void(PlayerCharacter&)>& PlayerCharacter::tutorial_tracker_hook() {
    // One hook serves every avatar in the process. It is returned by reference so that assigning
    // to the result installs it; while it is empty, offering the tracker does nothing.
    static std::function<void(PlayerCharacter&)> hook;
    return hook;
}

void PlayerCharacter::offer_tutorial_tracker() {
    if (const auto& hook = tutorial_tracker_hook()) hook(*this);
}

PlayerSpellCaster* PlayerCharacter::caster_with_slots() {
    // The caster reads `spell_slots` through caster_slots(), on every peer.
    return dynamic_cast<PlayerSpellCaster*>(find_child(PlayerSpellCaster::NODE_NAME));
}

void PlayerCharacter::_report_cast(int64_t spell_index, engine::Vec2 target_pos) {
    const auto* session = engine::MultiplayerSession::of(this);
    // Without a session the sender counts as 0, which the tests below treat like the server: a
    // local cast does not wait for the save, and its ultimate still pushes the charge.
    const int sender = session ? session->sender_id() : 0;
    // A cast before the save is loaded could reward a bag that the load then replaces.
    if (sender > engine::Transport::SERVER_PEER && !server_state_ready) return;
    if (PlayerSpellCaster* caster = caster_with_slots()) caster->receive_cast_report(spell_index, target_pos);
    // The owner's prediction emptied its charge: it hears the server's, cast or refused. Only
    // the owner's own report asks for that, or any peer could send the owner pushes.
    if (spell_index == ULTIMATE_INDEX && (sender <= engine::Transport::SERVER_PEER || sender == authority_peer()))
        _ultimate->push();
}

// The inventory is made with the avatar and lives as long as it.
PlayerInventory& PlayerCharacter::inventory() const { return *_inventory; }

CharacterStats* PlayerCharacter::stats() const {
    // Null when there is no such child, so callers test the result before using it.
    return dynamic_cast<CharacterStats*>(find_child(CharacterStats::NODE_NAME));
}

bool PlayerCharacter::is_controlled_here() const {
    auto* session = engine::MultiplayerSession::of(this);
    // Without a session or transport the game is offline, and each avatar counts as controlled
    // here.
    if (!session || !session->has_transport()) return true;
    return session->is_authority(this);
}

// ---------------------------------------------------------------------------------------
// Identity
// ---------------------------------------------------------------------------------------

void PlayerCharacter::apply_network_identity(const Variant& identity) {
    if (!is_inside_tree() || !identity.is_object()) return;
    network_save_id = engine::variant_string(identity, "id");
    NetworkManager* network = NetworkManager::of(this);
    if (network)
        network->save_manager().apply_state_to_player(*_record, identity, false);
    else {
        // Without a network manager a temporary SaveManager does the same work; what it applies
        // stays in the record.
        SaveManager own;
        own.apply_state_to_player(*_record, identity, false);
    }
    // Must be set before the held snapshot is applied below, or apply_state_snapshot would only
    // hold it again.
    _identity_applied = true;
    // A client learns another avatar's changing state (look, zone, title) from the server.
    if (network && network->is_active() && !network->is_host() && !is_controlled_here())
        network->visibility().queue_avatar_state_request();
    refresh_visibility();
    setup_nameplate();
    if (_held_snapshot) {
        // Moved out and cleared before use, so a second identity does not bring back an old
        // snapshot.
        Variant held = std::move(*_held_snapshot);
        _held_snapshot.reset();
        apply_state_snapshot(held);
    }
    // What the owner heard before it knew the avatar, in the order it came.
    _private_sync->apply_held();
    offer_tutorial_tracker();
}

// ---------------------------------------------------------------------------------------
// Public state
// ---------------------------------------------------------------------------------------

std::optional<int64_t> PlayerCharacter::hero_owner_of(const engine::Node* node) {
    if (!node || !node->has_meta(HERO_OWNER_META)) return std::nullopt;
    const Variant owner = node->get_meta(HERO_OWNER_META);
    // A mark of the wrong type counts as no owner, rather than turning into some peer number.
    if (!owner.is_number_integer()) return std::nullopt;
    return owner.get<int64_t>();
}

Variant PlayerCharacter::build_state_snapshot() const {
    Variant out = Variant::object();
    out["zone"] = current_zone;
    Variant worn = Variant::object();
    // Items in the inventory win, and equipped_paths only fills the slots they leave free: with a
    // hat in the inventory and paths for a hat and a cape, the snapshot carries the inventory's
    // hat and the cape from the paths.
    for (const auto& [slot, item] : inventory().equipped) worn[slot] = item.template_path;
    for (const auto& [slot, path] : equipped_paths)
        if (!worn.contains(slot)) worn[slot] = path;
    out["equipped"] = std::move(worn);
    Variant spells = Variant::array();
    // An empty slot goes out as an empty string to keep positions: a spell, nothing, a spell is
    // sent as three entries, so the last one still lands in the third slot.
    for (const auto& s : spell_slots) spells.push_back(s ? s->resource_path : std::string());
    out["spells"] = std::move(spells);
    out["title"] = _progression->active_title;
    Variant cols = Variant::array();
    for (const auto& c : colors) cols.push_back(SaveManager::color_to_dict(c));
    out["colors"] = std::move(cols);
    const CharacterStats* s = stats();
    // Without a stats child, the flag last received is passed on.
    out["invisible"] = s ? s->is_invisible() : _remote_invisible;
    // The account's paragon level, which the emblem shows, not the points spent.
    out["paragon"] = _progression->paragon_total_points();
    return out;
}

void PlayerCharacter::apply_state_snapshot(const Variant& snapshot) {
    NetworkManager* network = NetworkManager::of(this);
    // The controlling process leaves here, so the public copy does not overwrite the spells and
    // worn items it holds itself.
    if (!network || !network->is_active() || is_controlled_here() || !snapshot.is_object()) return;
    if (!_identity_applied) {
        // Only the newest early snapshot is kept. Nothing is lost by that, since
        // build_state_snapshot writes the whole public state each time.
        _held_snapshot = snapshot;
        return;
    }
    // Zone, worn items, spells and colours are tested separately: a field that is missing or of
    // the wrong type keeps its old value while the others still apply.
    if (auto z = snapshot.find("zone");
        z != snapshot.end() && z->is_string() && z->get_ref<const std::string&>().size() <= ZONE_PATH_MAX)
        current_zone = z->get<std::string>();
    if (auto e = snapshot.find("equipped"); e != snapshot.end() && e->is_object()) {
        // Replaced, not merged: a slot absent from the snapshot loses its path, and keys that are
        // not item slots are skipped.
        equipped_paths.clear();
        for (const auto& [slot, path] : e->items())
            if (path.is_string() && ItemData::slot_kind(slot)) equipped_paths[slot] = path.get<std::string>();
        apply_worn_paths();
    }
    if (auto sp = snapshot.find("spells"); sp != snapshot.end() && sp->is_array()) {
        // The list is built apart and brought to exactly SPELL_SLOT_COUNT, cutting extra entries
        // and padding with null, so slot numbers stay valid whatever length was sent. A path that
        // fails the spell check is not loaded and empties only its own slot.
        std::vector<SpellRef> slots;
        auto& cache = engine::ResourceCache::shared();
        for (const auto& p : *sp) {
            if (slots.size() >= CharacterRecord::SPELL_SLOT_COUNT) break;
            std::string path = p.is_string() ? p.get<std::string>() : std::string();
            slots.push_back(!path.empty() && CharacterRecord::is_spell_path(path, cache) ? SpellData::load(path, cache)
                                                                                         : nullptr);
        }
        while (slots.size() < CharacterRecord::SPELL_SLOT_COUNT) slots.push_back(nullptr);
        spell_slots = std::move(slots);
    }
    // Cut before it is compared, so an overlong title that shortens to the present one does not
    // refresh the nameplate.
    if (const std::string title =
            AvatarProgression::cut_title(engine::variant_string(snapshot, "title", _progression->active_title));
        title != _progression->active_title) {
        _progression->active_title = title;
        refresh_nameplate_text();
    }
    if (auto c = snapshot.find("colors"); c != snapshot.end() && c->is_array() && c->size() == 4) {
        // Starts from the present colours and is applied only if something differs, so a repeated
        // snapshot does not set off another recolouring.
        std::array<engine::Color, 4> wanted = colors;
        for (size_t i = 0; i < 4; ++i) wanted[i] = SaveManager::dict_to_color((*c)[i], colors[i]);
        if (wanted != colors) apply_color_list(wanted);
    }
    if (auto p = snapshot.find("paragon");
        p != snapshot.end() && p->is_number_integer() && p->get<int64_t>() != _progression->paragon_display_level) {
        // A negative level is stored as 0.
        _progression->paragon_display_level = std::max<int64_t>(0, p->get<int64_t>());
        refresh_paragon_emblem();
    }
    // Unlike the fields above, a missing flag reads as false, so a snapshot without it ends the
    // invisibility.
    if (const bool unseen = engine::variant_bool(snapshot, "invisible", false); unseen != _remote_invisible) {
        _remote_invisible = unseen;
        refresh_invisibility();
    }
    refresh_visibility();
}

const engine::RemoteMethodTable& PlayerCharacter::remote_methods() const {
    using engine::Delivery;
    using engine::RemoteAccess;
    // Built once, on the first call, and shared by all avatars. The names must match the strings
    // used by senders, such as the "_report_cast" sent below. The two transform entries may lose
    // packets because a newer position replaces an older one, while a lost zone change or forced
    // move would not be made good by the next.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PlayerCharacter>()
            .include(state_remote_methods())
            .add("_report_cast", &PlayerCharacter::_report_cast)
            .add("_report_zone", &PlayerCharacter::_report_zone)
            .add("_network_zone", &PlayerCharacter::_network_zone, RemoteAccess::server_only)
            .add("_report_transform", &PlayerCharacter::_report_transform, RemoteAccess::anyone,
                 Delivery::unreliable_ordered)
            .add("_network_sync", &PlayerCharacter::_network_sync, RemoteAccess::server_only,
                 Delivery::unreliable_ordered)
            .add("_forced_move", &PlayerCharacter::_forced_move, RemoteAccess::server_only)
            .add("_forced_zone", &PlayerCharacter::_forced_zone, RemoteAccess::server_only)
            .add("_req_set_respawn", &PlayerCharacter::_req_set_respawn)
            .add("_sync_respawn", &PlayerCharacter::_sync_respawn, RemoteAccess::server_only)
            .add("_req_ferry", &PlayerCharacter::_req_ferry)
            .add("_req_door", &PlayerCharacter::_req_door)
            .add("_req_travel", &PlayerCharacter::_req_travel)
            .add("_travel_granted", &PlayerCharacter::_travel_granted, RemoteAccess::server_only);
    return table;
}

void PlayerCharacter::on_enter_tree() {
    engine::WorldNode::on_enter_tree();
    // The zone's static avatar, freed by its spawner online, does nothing.
    if (is_queued_for_deletion()) return;
    // Offline, the zone's static avatar is the one played.
    if (!is_network_avatar && name() == "Player" && dynamic_cast<const engine::WorldNode*>(get_parent())) {
        add_to_group("player");
        add_to_group("allies");
        // The place where the zone put the avatar becomes both its default spawn and its first
        // respawn point, so this must be read before anything moves it.
        zone_default_spawn = position();
        respawn_position = position();
        // Once the zone's start has applied the character's state.
        engine::NodeRef<PlayerCharacter> self(this);
        // The call runs later, when the avatar may already be freed, so it goes through a NodeRef
        // that then gives null.
        if (engine::NodeTree* t = tree())
            t->call_deferred([self] {
                if (PlayerCharacter* p = self.get()) p->offer_tutorial_tracker();
            });
    }
    // The transform report closes every movement step; it does nothing where this process
    // does not control the avatar or plays offline. It runs after the walk child's step, so
    // a report never tells the step before (a click walk would start facing the old way).
    set_fixed_update_enabled(true);
    // Set on each entry into the tree, for network avatars as well as the static one.
    set_fixed_update_priority(TRANSFORM_REPORT_PRIORITY);
}

// ---------------------------------------------------------------------------------------
// Respawn point and frame-end sends
// ---------------------------------------------------------------------------------------

void PlayerCharacter::_req_set_respawn(const std::string& savepoint_name) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return;
    const int sender = network->session()->sender_id();
    // Only the client that controls this avatar may set its respawn point. The host's own calls
    // are turned away, and so is any avatar that carries a hero owner mark, even when its
    // authority matches.
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer() || hero_owner_of(this)) return;
    _life->owner_set_respawn(savepoint_name);
}

void PlayerCharacter::_sync_respawn(const std::string& zone, engine::Vec2 pos) {
    auto* session = engine::MultiplayerSession::of(this);
    // Taken only from the server, and only in the process that controls the avatar; other peers
    // drop it. The size and finiteness tests keep a malformed point from replacing a good one.
    if (!session || session->sender_id() != engine::Transport::SERVER_PEER || !session->is_authority(this)) return;
    if (zone.size() > ZONE_PATH_MAX || !pos.is_finite()) return;
    _life->receive_respawn_point(zone, pos);
}

void PlayerCharacter::at_frame_end(std::function<void(PlayerCharacter&)> send) {
    // Outside the tree the send is dropped. The callback receives the avatar found when it runs,
    // so it should use that parameter and not a captured pointer, which may be stale by then.
    if (engine::NodeTree* t = tree())
        t->call_deferred([self = engine::NodeRef<PlayerCharacter>(this), send = std::move(send)] {
            if (PlayerCharacter* avatar = self.get()) send(*avatar);
        });
}

// ---------------------------------------------------------------------------------------
// CasterBody
// ---------------------------------------------------------------------------------------

void PlayerCharacter::set_last_direction_index(int index) {
    // Valid indices run from 0 to DIRECTION_COUNT - 1; anything else keeps the present direction.
    if (index >= 0 && index < engine::DIRECTION_COUNT) _animator.last_direction_index = index;
}

void PlayerCharacter::broadcast_spell_cast(int slot, engine::Vec2 point) {
    // The owner's client reports its cast; the server replays an accepted one to the
    // viewers itself, and offline nobody listens.
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || network->is_host() || !is_controlled_here()) return;
    // The slot is widened to the int64_t that _report_cast takes.
    if (auto* session = network->session(); session && session->has_transport())
        session->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_cast", static_cast<int64_t>(slot),
                                point);
}

// What is added there becomes the avatar's sibling, so it neither moves with the avatar nor is
// freed with it. Null while the avatar has no parent.
engine::Node* PlayerCharacter::effect_parent() const { return get_parent(); }

// ---------------------------------------------------------------------------------------
// CasterBody, the ultimate and combat
// ---------------------------------------------------------------------------------------

double PlayerCharacter::ultimate_charge() const { return _ultimate->charge(); }

// The charge is held by _ultimate alone; this and the calls below only pass on to it, so no second
// copy can drift apart.
void PlayerCharacter::add_ultimate_mana(double mana) { _ultimate->add_mana(mana); }

void PlayerCharacter::consume_ultimate_charge() { _ultimate->consume(); }

void PlayerCharacter::push_ultimate_charge() { _ultimate->push(); }

void PlayerCharacter::mark_in_combat() { _ultimate->mark_in_combat(); }

// Returned by value, so a caller may keep or walk the list while the avatar's own changes.
std::vector<std::string> PlayerCharacter::caster_passives() const { return _progression->passives; }

void PlayerCharacter::on_exit_tree() {
    // Loads still under way are the network manager's to finish and keep.
    if (_pending_visuals)
        if (NetworkManager* network = NetworkManager::of(this))
            network->visibility().adopt_threaded_loads<engine::SpriteFrameSet>(_pending_visuals->paths);
    // Dropped only after the manager has read the paths above; the base class leaves the tree
    // last, because the manager is looked up from this node.
    _pending_visuals.reset();
    engine::WorldNode::on_exit_tree();
}

// ---------------------------------------------------------------------------------------
// Who hears the server
// ---------------------------------------------------------------------------------------

engine::MultiplayerSession* PlayerCharacter::server_session() const {
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    // Not null only on the host with a live transport, so a caller needs a single null test to
    // know that it may send as the server.
    return network && network->is_host() && session && session->has_transport() ? session : nullptr;
}

std::vector<int> PlayerCharacter::viewer_peers() const {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return {};
    std::vector<int> out;
    // The server's own id is left out, since the result lists the remote peers to send to: viewers
    // 1, 4 and 7 with the server as 1 give 4 and 7.
    for (int peer : network->visibility().zone_viewers(this))
        if (peer != engine::Transport::SERVER_PEER) out.push_back(peer);
    return out;
}

engine::Timer* PlayerCharacter::own_timer(const char* name, bool one_shot, std::function<void()> on_timeout) {
    // A timer already made is returned as it is, and the one_shot and on_timeout of this call are
    // ignored, so one name must stand for one job.
    if (auto* timer = dynamic_cast<engine::Timer*>(find_child(name))) return timer;
    auto made = std::make_unique<engine::Timer>(name);
    made->set_one_shot(one_shot);
    // Connected once, when made: the timer and what it runs go with the avatar.
    made->timeout.connect(this, std::move(on_timeout));
    return add_child(std::move(made));
}

// Reads 0 outside the tree, so a time taken there cannot be compared with one taken inside.
int64_t PlayerCharacter::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// ---------------------------------------------------------------------------------------
// Private state, worn items and vitals
// ---------------------------------------------------------------------------------------

void PlayerCharacter::_receive_private_state(const Variant& state) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    // Two tests: the call came from the server, and this process controls the avatar. Private
    // state that reaches a mere viewer is dropped.
    if (!from_server() || !session || !session->is_authority(this)) return;
    _private_sync->receive(state);
}

void PlayerCharacter::_network_equip_change(const std::string& slot_id, const Variant& item) {
    // Unlike the private state, this is not limited here to the controlling process, so a viewer's
    // copy passes the change on too.
    if (!from_server()) return;
    _private_sync->receive_equip_change(slot_id, item);
}

void PlayerCharacter::_server_vitals(double vitality, double max_vitality, double mana, double max_mana,
                                     int64_t level) {
    // Vitals that come before the avatar is in the tree, or when it has no stats child, are
    // dropped, not held as an early snapshot is.
    if (!is_inside_tree() || !from_server()) return;
    if (CharacterStats* s = stats()) s->apply_remote_vitals(vitality, max_vitality, mana, max_mana, level);
}

void PlayerCharacter::register_class(engine::ClassRegistry& registry) {
    registry.add_class<PlayerCharacter>("PlayerCharacter", "WorldNode");
}

}  // namespace velmora::game
