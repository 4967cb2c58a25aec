#pragma once
// SpellSlot: one of the five spell slots of the action bar (indices 0 to 4, the fifth cast
// with the right mouse button): the icon of the spell the avatar holds at its index (a
// plain disc for a spell without one), its key, its cooldown in tenths of a second and a
// cover while the mana is short. It takes a spell dragged from the spell book when the rules
// allow a change: a spell of the avatar's own class book, not its ultimate, of a level the
// character has reached, at full rest. A drop asks the avatar to equip it (through the
// server online): the icons follow the avatar's slots, so offline they change at once and
// online when the server's answer arrives; a refused change never shows. Made by the HUD at
// binding; it reads the avatar every frame and keeps no copy. Main thread, clients and
// offline.
#include <memory>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::engine {
class Texture;
class UiColorBlock;
class UiImage;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;

class SpellSlot : public engine::UiControl {
public:
    static constexpr double SIZE = 52.0;
    // Longest spell path a drag may carry.
    static constexpr size_t MAX_DRAG_PATH = 512;

    SpellSlot();

    std::string key_label = "1";
    int spell_index = 0;

    void setup(PlayerCharacter* avatar, int index, const std::string& key);
    void set_key_text(const std::string& key);
    PlayerCharacter* avatar() const;
    // The spell at the slot's index, as the avatar holds it; none when unbound.
    SpellRef spell() const;

    // The spell of the avatar's book a drag names, when this slot may take it now.
    SpellRef accepted_spell(const engine::Variant& data) const;
    bool can_drop(const engine::Variant& data) const { return accepted_spell(data) != nullptr; }
    void drop(const engine::Variant& data);
    // Shows the icon of the spell at the index (none when empty).
    void _update_icon();
    // Overlay and cooldown text (every frame while bound).
    void refresh_cooldown();
    // "%.1f" of the seconds left.
    static std::string cooldown_text(double seconds);
    // A disc the size of an icon, for spells that have no picture.
    static const std::shared_ptr<const engine::Texture>& plain_disc();

    engine::UiImage& icon() const { return *_icon; }
    engine::UiLabel& key_text() const { return *_key; }
    engine::UiColorBlock& cooldown_overlay() const { return *_overlay; }
    engine::UiLabel& cooldown_label() const { return *_cooldown; }

protected:
    void update(double delta) override;

private:
    engine::NodeRef<PlayerCharacter> _avatar;
    engine::UiImage* _icon = nullptr;
    engine::UiLabel* _key = nullptr;
    engine::UiColorBlock* _overlay = nullptr;
    engine::UiLabel* _cooldown = nullptr;
};

}  // namespace velmora::game
