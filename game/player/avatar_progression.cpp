/*
 * Keeps an avatar's titles, passive slots and paragon points, and turns the last two into
 * statistic bonuses. A request_ method sends the wish to the server when run on a client and
 * otherwise calls the server_ method itself. The server_ methods check the wish, change the state,
 * emit the signal and queue the private part that carries it to the owner. Those for passives and
 * paragon return the refusal as text, where an empty string means accepted. Bonuses are applied as
 * the difference from the totals applied before, so a refresh may run any number of times.
 */
#include "game/player/avatar_progression.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/render/font_library.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/data/paragon_system.hpp"
#include "game/data/passive_system.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// Texts shown to the player. The server_ methods use an empty string for success, so a refusal
// must not be empty.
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

// The six ASCII blanks alone count. Bytes of a multi-byte UTF-8 character are 0x80 or above and
// match none of them, so trimming cannot split a character.
bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The French lines count with %d: an amount past that range shows as its largest value.
int shown_amount(int64_t amount) {
    // Clamping first keeps the cast in range: 3,000,000,000 shows as 2,147,483,647, and a negative
    // amount as 0.
    return static_cast<int>(std::clamp<int64_t>(amount, 0, std::numeric_limits<int>::max()));
}

// The form in which an allocation is stored in paragon_points, and in which two allocations are
// compared.
Variant allocation_variant(const ParagonAllocation& allocation) {
    Variant out = Variant::object();
    for (const auto& [stat, points] : allocation) out[stat] = points;
    return out;
}

// Online on a client: the request goes to the server, which answers with the state.
NetworkManager* client_network(const PlayerCharacter& avatar) {
    // Null offline and on the host, which tells the request_ methods to do the work themselves.
    NetworkManager* network = NetworkManager::of(&avatar);
    return network && network->is_active() && !network->is_host() ? network : nullptr;
}

// A replica's bonuses are in the statistics the server sends: nothing is applied there.
bool applies_bonuses(const PlayerCharacter& avatar) {
    // No network, or one that is not active, counts as having the authority: the game then runs
    // alone.
    const NetworkManager* network = NetworkManager::of(&avatar);
    return !network || !network->is_active() || network->is_state_authority();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Titles
// ---------------------------------------------------------------------------------------

std::string AvatarProgression::cut_title(std::string_view title) {
    // Trims, cuts to MAX_TITLE_LENGTH code points and trims again. Stored titles have this form,
    // so grant, revoke and the mirror must all go through it to find each other's titles.
    title = trimmed(title);
    // Text that is not valid UTF-8 gives an empty title, which granting and revoking answer with
    // false.
    if (!engine::is_valid_utf8(title)) return {};
    // Cut between code points: a split accent would make every frame carrying it invalid.
    title = title.substr(0, engine::utf8_offset(title, MAX_TITLE_LENGTH));
    // The cut may have ended just after a blank, hence the second trim.
    return std::string(trimmed(title));
}

void AvatarProgression::set_titles(const std::vector<std::string>& list, const std::string& active) {
    // A saved list is cut as a granted title is, or a padded or overlong one could never be
    // revoked (revoke looks for the cut form).
    titles.clear();
    for (const std::string& title : list) {
        std::string cut = cut_title(title);
        // Compared after the cut: two saved titles that differ only by the blanks around them
        // become one entry.
        if (!cut.empty() && std::find(titles.begin(), titles.end(), cut) == titles.end())
            titles.push_back(std::move(cut));
    }
    active_title = cut_title(active);
}

void AvatarProgression::request_set_title(const std::string& title) {
    if (NetworkManager* network = client_network(_avatar)) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_req_set_title", title);
        return;
    }
    server_set_active_title(title);
}

void AvatarProgression::server_set_active_title(const std::string& title) {
    // A title has to be owned to be shown. The empty one passes, as it means showing none.
    if (!title.empty() && std::find(titles.begin(), titles.end(), title) == titles.end()) return;
    if (title == active_title) return;
    active_title = title;
    publish_title();
}

bool AvatarProgression::server_grant_title(const std::string& title) {
    const std::string cut = cut_title(title);
    // Refuses a title cut to nothing, a full list and a title already held. A granted title is not
    // put on display by itself.
    if (cut.empty() || titles.size() >= MAX_TITLES || std::find(titles.begin(), titles.end(), cut) != titles.end())
        return false;
    titles.push_back(cut);
    // The shown title is unchanged: only the owner's list is news.
    publish_title(false);
    return true;
}

