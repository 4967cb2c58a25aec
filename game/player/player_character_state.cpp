// PlayerCharacter, its state: titles, passives and paragon points with their statistic
// bonuses, and death with the respawn the authority decides.
#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/render/font_library.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/data/character_sound_profile.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/paragon_system.hpp"
#include "game/data/passive_system.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"
#include "game/zone/sound_fx.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// Longest spell path a broadcast may name (packaged paths are far shorter).
constexpr size_t MAX_SPELL_PATH_BYTES = 512;

constexpr const char* SLOT_INVALID = "Emplacement de passif invalide.";
constexpr const char* SLOT_LOCKED = "Cet emplacement de passif se débloque au niveau %d.";
constexpr const char* PASSIVE_UNKNOWN = "Passif inconnu.";
constexpr const char* PASSIVE_LEVEL = "Ce passif demande le niveau %d.";
constexpr const char* NEED_REST =
    "Repose-toi pour changer de passifs : vitalité et mana au maximum, aucun sort en recharge.";
constexpr const char* HERO_PARAGON = "Les points de parangon d'un héros se répartissent depuis la fiche de son meneur.";
constexpr const char* NOTHING_TO_RESET = "Aucun point de parangon à réinitialiser.";
constexpr const char* RESET_COST = "Il te faut %d sivres pour réinitialiser tes points de parangon.";
constexpr const char* RESET_DONE = "Points de parangon réinitialisés.";
constexpr const char* RESET_DONE_COST = "Points de parangon réinitialisés (-%d sivres).";
constexpr const char* TOO_MANY_KEYS = "Répartition de parangon refusée.";

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The French lines count with %d: an amount past that range shows as its largest value.
int shown_amount(int64_t amount) {
    return static_cast<int>(std::clamp<int64_t>(amount, 0, std::numeric_limits<int>::max()));
}

Variant allocation_variant(const ParagonAllocation& allocation) {
    Variant out = Variant::object();
    for (const auto& [stat, points] : allocation) out[stat] = points;
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Requests: who may ask
// ---------------------------------------------------------------------------------------

bool PlayerCharacter::from_server() const {
    const NetworkManager* network = NetworkManager::of(this);
    const engine::MultiplayerSession* session = network ? network->session() : nullptr;
    return network && !network->is_host() && session && session->sender_id() == engine::Transport::SERVER_PEER;
}

bool PlayerCharacter::state_request_from_owner() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return false;
    const engine::MultiplayerSession* session = network->session();
    const int sender = session ? session->sender_id() : 0;
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer()) return false;
    network->mark_active(sender);
    if (!server_state_ready) return false;
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    if (now - _state_request_window_msec >= 1000) {
        _state_request_window_msec = now;
        _state_requests_in_window = 0;
    }
    return ++_state_requests_in_window <= STATE_REQUESTS_PER_SECOND;
}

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
    if (text.size() > Loc::MESSAGE_LENGTH_MAX || !engine::is_valid_utf8(text)) return;
    state_refusal.emit(Loc::translate_message(text));
    network->show_system_message(Loc::translate_message(text));
}

// ---------------------------------------------------------------------------------------
// Titles
// ---------------------------------------------------------------------------------------

std::string PlayerCharacter::cut_title(std::string_view title) {
    title = trimmed(title);
    if (!engine::is_valid_utf8(title)) return {};
    // Cut between code points: a split accent would make every frame carrying it invalid.
    title = title.substr(0, engine::utf8_offset(title, MAX_TITLE_LENGTH));
    return std::string(trimmed(title));
}

void PlayerCharacter::request_set_title(const std::string& title) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_set_title", title);
        return;
    }
    server_set_active_title(title);
}

void PlayerCharacter::_req_set_title(const std::string& title) {
    if (!state_request_from_owner()) return;
    server_set_active_title(title);
}

void PlayerCharacter::server_set_active_title(const std::string& title) {
    if (!title.empty() && std::find(titles.begin(), titles.end(), title) == titles.end()) return;
    if (title == active_title) return;
    active_title = title;
    publish_title();
}

