#pragma once
// AvatarUltimate: the charge of an avatar's ultimate spell. Mana spent in combat fills it
// (mana spent out of combat waits for a fight starting within the window), the authority
// counts it and tells the owner, and the ultimate slot holds the class ultimate once the
// level allows it. Made and held by PlayerCharacter, which answers the caster's ultimate
// calls from here. Main thread, every peer.
#include <cstdint>

#include "engine/core/signal.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerCharacter;

class AvatarUltimate {
public:
    static constexpr double MANA_PER_PERCENT = 10.0;
    static constexpr int64_t COMBAT_WINDOW_MSEC = 5000;
    static constexpr double SYNC_DELAY = 0.25;
    static constexpr const char* SYNC_TIMER = "UltimateSyncTimer";

    explicit AvatarUltimate(PlayerCharacter& avatar) : _avatar(avatar) {}

    double charge() const { return _charge; }
    // The spell in the ultimate's slot; null while it is empty.
    SpellRef spell() const;
    // The first ultimate of the class book; null without one.
    SpellRef class_ultimate() const;
    // Server or offline: the ultimate's slot holds the class ultimate once the level allows
    // it, and no ordinary slot holds an ultimate.
    void refresh_slot();
    void add_mana(double mana);
    void consume();
    void mark_in_combat();
    // The last moment the avatar was hit or credited in combat (ms ticks).
    int64_t last_combat_msec() const { return _last_combat_msec; }
    // The server tells the owner its true charge at once (after a refused ultimate too).
    void push();
    // Owner: the charge the server counts.
    void receive(double value);
    // The charge changed (the HUD's ultimate slot redraws).
    engine::Signal<double> charge_changed;

private:
    void credit(double mana);
    void schedule_push();

    PlayerCharacter& _avatar;
    double _charge = 0.0;
    int64_t _last_combat_msec = -100000;
    double _pending_mana = 0.0;
    int64_t _pending_mana_msec = 0;
    bool _push_pending = false;
};

}  // namespace velmora::game
