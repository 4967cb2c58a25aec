#include "game/player/player_character.hpp"

#include "engine/core/resource_cache.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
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
    if (_held_snapshot) {
        Variant held = std::move(*_held_snapshot);
        _held_snapshot.reset();
        apply_state_snapshot(held);
    }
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
    out["invisible"] = s ? s->is_invisible() : invisible;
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
    active_title = engine::variant_string(snapshot, "title", active_title);
    if (auto c = snapshot.find("colors"); c != snapshot.end() && c->is_array() && c->size() == 4)
        for (size_t i = 0; i < 4; ++i) colors[i] = SaveManager::dict_to_color((*c)[i], colors[i]);
    invisible = engine::variant_bool(snapshot, "invisible", invisible);
    if (auto p = snapshot.find("paragon"); p != snapshot.end() && p->is_number_integer())
        paragon_total = p->get<int64_t>();
    refresh_visibility();
}

// ---------------------------------------------------------------------------------------
// Zone
// ---------------------------------------------------------------------------------------

void PlayerCharacter::set_current_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && network->is_host()) {
        // The server moves what it controls itself and tells the peers.
        server_zone_report(zone_path, 0);
        return;
    }
    current_zone = zone_path;
    refresh_visibility();
    if (!network || !network->is_active()) return;
    network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_zone", zone_path);
}

void PlayerCharacter::_report_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return;
    const int sender = network->session()->sender_id();
    // A local call (0) would pass as the server's own; only a peer reaches this remotely.
    if (sender <= engine::Transport::SERVER_PEER) return;
    server_zone_report(zone_path, sender);
}

void PlayerCharacter::server_zone_report(const std::string& zone_path, int sender) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host() || is_queued_for_deletion()) return;
    // Only the owner moves its avatar; 0 is the server's own call.
    if (sender != 0 && sender != authority_peer()) return;
    if (zone_path.size() > ZONE_PATH_MAX) return;
    if (sender != 0) network->mark_active(sender);
    const bool changed = zone_path != current_zone;
    if (changed && sender != 0 && !network->spawning().server_accept_zone_change(*this, zone_path, sender)) return;
    if (auto* session = network->session(); session && session->has_transport())
        session->call_remote(this, "_network_zone", zone_path);
    server_apply_zone(zone_path);
    if (changed && network->spawning().hooks().leader_zone_changed)
        network->spawning().hooks().leader_zone_changed(*this);
}

void PlayerCharacter::_network_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || network->is_host() || zone_path.size() > ZONE_PATH_MAX) return;
    auto* session = network->session();
    const int sender = session ? session->sender_id() : 0;
    if (sender > engine::Transport::SERVER_PEER) return;
    // The controlling client set its zone itself.
    if (is_controlled_here()) return;
    current_zone = zone_path;
    refresh_visibility();
}

void PlayerCharacter::server_apply_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return;
    const bool changed = zone_path != current_zone;
    current_zone = zone_path;
    network->zones().ensure_zone_loaded(zone_path);
    if (network->is_dedicated_server) network->zones().place_in_zone_space(this);
    if (changed) network->visibility().on_avatar_zone_changed(this);
}

void PlayerCharacter::refresh_visibility() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || is_controlled_here()) return;
    if (auto shown = network->visibility().drawn_here(current_zone)) set_visible(*shown);
}

const engine::RemoteMethodTable& PlayerCharacter::remote_methods() const {
    static const engine::RemoteMethodTable table = engine::RemoteMethodTable::build<PlayerCharacter>()
                                                       .include(state_remote_methods())
                                                       .add("_report_zone", &PlayerCharacter::_report_zone)
                                                       .add("_network_zone", &PlayerCharacter::_network_zone);
    return table;
}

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

void PlayerCharacter::apply_class(const Variant& info) { class_info = info; }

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
    titles = list;
    active_title = active;
}

void PlayerCharacter::set_respawn(const std::string& zone, engine::Vec2 position) {
    respawn_zone = zone;
    respawn_position = position;
}

void PlayerCharacter::apply_colors(const std::array<engine::Color, 4>& list, const Variant&) { colors = list; }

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