bool PlayerCharacter::server_grant_title(const std::string& title) {
    const std::string cut = cut_title(title);
    if (cut.empty() || titles.size() >= MAX_TITLES || std::find(titles.begin(), titles.end(), cut) != titles.end())
        return false;
    titles.push_back(cut);
    // The shown title is unchanged: only the owner's list is news.
    publish_title(false);
    return true;
}

bool PlayerCharacter::server_revoke_title(const std::string& title) {
    // Revoked as granted: the same trim and cut find the stored title.
    const std::string cut = cut_title(title);
    auto it = std::find(titles.begin(), titles.end(), cut);
    if (cut.empty() || it == titles.end()) return false;
    titles.erase(it);
    const bool shown = active_title == cut;
    if (shown) active_title.clear();
    publish_title(shown);
    return true;
}

void PlayerCharacter::publish_title(bool shown_changed) {
    titles_changed.emit();
    refresh_nameplate_text();
    if (engine::MultiplayerSession* session = server_session()) {
        if (const std::vector<int> to = viewer_peers(); shown_changed && !to.empty())
            session->call_remote_many(to, this, "_network_title", active_title);
        queue_private_sync(SYNC_OTHER);
    }
}

void PlayerCharacter::_network_title(const std::string& title) {
    if (!from_server()) return;
    const std::string cut = cut_title(title);
    if (cut == active_title) return;
    active_title = cut;
    refresh_nameplate_text();
    titles_changed.emit();
}

// ---------------------------------------------------------------------------------------
// Passives and paragon
// ---------------------------------------------------------------------------------------

void PlayerCharacter::apply_totals(std::map<std::string, double>& applied,
                                   const std::vector<std::pair<std::string, double>>& totals) {
    CharacterStats* s = stats();
    if (!s) return;
    // One net change per stat: a refresh that ends where it began moves nothing.
    std::map<std::string, double> change;
    for (const auto& [stat, amount] : applied) change[stat] -= amount;
    applied.clear();
    for (const auto& [stat, amount] : totals) {
        if (amount == 0.0 || !std::isfinite(amount)) continue;
        applied[stat] += amount;
        change[stat] += amount;
    }
    for (const auto& [stat, amount] : change)
        if (amount != 0.0) s->apply_stat_delta(stat, amount);
}

std::string PlayerCharacter::server_set_passive(int slot, const std::string& passive_id) {
    const CharacterStats* s = stats();
    const int level = s ? static_cast<int>(s->level) : 1;
    if (slot < 0 || slot >= PassiveSystem::SLOT_COUNT) return SLOT_INVALID;
    if (slot >= PassiveSystem::unlocked_slots(level))
        return engine::format_text(SLOT_LOCKED, PassiveSystem::SLOT_LEVELS[static_cast<size_t>(slot)]);
    if (!passive_id.empty() && !PassiveSystem::is_available(passive_id, class_id, std::nullopt)) return PASSIVE_UNKNOWN;
    if (!passive_id.empty() && level < PassiveSystem::required_level(passive_id))
        return engine::format_text(PASSIVE_LEVEL, PassiveSystem::required_level(passive_id));
    passives.resize(PassiveSystem::SLOT_COUNT);
    if (passives[static_cast<size_t>(slot)] == passive_id) return {};
    if (s && (s->vitality < s->effective_max_vitality() || s->mana < s->effective_max_mana())) return NEED_REST;
    if (!passive_id.empty())
        for (std::string& other : passives)
            if (other == passive_id) other.clear();
    passives[static_cast<size_t>(slot)] = passive_id;
    refresh_passive_bonuses();
    passives_changed.emit();
    queue_private_sync(SYNC_STATS | SYNC_OTHER);
    return {};
}

void PlayerCharacter::refresh_passive_bonuses() {
    const CharacterStats* s = stats();
    const auto clean = PassiveSystem::sanitized(passives, s ? static_cast<int>(s->level) : 1, class_id);
    passives.assign(clean.begin(), clean.end());
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    apply_totals(_applied_passive_totals, PassiveSystem::totals(passives));
}

