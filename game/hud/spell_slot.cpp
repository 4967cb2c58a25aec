/*
 * Ties one action bar cell to an index of the avatar's spell slots and shows what the avatar holds
 * there. setup() gives it the avatar, the index and the key; from then on update() polls cooldown
 * and mana, while the icon waits for a call of _update_icon(). A drag passes accepted_spell()
 * twice, once to answer whether it may land and again in drop(), which then asks the avatar to
 * equip the spell and refreshes the neighbouring slots.
 */
#include "game/hud/spell_slot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/hud/hud_style.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

// The children belong to the node tree once added; the members are plain pointers to them, set
// here and used elsewhere without a null check.
SpellSlot::SpellSlot() : engine::UiControl("SpellSlot") {
    set_requested_minimum({SIZE, SIZE});
    set_h_flags(CELL_CENTER);
    set_v_flags(CELL_CENTER);
    HudStyle::slot_background(*this);
    auto icon = HudStyle::slot_icon(4);
    _icon = add_child(std::move(icon));
    _key = add_child(HudStyle::key_label());
    _overlay = add_child(HudStyle::cooldown_cover());
    _cooldown = add_child(HudStyle::cooldown_label());
    set_drop_target([this](engine::Vec2, const engine::Variant& data) { return can_drop(data); },
                    [this](engine::Vec2, const engine::Variant& data) { drop(data); });
}

PlayerCharacter* SpellSlot::avatar() const { return _avatar.get(); }

// A null avatar unbinds the slot: the icon empties and the per-frame update stops. The index is
// set before _update_icon(), which reads it through spell().
void SpellSlot::setup(PlayerCharacter* avatar, int index, const std::string& key) {
    _avatar = avatar;
    spell_index = index;
    set_key_text(key);
    _update_icon();
    set_update_enabled(avatar != nullptr);
}

void SpellSlot::set_key_text(const std::string& key) {
    key_label = key;
    _key->set_text(key);
}

SpellRef SpellSlot::spell() const {
    PlayerCharacter* avatar = _avatar.get();
    return avatar && spell_index >= 0 ? avatar->spell_in_slot(spell_index) : nullptr;
}

// Checks run from the cheapest to the costliest, and a refusal at any step gives nullptr. The
// index must lie in the ordinary slots, the data must be a "spell" drag, and its path must name an
// entry of the avatar's own book.
SpellRef SpellSlot::accepted_spell(const engine::Variant& data) const {
    PlayerCharacter* avatar = _avatar.get();
    if (!avatar || spell_index < 0 || spell_index >= PlayerCharacter::ORDINARY_SPELL_SLOTS) return nullptr;
    if (!data.is_object() || engine::variant_string(data, "kind") != "spell") return nullptr;
    const auto path = data.find("spell");
    // The length is tested on a reference, so an overlong path is refused without being copied or
    // compared with the book.
    if (path == data.end() || !path->is_string() || path->get_ref<const std::string&>().size() > MAX_DRAG_PATH)
        return nullptr;
    const std::string& wanted = path->get_ref<const std::string&>();
    const auto book = avatar->class_spellbook();
    if (!book || wanted.empty()) return nullptr;
    SpellRef spell;
    // There is no early exit, so if two entries share a path the later one is taken.
    for (const SpellRef& entry : book->spells)
        if (entry && entry->resource_path == wanted) spell = entry;
    const CharacterStats* stats = avatar->stats();
    // Reaching the required level is enough: a level 5 character may equip a level 5 spell, a
    // level 4 one may not.
    if (!spell || spell->is_ultimate || !stats || stats->level < spell->level_required) return nullptr;
    // Spells change only at full rest: no cooldown running, vitality and mana full.
    if (auto* caster = dynamic_cast<PlayerSpellCaster*>(avatar->find_child(PlayerSpellCaster::NODE_NAME)))
        return caster->can_change_spells() ? spell : nullptr;
    // Without a caster node no cooldown can be asked for, so full vitality and mana alone decide.
    const bool rested =
        stats->vitality >= stats->effective_max_vitality() && stats->mana >= stats->effective_max_mana();
    return rested ? spell : nullptr;
}

