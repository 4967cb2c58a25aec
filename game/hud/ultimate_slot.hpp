#pragma once
// UltimateSlot: the action bar's disc of the avatar's ultimate (spell index 5). Locked, it
// shows the class ultimate greyed with the level that unlocks it (the spell's own required
// level); equipped, a gold ring that fills with the charge; full, a breathing glow, with the
// mana still missing when the avatar cannot pay for it yet. The rise to full announces
// "Ultime prêt" once in the local chat (a charge already full when the slot is bound is not
// announced). Offline, at the unlocking level, it has the avatar equip the class ultimate
// (online the server does). Built by code by the HUD at binding, right after the spell slot
// row; it draws itself every frame and has no press action. Main thread, clients and offline.
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerCharacter;

class UltimateSlot : public engine::UiControl {
public:
    static constexpr double SLOT_SIZE = 58.0;
    static constexpr double RING_WIDTH = 5.0;
    static constexpr engine::Color COLOR_BG{0.16, 0.1, 0.05, 0.95};
    static constexpr engine::Color COLOR_TRACK{0.35, 0.25, 0.12, 0.9};
    static constexpr engine::Color COLOR_GOLD{0.98, 0.78, 0.25, 1};
    static constexpr engine::Color COLOR_BORDER{0.45, 0.33, 0.16, 1};
    static constexpr double ICON_UV_RADIUS = 0.42;
    static constexpr int ICON_SEGMENTS = 40;
    static constexpr int ULTIMATE_INDEX = 5;
    // Unlock level shown when the class has no ultimate to read it from.
    static constexpr int FALLBACK_UNLOCK_LEVEL = 30;

    UltimateSlot();

    void setup(PlayerCharacter* avatar);
    PlayerCharacter* player() const;

    // The equipped ultimate, the class's, and the level the locked slot names.
    SpellRef ultimate_spell() const;
    SpellRef class_ultimate() const;
    int unlock_level() const;
    bool is_ready() const;
    // The rounded charge percentage, -2 when nothing is equipped.
    int shown_percent() const;
    std::string tooltip_text() const;
    // One frame's work (also what tests call).
    void step(double delta);

    void draw_control(engine::Canvas& canvas) override;

protected:
    void update(double delta) override { step(delta); }

private:
    std::string key_name() const;

    engine::NodeRef<PlayerCharacter> _player;
    bool _was_ready = false;
    int _tooltip_percent = -1;
    double _pulse = 0.0;
};

}  // namespace velmora::game