void PlayerCharacter::request_set_passive(int slot, const std::string& passive_id) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_set_passive", slot, passive_id);
        return;
    }
    if (std::string refusal = server_set_passive(slot, passive_id); !refusal.empty()) refuse_owner(refusal);
}

void PlayerCharacter::_req_set_passive(int slot, const std::string& passive_id) {
    if (!state_request_from_owner()) return;
    if (std::string refusal = server_set_passive(slot, passive_id); !refusal.empty()) {
        // The owner's slots go back to the server's.
        queue_private_sync(SYNC_OTHER);
        refuse_owner(refusal);
    }
}

void PlayerCharacter::refresh_paragon_bonuses() {
    const ParagonAllocation clean = ParagonSystem::cleaned(paragon_points);
    paragon_points = allocation_variant(clean);
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    apply_totals(_applied_paragon_totals, ParagonSystem::totals(clean));
}

std::string PlayerCharacter::server_set_paragon_points(const Variant& wanted) {
    if (hero_owner_of(this)) return HERO_PARAGON;
    if (!wanted.is_object() || wanted.size() > MAX_PARAGON_KEYS) return TOO_MANY_KEYS;
    const ParagonAllocation current = ParagonSystem::cleaned(paragon_points);
    const ParagonAllocation next = ParagonSystem::cleaned(wanted);
    if (std::string refusal = ParagonSystem::validate(current, next, paragon_total_points()); !refusal.empty())
        return refusal;
    if (allocation_variant(next) == allocation_variant(current)) return {};
    paragon_points = allocation_variant(next);
    refresh_paragon_bonuses();
    paragon_changed.emit();
    queue_private_sync(SYNC_STATS);
    return {};
}

std::string PlayerCharacter::server_reset_paragon(PlayerCharacter* payer) {
    if (hero_owner_of(this) && !payer) return HERO_PARAGON;
    if (!payer) payer = this;
    const ParagonAllocation current = ParagonSystem::cleaned(paragon_points);
    if (current.empty()) return NOTHING_TO_RESET;
    const int64_t cost = ParagonSystem::reset_cost(current);
    if (payer->inventory().sivres < cost) return engine::format_text(RESET_COST, shown_amount(cost));
    payer->inventory().add_sivres(-cost);
    paragon_points = Variant::object();
    refresh_paragon_bonuses();
    paragon_changed.emit();
    queue_private_sync(SYNC_STATS | SYNC_INVENTORY);
    if (payer != this) payer->queue_private_sync(SYNC_INVENTORY);
    return {};
}

void PlayerCharacter::request_paragon_points(const Variant& wanted) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_paragon_points", wanted);
        return;
    }
    if (std::string refusal = server_set_paragon_points(wanted); !refusal.empty()) refuse_owner(refusal);
}

void PlayerCharacter::_req_paragon_points(const Variant& wanted) {
    if (!state_request_from_owner()) return;
    if (std::string refusal = server_set_paragon_points(wanted); !refusal.empty()) {
        queue_private_sync(SYNC_STATS);
        refuse_owner(refusal);
    }
}

void PlayerCharacter::request_paragon_reset() {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_paragon_reset");
        return;
    }
    const std::string refusal = server_reset_paragon();
    refuse_owner(refusal.empty() ? RESET_DONE : refusal);
}

void PlayerCharacter::_req_paragon_reset() {
    if (!state_request_from_owner()) return;
    // The price is the one of the allocation before it goes.
    const int64_t cost = ParagonSystem::reset_cost(ParagonSystem::cleaned(paragon_points));
    const std::string refusal = server_reset_paragon();
    if (!refusal.empty()) queue_private_sync(SYNC_STATS);
    refuse_owner(refusal.empty() ? engine::format_text(RESET_DONE_COST, shown_amount(cost)) : refusal);
}

// ---------------------------------------------------------------------------------------
// Death and respawn
// ---------------------------------------------------------------------------------------

