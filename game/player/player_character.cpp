#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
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
    _inventory = add_child(std::make_unique<PlayerInventory>());
    // The purse holds what the character's record says, and nothing before it is applied.
    _inventory->sivres = 0;
    add_walk_and_input();
    add_child(std::make_unique<PlayerSpellCaster>());
    // The keys and touches cast through the caster, which reads the slots as they stand.
    cast_slot_at = [this](int slot, engine::Vec2 point) {
        PlayerSpellCaster* caster = caster_with_slots();
        return caster && caster->try_cast(slot, point);
    };
}

PlayerSpellCaster* PlayerCharacter::caster_with_slots() {
    // The caster reads `spell_slots` through caster_slots(), on every peer.
    return dynamic_cast<PlayerSpellCaster*>(find_child(PlayerSpellCaster::NODE_NAME));
}

void PlayerCharacter::_report_cast(int64_t spell_index, engine::Vec2 target_pos) {
    const auto* session = engine::MultiplayerSession::of(this);
    const int sender = session ? session->sender_id() : 0;
    // A cast before the save is loaded could reward a bag that the load then replaces.
    if (sender > engine::Transport::SERVER_PEER && !server_state_ready) return;
    if (PlayerSpellCaster* caster = caster_with_slots()) caster->receive_cast_report(spell_index, target_pos);
    // The owner's prediction emptied its charge: it hears the server's, cast or refused. Only
    // the owner's own report asks for that, or any peer could send the owner pushes.
    if (spell_index == ULTIMATE_INDEX && (sender <= engine::Transport::SERVER_PEER || sender == authority_peer()))
        push_ultimate_charge();
}

// The inventory is made with the avatar and lives as long as it.
PlayerInventory& PlayerCharacter::inventory() const { return *_inventory; }

CharacterStats* PlayerCharacter::stats() const {
    return dynamic_cast<CharacterStats*>(find_child(CharacterStats::NODE_NAME));
}

bool PlayerCharacter::is_controlled_here() const {
    auto* session = engine::MultiplayerSession::of(this);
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
        network->save_manager().apply_state_to_player(*this, identity, false);
    else {
        SaveManager own;
        own.apply_state_to_player(*this, identity, false);
    }
    _identity_applied = true;
    // A client learns another avatar's changing state (look, zone, title) from the server.
    if (network && network->is_active() && !network->is_host() && !is_controlled_here())
        network->visibility().queue_avatar_state_request();
    refresh_visibility();
    setup_nameplate();
    if (_held_snapshot) {
        Variant held = std::move(*_held_snapshot);
        _held_snapshot.reset();
        apply_state_snapshot(held);
    }
    // What the owner heard before it knew the avatar, in the order it came.
    std::vector<Variant> held_states = std::move(_pending_private_states);
    _pending_private_states.clear();
    for (const Variant& state : held_states) apply_private_state(state);
}

// ---------------------------------------------------------------------------------------
// Public state
// ---------------------------------------------------------------------------------------

std::optional<int64_t> PlayerCharacter::hero_owner_of(const engine::Node* node) {
    if (!node || !node->has_meta(HERO_OWNER_META)) return std::nullopt;
    const Variant owner = node->get_meta(HERO_OWNER_META);
    if (!owner.is_number_integer()) return std::nullopt;
    return owner.get<int64_t>();
}

Variant PlayerCharacter::build_state_snapshot() const {
    Variant out = Variant::object();
    out["zone"] = current_zone;
    Variant worn = Variant::object();
    for (const auto& [slot, item] : inventory().equipped) worn[slot] = item.template_path;
    for (const auto& [slot, path] : equipped_paths)
        if (!worn.contains(slot)) worn[slot] = path;
    out["equipped"] = std::move(worn);
    Variant spells = Variant::array();
    for (const auto& s : spell_slots) spells.push_back(s ? s->resource_path : std::string());
    out["spells"] = std::move(spells);
    out["title"] = active_title;
    Variant cols = Variant::array();
    for (const auto& c : colors) cols.push_back(SaveManager::color_to_dict(c));
    out["colors"] = std::move(cols);
    const CharacterStats* s = stats();
    out["invisible"] = s ? s->is_invisible() : _remote_invisible;
    // The account's paragon level, which the emblem shows, not the points spent.
    out["paragon"] = paragon_total_points();
    return out;
}