// The spell is looked up again instead of being kept from can_drop(), since the avatar's state may
// have changed while the drag hovered.
void SpellSlot::drop(const engine::Variant& data) {
    const SpellRef wanted = accepted_spell(data);
    PlayerCharacter* avatar = _avatar.get();
    if (!wanted || !avatar) return;
    avatar->request_equip_spell(spell_index, wanted->resource_path);
    // Offline the avatar's slots changed already (the one that held the spell emptied);
    // online they change when the server answers, and the HUD refreshes then.
    if (auto* row = get_parent())
        for (int i = 0; i < row->child_count(); ++i)
            if (auto* sibling = dynamic_cast<SpellSlot*>(row->child(i))) sibling->_update_icon();
    // Matters for a slot without a parent; in a row the loop has already refreshed this one.
    _update_icon();
}

// Drawn on the first call and shared by every slot afterwards.
const std::shared_ptr<const engine::Texture>& SpellSlot::plain_disc() {
    static const std::shared_ptr<const engine::Texture> disc = [] {
        constexpr int SIDE = 64;
        engine::Image image(SIDE, SIDE);
        // With a side of 64 the centre is 31.5, between the two middle pixels, and the radius is
        // 30, which leaves a thin margin inside the image.
        const double centre = (SIDE - 1) / 2.0, radius = SIDE / 2.0 - 2.0;
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                const double d = std::hypot(x - centre, y - centre);
                if (d > radius) continue;
                // A soft rim so that the disc reads as a token, not a hole.
                const double rim = std::clamp((radius - d) / 3.0, 0.0, 1.0);
                // The rim takes the outer 3 pixels: at distance 28.5 `rim` is 0.5, an even mix of
                // both colours, and from 27 inwards the disc is plain.
                image.set_pixel(x, y, HudStyle::PLAIN_DISC.lerp(engine::Color(0.3, 0.22, 0.1, 1), 1.0 - rim));
            }
        return engine::Texture::from_image(std::move(image), "plain_spell_disc");
    }();
    return disc;
}

void SpellSlot::_update_icon() {
    const SpellRef held = spell();
    std::shared_ptr<const engine::Texture> picture;
    if (held) {
        if (!held->icon.empty()) picture = engine::Texture::try_load(held->icon);
        if (!picture) picture = plain_disc();
    }
    _icon->set_texture(picture);
    _icon->set_visible(picture != nullptr);
    set_tooltip(held ? held->spell_name : std::string());
}

// Values that are not finite read "0.0", and the cap at 1e9 keeps large ones within the buffer.
std::string SpellSlot::cooldown_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::isfinite(seconds) ? std::min(seconds, 1e9) : 0.0);
    return text;
}

// A running cooldown takes precedence: it shows cover and text and returns before mana is looked
// at. Otherwise the text hides and the cover depends on mana alone.
void SpellSlot::refresh_cooldown() {
    PlayerCharacter* avatar = _avatar.get();
    if (!avatar || spell_index < 0) return;
    auto* caster = dynamic_cast<PlayerSpellCaster*>(avatar->find_child(PlayerSpellCaster::NODE_NAME));
    const double left = caster ? caster->cooldown_left(spell_index) : 0.0;
    if (left > 0.0) {
        _overlay->set_visible(true);
        _cooldown->set_visible(true);
        _cooldown->set_text(cooldown_text(left));
        return;
    }
    _cooldown->set_visible(false);
    const SpellRef held = spell();
    const CharacterStats* stats = avatar->stats();
    // Strictly greater: a cost of 30 is covered at 29.5 mana and uncovered at exactly 30.
    _overlay->set_visible(held && stats && held->mana_cost > stats->mana);
}

void SpellSlot::update(double) { refresh_cooldown(); }

}  // namespace velmora::game