void PlayerCharacter::watch_state() {
    CharacterStats* s = stats();
    if (_state_watched || !s) return;
    _state_watched = true;
    // The statistics are a child of the avatar: they go with it, and so do these links.
    s->died.connect([this] {
        on_death();
        play_death_sound();
    });
    s->took_damage.connect([this](double) {
        play_hurt_sound();
        mark_in_combat();
    });
    // The owner's client shows its own buffs from the server's word.
    s->stats_changed.connect([this] {
        queue_buff_mirror();
        refresh_invisibility();
    });
}

void PlayerCharacter::queue_buff_mirror() {
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    if (_buff_mirror_queued || !network || !network->is_host() || !session || !session->has_transport() || !tree() ||
        authority_peer() <= engine::Transport::SERVER_PEER)
        return;
    _buff_mirror_queued = true;
    at_frame_end(&PlayerCharacter::send_buff_mirror);
}

void PlayerCharacter::send_buff_mirror() {
    _buff_mirror_queued = false;
    CharacterStats* s = stats();
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    if (!s || !session || !session->is_peer_connected(authority_peer())) return;
    engine::Variant entries = s->build_effect_entries();
    std::vector<std::pair<std::string, double>> rows;
    for (const engine::Variant& e : entries)
        if (e.is_array() && e.size() >= 2 && e[0].is_string() && e[1].is_number())
            rows.emplace_back(e[0].get<std::string>(), e[1].get<double>());
    // The owner counts its copy down itself: only another spell or a moved end is news.
    const double elapsed = static_cast<double>(now_msec() - _mirrored_buffs_msec) / 1000.0;
    bool same = rows.size() == _mirrored_buffs.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].first == _mirrored_buffs[i].first &&
               std::abs(rows[i].second - (_mirrored_buffs[i].second - elapsed)) <= BUFF_MIRROR_SLACK_SECONDS;
    if (same) return;
    _mirrored_buffs = std::move(rows);
    _mirrored_buffs_msec = now_msec();
    session->call_remote_to(authority_peer(), this, "_mirror_buffs", entries);
}

void PlayerCharacter::_mirror_buffs(const engine::Variant& entries) {
    if (!from_server() || !entries.is_array() || entries.size() > MAX_MIRRORED_BUFFS) return;
    if (CharacterStats* s = stats()) s->apply_mirror_buffs(entries);
}

const CharacterSoundProfile* PlayerCharacter::sound_profile() {
    const std::string key = class_id + "_" + gender;
    if (key != _sound_profile_key) {
        _sound_profile_key = key;
        _sound_profile = CharacterSoundProfile::for_character(class_id, gender);
    }
    return _sound_profile.get();
}

void PlayerCharacter::play_hurt_sound() {
    const CharacterStats* s = stats();
    if (!s || s->vitality <= 0.0) return;
    // Online only the player's own avatar cries out; offline every avatar does.
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && network->local_player.get() != this) return;
    const CharacterSoundProfile* profile = sound_profile();
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    if (!profile || now < _next_hurt_sound_msec) return;
    static engine::Random rng;
    const auto sound = profile->pick_hurt_sound(rng);
    if (!sound) return;
    _next_hurt_sound_msec = now + static_cast<int64_t>(profile->hurt_min_interval * 1000.0);
    SoundFX::play_at(get_parent(), *sound, global_position(), profile->volume_db, profile->pitch_variation);
}

void PlayerCharacter::play_death_sound() {
    const CharacterSoundProfile* profile = sound_profile();
    if (!profile || profile->death_sound.empty()) return;
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active()) {
        const auto* own = dynamic_cast<const PlayerCharacter*>(network->local_player.get());
        if (!own ||
            DungeonManager::strip_instance_key(own->current_zone) != DungeonManager::strip_instance_key(current_zone))
            return;
    }
    SoundFX::play_at(get_parent(), profile->death_sound, global_position(), profile->volume_db, 0.0);
}