void PlayerCharacter::apply_state_snapshot(const Variant& snapshot) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || is_controlled_here() || !snapshot.is_object()) return;
    if (!_identity_applied) {
        _held_snapshot = snapshot;
        return;
    }
    if (auto z = snapshot.find("zone");
        z != snapshot.end() && z->is_string() && z->get_ref<const std::string&>().size() <= ZONE_PATH_MAX)
        current_zone = z->get<std::string>();
    if (auto e = snapshot.find("equipped"); e != snapshot.end() && e->is_object()) {
        equipped_paths.clear();
        for (const auto& [slot, path] : e->items())
            if (path.is_string() && ItemData::slot_kind(slot)) equipped_paths[slot] = path.get<std::string>();
        apply_worn_paths();
    }
    if (auto sp = snapshot.find("spells"); sp != snapshot.end() && sp->is_array()) {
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
    if (const std::string title = cut_title(engine::variant_string(snapshot, "title", active_title));
        title != active_title) {
        active_title = title;
        refresh_nameplate_text();
    }
    if (auto c = snapshot.find("colors"); c != snapshot.end() && c->is_array() && c->size() == 4) {
        std::array<engine::Color, 4> wanted = colors;
        for (size_t i = 0; i < 4; ++i) wanted[i] = SaveManager::dict_to_color((*c)[i], colors[i]);
        if (wanted != colors) apply_color_list(wanted);
    }
    if (auto p = snapshot.find("paragon");
        p != snapshot.end() && p->is_number_integer() && p->get<int64_t>() != paragon_display_level) {
        paragon_display_level = std::max<int64_t>(0, p->get<int64_t>());
        refresh_paragon_emblem();
    }
    if (const bool unseen = engine::variant_bool(snapshot, "invisible", false); unseen != _remote_invisible) {
        _remote_invisible = unseen;
        refresh_invisibility();
    }
    refresh_visibility();
}

const engine::RemoteMethodTable& PlayerCharacter::remote_methods() const {
    using engine::Delivery;
    using engine::RemoteAccess;
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PlayerCharacter>()
            .include(state_remote_methods())
            .include(fields_remote_methods())
            .add("_report_cast", &PlayerCharacter::_report_cast)
            .add("_report_zone", &PlayerCharacter::_report_zone)
            .add("_network_zone", &PlayerCharacter::_network_zone)
            .add("_report_transform", &PlayerCharacter::_report_transform, RemoteAccess::anyone,
                 Delivery::unreliable_ordered)
            .add("_network_sync", &PlayerCharacter::_network_sync, RemoteAccess::server_only,
                 Delivery::unreliable_ordered)
            .add("_forced_move", &PlayerCharacter::_forced_move)
            .add("_forced_zone", &PlayerCharacter::_forced_zone)
            .add("_req_set_respawn", &PlayerCharacter::_req_set_respawn)
            .add("_sync_respawn", &PlayerCharacter::_sync_respawn, RemoteAccess::server_only);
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
        zone_default_spawn = position();
        respawn_position = position();
    }
    // The transform report closes every movement step; it does nothing where this process
    // does not control the avatar or plays offline. It runs after the walk child's step, so
    // a report never tells the step before (a click walk would start facing the old way).
    set_fixed_update_enabled(true);
    set_fixed_update_priority(TRANSFORM_REPORT_PRIORITY);
}

// ---------------------------------------------------------------------------------------
// Respawn point
// ---------------------------------------------------------------------------------------

void PlayerCharacter::set_respawn_point(engine::Vec2 pos, engine::Node* savepoint) {
    respawn_position = pos;
    if (!current_zone.empty()) respawn_zone = DungeonManager::strip_instance_key(current_zone);
    respawn_point_changed.emit(pos);
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_set_respawn",
                                           savepoint ? savepoint->name() : std::string());
        return;
    }
    if (network) network->save_manager().save_current_player();
}