bool AvatarProgression::server_revoke_title(const std::string& title) {
    // Revoked as granted: the same trim and cut find the stored title.
    const std::string cut = cut_title(title);
    auto it = std::find(titles.begin(), titles.end(), cut);
    if (cut.empty() || it == titles.end()) return false;
    titles.erase(it);
    // Read before active_title is cleared; it decides whether the viewers need to hear of the
    // change.
    const bool shown = active_title == cut;
    if (shown) active_title.clear();
    publish_title(shown);
    return true;
}

// Viewers hear the shown title, and only when it changed; the owner gets the whole list with the
// SYNC_OTHER part. Without a server session the change stays local.
void AvatarProgression::publish_title(bool shown_changed) {
    titles_changed.emit();
    _avatar.refresh_nameplate_text();
    if (engine::MultiplayerSession* session = _avatar.server_session()) {
        if (const std::vector<int> to = _avatar.viewer_peers(); shown_changed && !to.empty())
            session->call_remote_many(to, &_avatar, "_network_title", active_title);
        _avatar.private_sync().queue(AvatarPrivateSync::SYNC_OTHER);
    }
}

void AvatarProgression::receive_title(const std::string& title) {
    // Cut again on arrival, so that it compares equal to a title stored in the same form.
    const std::string cut = cut_title(title);
    if (cut == active_title) return;
    active_title = cut;
    _avatar.refresh_nameplate_text();
    titles_changed.emit();
}

// ---------------------------------------------------------------------------------------
// Passives
// ---------------------------------------------------------------------------------------

void AvatarProgression::apply_totals(std::map<std::string, double>& applied,
                                     const std::vector<std::pair<std::string, double>>& totals) {
    CharacterStats* s = _avatar.stats();
    // Leaves applied untouched, so it still says what the statistics hold.
    if (!s) return;
    // One net change per stat: a refresh that ends where it began moves nothing.
    std::map<std::string, double> change;
    // Old totals count as negative and new ones as positive. A stat that had 5 and now gets 8 ends
    // at -5 + 8 = 3, and 3 is added; one missing from the new totals ends at -5 and loses its
    // bonus.
    for (const auto& [stat, amount] : applied) change[stat] -= amount;
    applied.clear();
    for (const auto& [stat, amount] : totals) {
        // A NaN or infinite amount must not enter applied: later differences would be taken from
        // it and could not undo it.
        if (amount == 0.0 || !std::isfinite(amount)) continue;
        // Added up, since a stat may come in several entries: 2 and 3 are remembered as 5.
        applied[stat] += amount;
        change[stat] += amount;
    }
    for (const auto& [stat, amount] : change)
        if (amount != 0.0) s->apply_stat_delta(stat, amount);
}

std::string AvatarProgression::server_set_passive(int slot, const std::string& passive_id) {
    const CharacterStats* s = _avatar.stats();
    // Without statistics the avatar counts as level 1, and the check for full vitality and mana is
    // skipped.
    const int level = s ? static_cast<int>(s->level) : 1;
    // Has to come first: the slot is used as an index below, into SLOT_LEVELS and into passives.
    if (slot < 0 || slot >= PassiveSystem::SLOT_COUNT) return SLOT_INVALID;
    if (slot >= PassiveSystem::unlocked_slots(level))
        return engine::format_text(SLOT_LOCKED, PassiveSystem::SLOT_LEVELS[static_cast<size_t>(slot)]);
    // An empty id clears the slot, so it skips the checks on the passive itself.
    if (!passive_id.empty() && !PassiveSystem::is_available(passive_id, _avatar.class_id, std::nullopt))
        return PASSIVE_UNKNOWN;
    if (!passive_id.empty() && level < PassiveSystem::required_level(passive_id))
        return engine::format_text(PASSIVE_LEVEL, PassiveSystem::required_level(passive_id));
    // The list may be shorter than SLOT_COUNT; the new places are empty slots.
    passives.resize(PassiveSystem::SLOT_COUNT);
    // Choosing what the slot already holds is accepted before the rest check, with no signal and
    // no push.
    if (passives[static_cast<size_t>(slot)] == passive_id) return {};
    if (s && (s->vitality < s->effective_max_vitality() || s->mana < s->effective_max_mana())) return NEED_REST;
    // A passive sits in one slot at a time: putting the one of slot 0 into slot 2 empties slot 0.
    // This runs before the slot is written, or it would clear the new entry too.
    if (!passive_id.empty())
        for (std::string& other : passives)
            if (other == passive_id) other.clear();
    passives[static_cast<size_t>(slot)] = passive_id;
    refresh_passive_bonuses();
    passives_changed.emit();
    // The bonuses travel in the statistics part and the slots in the other one, so both are
    // needed.
    _avatar.private_sync().queue(AvatarPrivateSync::SYNC_STATS | AvatarPrivateSync::SYNC_OTHER);
    return {};
}