void PlayerCharacter::on_death() {
    is_dead = true;
    // Heroes come back by their manager's revive; a replica waits for the authority's word.
    if (hero_owner_of(this)) return;
    const NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    // The countdown belongs to the avatar: freed with it, started once per death.
    auto* timer = dynamic_cast<engine::Timer*>(find_child(RESPAWN_TIMER));
    if (!timer) {
        auto made = std::make_unique<engine::Timer>(RESPAWN_TIMER);
        made->set_one_shot(true);
        timer = add_child(std::move(made));
        timer->timeout.connect([this] { respawn(); });
    }
    if (timer->is_stopped()) timer->start(RESPAWN_DELAY);
}

PlayerCharacter::RespawnTarget PlayerCharacter::respawn_target() const {
    const std::string here = DungeonManager::strip_instance_key(current_zone);
    if (DungeonManager::is_dungeon_zone(here) || DungeonManager::is_arena_zone(here)) {
        std::string back = DungeonManager::return_scene_of(here);
        return {back.empty() ? std::string(SaveManager::WORLD_SCENE) : back, std::nullopt};
    }
    if (!respawn_zone.empty()) return {respawn_zone, respawn_position};
    return {std::string(SaveManager::WORLD_SCENE), std::nullopt};
}

void PlayerCharacter::respawn() {
    CharacterStats* s = stats();
    if (!s || !s->is_dead || hero_owner_of(this)) return;
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    RespawnTarget target = respawn_target();
    const bool leaves = target.zone != DungeonManager::strip_instance_key(current_zone);
    engine::Vec2 point = position();
    if (target.position)
        point = *target.position;
    else if (network)
        point = network->spawning().zone_spawn_point(target.zone).value_or(point);
    s->revive();
    is_dead = false;
    set_position(point);
    if (network && network->is_host()) {
        // The owner's next reports are judged from the point the server chose.
        server_reset_move_ref(point);
        // The server moves the avatar itself; its owner and viewers are told where.
        if (leaves) server_apply_zone(target.zone);
        if (auto* session = network->session(); session && session->has_transport())
            session->call_remote(this, "_network_respawn", target.zone, point.x, point.y);
        return;
    }
    if (leaves && tree()) {
        if (network) network->spawning().respawn_override = point;
        ZoneLoader::change_scene(tree(), target.zone);
    }
}

void PlayerCharacter::_network_respawn(const std::string& zone, double x, double y) {
    if (!from_server()) return;
    NetworkManager* network = NetworkManager::of(this);
    if (zone.size() > ZONE_PATH_MAX || !std::isfinite(x) || !std::isfinite(y)) return;
    is_dead = false;
    if (CharacterStats* s = stats()) {
        s->is_dead = false;
        s->vitality = s->effective_max_vitality();
        s->mana = s->effective_max_mana();
    }
    const engine::Vec2 point{x, y};
    set_position(point);
    if (!is_controlled_here()) return;
    engine::log_info(
        engine::format_text("[AVATAR] %s réapparaît : %s (%.0f, %.0f)", character_name.c_str(), zone.c_str(), x, y));
    // The own avatar follows the server into the zone it chose.
    if (zone != DungeonManager::strip_instance_key(current_zone) && tree()) {
        network->spawning().respawn_override = point;
        ZoneLoader::change_scene(tree(), zone);
    }
}

// ---------------------------------------------------------------------------------------
// Spell slots
// ---------------------------------------------------------------------------------------

std::shared_ptr<const ClassSpellbook> PlayerCharacter::class_spellbook() const {
    const std::string path = engine::variant_string(class_info, "spellbook");
    return path.empty() ? nullptr : ClassSpellbook::load(path);
}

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
        if (!spell || spell->is_ultimate || (s && s->level < spell->level_required)) return SPELL_REFUSED;
    }
    if (spell_slots.size() < static_cast<size_t>(ORDINARY_SPELL_SLOTS)) spell_slots.resize(ORDINARY_SPELL_SLOTS);
    if (spell_slots[static_cast<size_t>(slot)] == spell) return {};
    if (const CharacterStats* s = stats();
        s && (s->vitality < s->effective_max_vitality() || s->mana < s->effective_max_mana()))
        return SPELL_REFUSED;
    // Cooldowns are per slot: the same spell in two slots would cast twice as often.
    for (int other = 0; other < ORDINARY_SPELL_SLOTS; ++other)
        if (other != slot && spell && spell_slots[static_cast<size_t>(other)] == spell) {
            spell_slots[static_cast<size_t>(other)] = nullptr;
            queue_spell_broadcast(other);
        }
    spell_slots[static_cast<size_t>(slot)] = spell;
    queue_spell_broadcast(slot);
    queue_private_sync(SYNC_OTHER);
    return {};
}