void PlayerCharacter::_req_set_respawn(const std::string& savepoint_name) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return;
    const int sender = network->session()->sender_id();
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer() || hero_owner_of(this)) return;
    // The saved respawn point arrives with the save: a request before it would be overwritten.
    if (!server_state_ready || savepoint_name.size() > engine::FrameCodec::MAX_PATH_LENGTH) return;
    const int64_t now = now_msec();
    if (_last_respawn_request_msec >= 0 && now - _last_respawn_request_msec < RESPAWN_REQUEST_MIN_INTERVAL_MSEC) return;
    _last_respawn_request_msec = now;
    const auto* point = dynamic_cast<const engine::WorldNode*>(
        network->server_find_npc(this, "SavePoint", savepoint_name, "save_points"));
    if (point) {
        const engine::Vec2 at = point->global_position();
        const std::string zone = DungeonManager::strip_instance_key(current_zone);
        // The owner already shows this point: nothing to correct.
        if (at == respawn_position && zone == respawn_zone) return;
        respawn_position = at;
        respawn_zone = zone;
        respawn_point_changed.emit(at);
    }
    queue_respawn_sync();
}

void PlayerCharacter::queue_respawn_sync() {
    if (_respawn_sync_queued || !tree()) return;
    _respawn_sync_queued = true;
    at_frame_end(&PlayerCharacter::send_respawn_sync);
}

void PlayerCharacter::send_respawn_sync() {
    _respawn_sync_queued = false;
    auto* session = engine::MultiplayerSession::of(this);
    const int owner = authority_peer();
    if (session && session->has_transport() && session->is_peer_connected(owner))
        session->call_remote_to(owner, this, "_sync_respawn", respawn_zone, respawn_position);
}

void PlayerCharacter::at_frame_end(void (PlayerCharacter::*send)()) {
    if (engine::NodeTree* t = tree())
        t->call_deferred([self = engine::NodeRef<PlayerCharacter>(this), send] {
            if (PlayerCharacter* avatar = self.get()) (avatar->*send)();
        });
}

void PlayerCharacter::_sync_respawn(const std::string& zone, engine::Vec2 pos) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || session->sender_id() != engine::Transport::SERVER_PEER || !session->is_authority(this)) return;
    if (zone.size() > ZONE_PATH_MAX || !pos.is_finite()) return;
    respawn_zone = zone;
    respawn_position = pos;
    respawn_point_changed.emit(pos);
}

// ---------------------------------------------------------------------------------------
// CasterBody
// ---------------------------------------------------------------------------------------

void PlayerCharacter::set_last_direction_index(int index) {
    if (index >= 0 && index < engine::DIRECTION_COUNT) _animator.last_direction_index = index;
}

void PlayerCharacter::broadcast_spell_cast(int slot, engine::Vec2 point) {
    // The owner's client reports its cast; the server replays an accepted one to the
    // viewers itself, and offline nobody listens.
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || network->is_host() || !is_controlled_here()) return;
    if (auto* session = network->session(); session && session->has_transport())
        session->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_cast", static_cast<int64_t>(slot),
                                point);
}

engine::Node* PlayerCharacter::effect_parent() const { return get_parent(); }

// ---------------------------------------------------------------------------------------
// RecordedCharacter
// ---------------------------------------------------------------------------------------

