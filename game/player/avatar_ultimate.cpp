/*
 * Keeps the ultimate slot in line with the class and level, and counts the charge, from 0 to 1,
 * that mana builds up. Mana enters through add_mana and is credited at once during combat, or
 * waits for mark_in_combat to claim it. Credits are grouped behind a timer before the owner's
 * client is told, while spending the charge is sent at once. Online, the slot and the mana are
 * handled by the state authority alone, and the client takes the charge it receives.
 */
#include "game/player/avatar_ultimate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

// Null when the slot list is too short to reach the ultimate's index, as well as when that slot is
// empty.
SpellRef AvatarUltimate::spell() const {
    const auto& slots = _avatar.spell_slots;
    return slots.size() > static_cast<size_t>(PlayerCharacter::ULTIMATE_INDEX) ? slots[PlayerCharacter::ULTIMATE_INDEX]
                                                                               : nullptr;
}

// The first ultimate in the spellbook's order wins; null without a book or an ultimate in it.
SpellRef AvatarUltimate::class_ultimate() const {
    const auto book = _avatar.class_spellbook();
    if (!book) return nullptr;
    for (const SpellRef& spell : book->spells)
        if (spell && spell->is_ultimate) return spell;
    return nullptr;
}

void AvatarUltimate::refresh_slot() {
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && !network->is_state_authority()) return;
    auto& slots = _avatar.spell_slots;
    constexpr int ultimate = PlayerCharacter::ULTIMATE_INDEX;
    // The indexing below is unchecked, so the list must have its full size first.
    if (slots.size() < static_cast<size_t>(PlayerCharacter::SPELL_SLOT_TOTAL))
        slots.resize(PlayerCharacter::SPELL_SLOT_TOTAL);
    bool changed = false;
    // An ultimate may sit in its own slot only, so copies in the ordinary slots are cleared.
    for (int slot = 0; slot < ultimate; ++slot)
        if (const SpellRef& held = slots[static_cast<size_t>(slot)]; held && held->is_ultimate) {
            slots[static_cast<size_t>(slot)] = nullptr;
            _avatar.queue_spell_broadcast(slot);
            changed = true;
        }
    SpellRef wanted = class_ultimate();
    // With a required level of 10, level 9 empties the slot and level 10 fills it. Without
    // statistics the level is not tested.
    if (const CharacterStats* s = _avatar.stats(); wanted && s && s->level < wanted->level_required) wanted = nullptr;
    if (slots[ultimate] != wanted) {
        slots[ultimate] = wanted;
        _avatar.queue_spell_broadcast(ultimate);
        changed = true;
    }
    if (changed) _avatar.private_sync().queue(AvatarPrivateSync::SYNC_OTHER);
}

void AvatarUltimate::add_mana(double mana) {
    // NaN would pass the comparison with zero and then spoil every later sum, hence the finite
    // test. Without an ultimate in the slot, no mana is saved up either.
    if (!std::isfinite(mana) || mana <= 0.0 || !spell()) return;
    // The owner's client only hears the charge the server counts.
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && !network->is_state_authority()) return;
    const int64_t now = _avatar.now_msec();
    if (now - _last_combat_msec <= COMBAT_WINDOW_MSEC) {
        credit(mana);
        return;
    }
    // Out of combat the mana waits: it counts if a fight starts within the window.
    if (now - _pending_mana_msec > COMBAT_WINDOW_MSEC) _pending_mana = 0.0;
    // Each addition restarts the window, so the whole sum stays alive as long as no gap between
    // additions exceeds it.
    _pending_mana += mana;
    _pending_mana_msec = now;
}

void AvatarUltimate::mark_in_combat() {
    const int64_t now = _avatar.now_msec();
    _last_combat_msec = now;
    // The pending mana is taken out whether or not it is still fresh, so it cannot be credited
    // twice and stale mana is dropped.
    const double pending = std::exchange(_pending_mana, 0.0);
    if (pending > 0.0 && now - _pending_mana_msec <= COMBAT_WINDOW_MSEC) credit(pending);
}

void AvatarUltimate::credit(double mana) {
    if (_avatar.is_dead || _avatar.avatar_is_dead() || _charge >= 1.0) return;
    // MANA_PER_PERCENT mana adds 0.01. The excess is lost: a charge of 0.95 given ten percent's
    // worth of mana ends at 1.0.
    _charge = std::min(1.0, _charge + mana / (MANA_PER_PERCENT * 100.0));
    charge_changed.emit(_charge);
    schedule_push();
}

void AvatarUltimate::consume() {
    _charge = 0.0;
    charge_changed.emit(_charge);
    if (_avatar.server_session()) push();
}

void AvatarUltimate::schedule_push() {
    if (_push_pending || !_avatar.server_session()) return;
    _push_pending = true;
    // Credits within the delay only change the value the one push carries.
    _avatar.own_timer(SYNC_TIMER, true, [this] { push(); })->start(SYNC_DELAY);
}

void AvatarUltimate::push() {
    // Cleared before the early return below, or a push that could not be sent would block every
    // later schedule_push. Stopping the timer keeps an immediate push from consume from being
    // followed by a redundant one.
    _push_pending = false;
    if (auto* timer = dynamic_cast<engine::Timer*>(_avatar.find_child(SYNC_TIMER))) timer->stop();
    engine::MultiplayerSession* session = _avatar.server_session();
    const int owner = _avatar.authority_peer();
    // Heroes, avatars owned by the server's own peer and disconnected owners are sent nothing.
    if (!session || !_avatar.is_inside_tree() || PlayerCharacter::hero_owner_of(&_avatar) ||
        owner <= engine::Transport::SERVER_PEER || !session->is_peer_connected(owner))
        return;
    session->call_remote_to(owner, &_avatar, "_receive_ultimate_charge", _charge);
}

// The value replaces the local charge instead of adding to it, so each push carries the full
// state.
void AvatarUltimate::receive(double value) {
    _charge = std::clamp(value, 0.0, 1.0);
    charge_changed.emit(_charge);
}

}  // namespace velmora::game