void PlayerCharacter::queue_spell_broadcast(int slot) {
    NetworkManager* network = NetworkManager::of(this);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    if (!network || !network->is_host() || !session || !session->has_transport() || !tree()) return;
    const SpellRef& spell = spell_slots[static_cast<size_t>(slot)];
    const bool first = _spell_broadcasts.empty();
    _spell_broadcasts[slot] = spell ? spell->resource_path : std::string();
    if (first) at_frame_end(&PlayerCharacter::flush_spell_broadcasts);
}

void PlayerCharacter::flush_spell_broadcasts() {
    NetworkManager* manager = NetworkManager::of(this);
    engine::MultiplayerSession* link = manager ? manager->session() : nullptr;
    for (const auto& [changed, path] : _spell_broadcasts)
        if (link) link->call_remote(this, "_network_spell_equip", changed, path);
    _spell_broadcasts.clear();
}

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
    if (std::string refusal = server_equip_spell(slot, spell_path); !refusal.empty()) {
        refuse_owner(refusal);
        // The owner's slots go back with its next private state.
        queue_private_sync(SYNC_OTHER);
    }
}

void PlayerCharacter::_network_spell_equip(int slot, const std::string& spell_path) {
    if (!from_server()) return;
    // The ultimate's slot too: the server fills it as the level allows.
    // The owner's slots come with its private state.
    if (slot < 0 || slot >= SPELL_SLOT_TOTAL || spell_path.size() > MAX_SPELL_PATH_BYTES || is_controlled_here())
        return;
    if (spell_slots.size() < static_cast<size_t>(SPELL_SLOT_TOTAL)) spell_slots.resize(SPELL_SLOT_TOTAL);
    auto& cache = engine::ResourceCache::shared();
    spell_slots[static_cast<size_t>(slot)] = !spell_path.empty() && CharacterRecord::is_spell_path(spell_path, cache)
                                                 ? SpellData::load(spell_path, cache)
                                                 : nullptr;
    spells_mirrored.emit();
}

const engine::RemoteMethodTable& PlayerCharacter::state_remote_methods() {
    using engine::RemoteAccess;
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
            .add("_network_colors", &PlayerCharacter::_network_colors, RemoteAccess::server_only);
    return table;
}

// ---------------------------------------------------------------------------------------
// Ultimate
// ---------------------------------------------------------------------------------------

SpellRef PlayerCharacter::ultimate_spell() const {
    return spell_slots.size() > static_cast<size_t>(ULTIMATE_INDEX) ? spell_slots[ULTIMATE_INDEX] : nullptr;
}

SpellRef PlayerCharacter::class_ultimate() const {
    const auto book = class_spellbook();
    if (!book) return nullptr;
    for (const SpellRef& spell : book->spells)
        if (spell && spell->is_ultimate) return spell;
    return nullptr;
}

void PlayerCharacter::refresh_ultimate_slot() {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    if (spell_slots.size() < static_cast<size_t>(SPELL_SLOT_TOTAL)) spell_slots.resize(SPELL_SLOT_TOTAL);
    bool changed = false;
    for (int slot = 0; slot < ULTIMATE_INDEX; ++slot)
        if (const SpellRef& spell = spell_slots[static_cast<size_t>(slot)]; spell && spell->is_ultimate) {
            spell_slots[static_cast<size_t>(slot)] = nullptr;
            queue_spell_broadcast(slot);
            changed = true;
        }
    SpellRef wanted = class_ultimate();
    if (const CharacterStats* s = stats(); wanted && s && s->level < wanted->level_required) wanted = nullptr;
    if (spell_slots[ULTIMATE_INDEX] != wanted) {
        spell_slots[ULTIMATE_INDEX] = wanted;
        queue_spell_broadcast(ULTIMATE_INDEX);
        changed = true;
    }
    if (changed) queue_private_sync(SYNC_OTHER);
}