void AvatarProgression::refresh_passive_bonuses() {
    const CharacterStats* s = _avatar.stats();
    // Drops what the level and class do not allow before counting totals, so the bonuses match the
    // slots as stored. On a replica the slots are tidied but the statistics are left alone.
    const auto clean = PassiveSystem::sanitized(passives, s ? static_cast<int>(s->level) : 1, _avatar.class_id);
    passives.assign(clean.begin(), clean.end());
    if (applies_bonuses(_avatar)) apply_totals(_applied_passive_totals, PassiveSystem::totals(passives));
}

void AvatarProgression::request_set_passive(int slot, const std::string& passive_id) {
    if (NetworkManager* network = client_network(_avatar)) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_req_set_passive", slot,
                                           passive_id);
        return;
    }
    if (std::string refusal = server_set_passive(slot, passive_id); !refusal.empty()) _avatar.refuse_owner(refusal);
}

void AvatarProgression::owner_set_passive(int slot, const std::string& passive_id) {
    // An accepted change has already queued its push in server_set_passive; a refused one queues
    // nothing there, so it is done here.
    if (std::string refusal = server_set_passive(slot, passive_id); !refusal.empty()) {
        // The owner's slots go back to the server's.
        _avatar.private_sync().queue(AvatarPrivateSync::SYNC_OTHER);
        _avatar.refuse_owner(refusal);
    }
}

// ---------------------------------------------------------------------------------------
// Paragon
// ---------------------------------------------------------------------------------------

int64_t AvatarProgression::paragon_total_points() const {
    // On an active host the account's level is the number of points to spend. Elsewhere, or
    // without an account, it is the avatar's own paragon_level, which the mirror sets on the
    // owner.
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && network->is_host() && !paragon_account.empty())
        return network->paragon().paragon_level(paragon_account);
    return paragon_level;
}

void AvatarProgression::refresh_paragon_bonuses() {
    // The cleaned allocation is written back, so the stored points and the applied totals come
    // from the same values.
    const ParagonAllocation clean = ParagonSystem::cleaned(paragon_points);
    paragon_points = allocation_variant(clean);
    if (applies_bonuses(_avatar)) apply_totals(_applied_paragon_totals, ParagonSystem::totals(clean));
}

void AvatarProgression::set_paragon(const Variant& points, bool seeded) {
    // Anything but an object counts as no points spent.
    paragon_points = points.is_object() ? points : Variant::object();
    paragon_seeded = seeded;
    refresh_paragon_bonuses();
}

std::string AvatarProgression::server_set_paragon_points(const Variant& wanted, bool by_leader) {
    // A hero's points change through its leader, who passes by_leader.
    if (PlayerCharacter::hero_owner_of(&_avatar) && !by_leader) return HERO_PARAGON;
    // The size is checked before cleaning, so an oversized object is turned away without walking
    // its entries.
    if (!wanted.is_object() || wanted.size() > MAX_PARAGON_KEYS) return TOO_MANY_KEYS;
    // Both sides are cleaned before they are compared, so validate sees them in the same form.
    const ParagonAllocation current = ParagonSystem::cleaned(paragon_points);
    const ParagonAllocation next = ParagonSystem::cleaned(wanted);
    if (std::string refusal = ParagonSystem::validate(current, next, paragon_total_points()); !refusal.empty())
        return refusal;
    // An unchanged allocation is accepted without a signal or a push.
    if (allocation_variant(next) == allocation_variant(current)) return {};
    paragon_points = allocation_variant(next);
    refresh_paragon_bonuses();
    paragon_changed.emit();
    _avatar.private_sync().queue(AvatarPrivateSync::SYNC_STATS);
    return {};
}

// payer is the avatar whose sivres pay; null means the avatar pays for itself, which a hero may
// not do.
std::string AvatarProgression::server_reset_paragon(PlayerCharacter* payer) {
    if (PlayerCharacter::hero_owner_of(&_avatar) && !payer) return HERO_PARAGON;
    if (!payer) payer = &_avatar;
    const ParagonAllocation current = ParagonSystem::cleaned(paragon_points);
    if (current.empty()) return NOTHING_TO_RESET;
    // Priced from the points still in place. All refusals come before the first change, so a
    // refused reset costs nothing and moves no point.
    const int64_t cost = ParagonSystem::reset_cost(current);
    if (payer->inventory().sivres < cost) return engine::format_text(RESET_COST, shown_amount(cost));
    payer->inventory().add_sivres(-cost);
    paragon_points = Variant::object();
    refresh_paragon_bonuses();
    paragon_changed.emit();
    _avatar.private_sync().queue(AvatarPrivateSync::SYNC_STATS | AvatarPrivateSync::SYNC_INVENTORY);
    // When a leader pays, its own bag changed as well and needs its own push.
    if (payer != &_avatar) payer->private_sync().queue(AvatarPrivateSync::SYNC_INVENTORY);
    return {};
}