CharacterState PlayerCharacter::recorded_state() const {
    CharacterState s;
    s.character_name = character_name;
    s.class_id = class_id;
    s.gender = gender;
    if (const CharacterStats* st = stats()) {
        s.level = st->level;
        s.xp = st->xp;
    }
    s.sivres = inventory().sivres;
    s.tutorial_done = tutorial_done;
    s.tutorial = tutorial_state;
    s.titles = titles;
    s.active_title = active_title;
    s.passives = passives;
    s.paragon_points = paragon_points;
    s.paragon_seeded = paragon_seeded;
    s.current_scene = DungeonManager::strip_instance_key(current_zone);
    s.has_position = true;
    s.position = position();
    s.respawn_scene = respawn_zone;
    s.has_respawn_position = !respawn_zone.empty();
    s.respawn_position = respawn_position;
    s.colors = colors;
    for (const auto& spell : spell_slots) s.equipped_spells.push_back(spell ? spell->resource_path : std::string());
    s.potion_slots = inventory().potion_slots;
    s.bag = inventory().items;
    for (const auto& [slot, item] : inventory().equipped) s.equipped.emplace_back(slot, item);
    s.unreadable_bag = inventory().unreadable_bag();
    s.unreadable_equipped = inventory().unreadable_equipped();
    return s;
}

void PlayerCharacter::set_identity(const std::string& name, const std::string& new_class_id,
                                   const std::string& new_gender) {
    character_name = name;
    class_id = new_class_id;
    gender = new_gender;
}

void PlayerCharacter::on_exit_tree() {
    // Loads still under way are the network manager's to finish and keep.
    if (_pending_visuals)
        if (NetworkManager* network = NetworkManager::of(this))
            network->visibility().adopt_threaded_loads<engine::SpriteFrameSet>(_pending_visuals->paths);
    _pending_visuals.reset();
    engine::WorldNode::on_exit_tree();
}

void PlayerCharacter::apply_class(const Variant& info) {
    class_info = info;
    if (is_remote_avatar())
        defer_class_visuals(info);
    else
        apply_class_visuals(info);
}

void PlayerCharacter::sync_level(int64_t level) {
    if (CharacterStats* s = stats()) s->sync_level(level);
}

void PlayerCharacter::set_experience(int64_t xp) {
    if (CharacterStats* s = stats()) s->xp = xp;
}

void PlayerCharacter::set_sivres(int64_t value) { inventory().sivres = value; }

void PlayerCharacter::set_tutorial(bool done, const Variant& state) {
    tutorial_done = done;
    tutorial_state = state;
}

void PlayerCharacter::set_titles(const std::vector<std::string>& list, const std::string& active) {
    // A saved list is cut as a granted title is, or a padded or overlong one could never be
    // revoked (revoke looks for the cut form).
    titles.clear();
    for (const std::string& title : list) {
        std::string cut = cut_title(title);
        if (!cut.empty() && std::find(titles.begin(), titles.end(), cut) == titles.end())
            titles.push_back(std::move(cut));
    }
    active_title = cut_title(active);
}

void PlayerCharacter::set_respawn(const std::string& zone, engine::Vec2 position) {
    respawn_zone = zone;
    respawn_position = position;
}

void PlayerCharacter::apply_colors(const std::array<engine::Color, 4>& list, const Variant&) {
    colors = list;
    recolor_body();
}

void PlayerCharacter::set_spell_slots(const std::vector<SpellRef>& slots) { spell_slots = slots; }

void PlayerCharacter::set_potion_slots(const std::array<std::string, 3>& slots) { inventory().potion_slots = slots; }

void PlayerCharacter::set_bag(std::vector<ItemData> items) { inventory().items = std::move(items); }

void PlayerCharacter::restore_equipped(const std::string& slot_id, ItemData item) {
    inventory().restore_equipped(slot_id, std::move(item));
}

void PlayerCharacter::set_passives(const std::vector<std::string>& list) {
    passives = list;
    refresh_passive_bonuses();
}

void PlayerCharacter::set_paragon(const Variant& points, bool seeded) {
    paragon_points = points.is_object() ? points : Variant::object();
    paragon_seeded = seeded;
    refresh_paragon_bonuses();
}

void PlayerCharacter::keep_unreadable_items(const Variant& bag, const Variant& equipped) {
    inventory().keep_unreadable(bag, equipped);
}

void PlayerCharacter::register_class(engine::ClassRegistry& registry) {
    registry.add_class<PlayerCharacter>("PlayerCharacter", "WorldNode");
}

}  // namespace velmora::game