void PlayerCharacter::add_ultimate_mana(double mana) {
    if (!std::isfinite(mana) || mana <= 0.0 || !ultimate_spell()) return;
    // The owner's client only hears the charge the server counts.
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_state_authority()) return;
    const int64_t now = now_msec();
    if (now - _last_combat_msec <= ULTIMATE_COMBAT_WINDOW_MSEC) {
        credit_ultimate(mana);
        return;
    }
    // Out of combat the mana waits: it counts if a fight starts within the window.
    if (now - _pending_ult_mana_msec > ULTIMATE_COMBAT_WINDOW_MSEC) _pending_ult_mana = 0.0;
    _pending_ult_mana += mana;
    _pending_ult_mana_msec = now;
}

void PlayerCharacter::mark_in_combat() {
    const int64_t now = now_msec();
    _last_combat_msec = now;
    const double pending = std::exchange(_pending_ult_mana, 0.0);
    if (pending > 0.0 && now - _pending_ult_mana_msec <= ULTIMATE_COMBAT_WINDOW_MSEC) credit_ultimate(pending);
}

void PlayerCharacter::credit_ultimate(double mana) {
    if (is_dead || avatar_is_dead() || _ultimate_charge >= 1.0) return;
    _ultimate_charge = std::min(1.0, _ultimate_charge + mana / (ULTIMATE_MANA_PER_PERCENT * 100.0));
    ultimate_charge_changed.emit(_ultimate_charge);
    schedule_ultimate_push();
}

void PlayerCharacter::consume_ultimate_charge() {
    _ultimate_charge = 0.0;
    ultimate_charge_changed.emit(_ultimate_charge);
    if (server_session()) push_ultimate_charge();
}

void PlayerCharacter::schedule_ultimate_push() {
    if (_ult_sync_pending || !server_session()) return;
    _ult_sync_pending = true;
    // Credits within the delay only change the value the one push carries.
    own_timer(ULTIMATE_SYNC_TIMER, true, [this] { push_ultimate_charge(); })->start(ULTIMATE_SYNC_DELAY);
}

void PlayerCharacter::push_ultimate_charge() {
    _ult_sync_pending = false;
    if (auto* timer = dynamic_cast<engine::Timer*>(find_child(ULTIMATE_SYNC_TIMER))) timer->stop();
    engine::MultiplayerSession* session = server_session();
    const int owner = authority_peer();
    if (!session || !is_inside_tree() || hero_owner_of(this) || owner <= engine::Transport::SERVER_PEER ||
        !session->is_peer_connected(owner))
        return;
    session->call_remote_to(owner, this, "_receive_ultimate_charge", _ultimate_charge);
}

void PlayerCharacter::_receive_ultimate_charge(double value) {
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    if (!from_server() || !session || !session->is_authority(this) || !std::isfinite(value)) return;
    _ultimate_charge = std::clamp(value, 0.0, 1.0);
    ultimate_charge_changed.emit(_ultimate_charge);
}

// ---------------------------------------------------------------------------------------
// Paragon level, invisibility and colours
// ---------------------------------------------------------------------------------------

int64_t PlayerCharacter::paragon_total_points() const {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && network->is_host() && !paragon_account.empty())
        return network->paragon().paragon_level(paragon_account);
    return paragon_level;
}