void AvatarProgression::request_paragon_points(const Variant& wanted) {
    if (NetworkManager* network = client_network(_avatar)) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_req_paragon_points", wanted);
        return;
    }
    if (std::string refusal = server_set_paragon_points(wanted); !refusal.empty()) _avatar.refuse_owner(refusal);
}

void AvatarProgression::owner_paragon_points(const Variant& wanted) {
    if (std::string refusal = server_set_paragon_points(wanted); !refusal.empty()) {
        _avatar.private_sync().queue(AvatarPrivateSync::SYNC_STATS);
        _avatar.refuse_owner(refusal);
    }
}

void AvatarProgression::request_paragon_reset() {
    if (NetworkManager* network = client_network(_avatar)) {
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_req_paragon_reset");
        return;
    }
    const std::string refusal = server_reset_paragon();
    // refuse_owner carries the message of success too, not just refusals.
    _avatar.refuse_owner(refusal.empty() ? RESET_DONE : refusal);
}

void AvatarProgression::owner_paragon_reset() {
    // The price is the one of the allocation before it goes.
    const int64_t cost = ParagonSystem::reset_cost(ParagonSystem::cleaned(paragon_points));
    const std::string refusal = server_reset_paragon();
    if (!refusal.empty()) _avatar.private_sync().queue(AvatarPrivateSync::SYNC_STATS);
    _avatar.refuse_owner(refusal.empty() ? engine::format_text(RESET_DONE_COST, shown_amount(cost)) : refusal);
}

// Runs once per avatar from the private set-up. It links the avatar to its account, sets aside
// experience earned before the link and checks the saved points against the account's level.
void AvatarProgression::server_init_paragon(const Variant& full_save) {
    NetworkManager* network = NetworkManager::of(&_avatar);
    paragon_account = engine::variant_string(full_save, "owner");
    _paragon_seed_xp = 0;
    CharacterStats* s = _avatar.stats();
    const bool hero = PlayerCharacter::hero_owner_of(&_avatar).has_value();
    // A hero's experience never feeds the account: neither at its spawn nor later.
    if (!paragon_seeded && !hero) {
        // Set even when there is nothing to give. Experience earned later at the level cap reaches
        // the account through the signal below, and an unset mark would let the next set-up count
        // it again.
        paragon_seeded = true;
        // The account gets it once the character's file says it was given (the private set-up).
        if (s && s->level >= CharacterRecord::MAX_LEVEL && s->xp > 0 && network && !paragon_account.empty()) {
            _paragon_seed_xp = s->xp;
        }
    }
    // The account must be set by now, as the total is read from it. Too many points empty the
    // whole allocation instead of trimming it: 12 spent with a total of 10 leaves none.
    if (ParagonSystem::spent(ParagonSystem::cleaned(paragon_points)) > paragon_total_points())
        paragon_points = Variant::object();
    refresh_paragon_bonuses();
    // From here on, experience earned at the level cap goes straight to the account. The network
    // is looked up at each call, not captured, so the handler copes with its absence.
    if (s && !hero)
        s->max_level_xp.connect(&_avatar, [this](int64_t amount) {
            NetworkManager* manager = NetworkManager::of(&_avatar);
            if (manager && !paragon_account.empty() && amount > 0)
                manager->paragon().server_add_paragon_xp(paragon_account, amount);
        });
}

// Takes over the server's paragon state and returns whether anything changed. No bonus is applied
// here, since the statistics of the same push already hold them.
bool AvatarProgression::apply_paragon_mirror(const Variant& block) {
    if (!block.is_object()) return false;
    const Variant points = block.contains("points") ? block.at("points") : Variant::object();
    Variant clean = Variant::object();
    for (const auto& [stat, count] : ParagonSystem::cleaned(points)) clean[stat] = count;
    // A missing or negative level or experience is read as 0, and missing points as an empty
    // allocation.
    const int64_t level = std::max<int64_t>(0, engine::variant_int(block, "level", 0));
    const int64_t xp = std::max<int64_t>(0, engine::variant_int(block, "xp", 0));
    // The points are compared in cleaned form, the form they are stored in. An equal state raises
    // no signal, so repeated statistics pushes do not stir the listeners.
    if (clean == paragon_points && level == paragon_level && xp == paragon_xp) return false;
    paragon_points = std::move(clean);
    paragon_level = level;
    paragon_xp = xp;
    paragon_changed.emit();
    return true;
}

}  // namespace velmora::game