void PlayerCharacter::refresh_invisibility() {
    const CharacterStats* s = stats();
    const bool own = s && s->is_invisible();
    if (engine::MultiplayerSession* session = server_session(); session && own != _invisible_sent) {
        _invisible_sent = own;
        if (const std::vector<int> to = viewer_peers(); !to.empty())
            session->call_remote_many(to, this, "_network_invisible", own);
    }
    const bool unseen = own || _remote_invisible;
    if (unseen == _invisible_shown) return;
    _invisible_shown = unseen;
    // The whole avatar: body, accessories and plate inherit it.
    engine::Color look = modulate();
    look.a = unseen ? INVISIBLE_ALPHA : 1.0;
    set_modulate(look);
}

void PlayerCharacter::_network_invisible(bool unseen) {
    if (!from_server()) return;
    _remote_invisible = unseen;
    refresh_invisibility();
}

void PlayerCharacter::apply_color_list(const std::array<engine::Color, 4>& list) {
    apply_colors(list, SaveManager::get_recolor_reference(class_id, gender));
    colors_changed.emit();
}

void PlayerCharacter::server_set_colors(const std::vector<engine::Color>& list) {
    if (list.size() != colors.size()) return;
    std::array<engine::Color, 4> next{};
    std::copy(list.begin(), list.end(), next.begin());
    apply_color_list(next);
    engine::MultiplayerSession* session = server_session();
    if (!session) return;
    Variant wire = Variant::array();
    for (const engine::Color& c : next) wire.push_back(SaveManager::color_to_dict(c));
    // The owner hears them too: colours are no part of the private state.
    if (const std::vector<int> to = viewer_peers(); !to.empty())
        session->call_remote_many(to, this, "_network_colors", wire);
}

void PlayerCharacter::_network_colors(const Variant& list) {
    if (!from_server() || !list.is_array() || list.size() != colors.size()) return;
    std::array<engine::Color, 4> next = colors;
    for (size_t i = 0; i < next.size(); ++i) next[i] = SaveManager::dict_to_color(list[i], colors[i]);
    apply_color_list(next);
}

// ---------------------------------------------------------------------------------------
// Name plate
// ---------------------------------------------------------------------------------------

NicknameBackground* PlayerCharacter::nameplate() const {
    return dynamic_cast<NicknameBackground*>(find_child(NicknameBackground::NODE_NAME));
}

bool PlayerCharacter::toggle_names_visible(engine::NodeTree& tree) {
    names_visible = !names_visible;
    for (const char* group : {"player", "hero"})
        for (engine::Node* node : tree.nodes_in_group(group))
            if (auto* avatar = dynamic_cast<PlayerCharacter*>(node)) avatar->refresh_nameplate_visibility();
    return names_visible;
}

void PlayerCharacter::setup_nameplate() {
    const NetworkManager* network = NetworkManager::of(this);
    // The dedicated server draws nothing.
    if (network && network->is_dedicated_server) return;
    NicknameBackground* plate = nameplate();
    if (!plate) {
        plate = add_child(std::make_unique<NicknameBackground>());
        // The own emblem follows the account's level as the server mirrors it.
        paragon_changed.connect(plate, [this] { refresh_paragon_emblem(); });
    }
    plate->set_owned(is_controlled_here());
    refresh_nameplate_text();
    refresh_nameplate_visibility();
    refresh_paragon_emblem();
}

void PlayerCharacter::refresh_nameplate_text() {
    if (NicknameBackground* plate = nameplate()) plate->set_texts(character_name, active_title);
}

void PlayerCharacter::refresh_nameplate_visibility() {
    NicknameBackground* plate = nameplate();
    if (!plate) return;
    const NetworkManager* network = NetworkManager::of(this);
    plate->set_visible(names_visible && network && network->is_active());
}

void PlayerCharacter::refresh_paragon_emblem() {
    if (NicknameBackground* plate = nameplate())
        plate->set_paragon_level(is_controlled_here() ? paragon_total_points() : paragon_display_level);
}

bool PlayerCharacter::contains_nickname_click_point(engine::Vec2 world_point) const {
    const NicknameBackground* plate = nameplate();
    if (!plate || !plate->is_visible() || !is_visible()) return false;
    return plate->plate_rect().has_point(world_point - global_position());
}

}  // namespace velmora::game
