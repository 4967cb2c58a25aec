/*
 * Draws the round HUD slot of the avatar's ultimate spell and keeps its tooltip and ready message
 * current. setup binds an avatar, step then watches its charge for changes, and draw_control
 * paints from the same queries. Two lookups carry the logic: ultimate_spell is what the avatar
 * really has in the slot, while class_ultimate is what its class will get, used to preview the
 * icon and level before the unlock. Both can be null, as can the avatar, and the queries have
 * fallbacks for that.
 */
#include "game/hud/ultimate_slot.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/font_library.hpp"
#include "engine/render/texture.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr int RING_SEGMENTS = 48;

// draw_text places text by its top left corner, so half the measured size is taken off the centre.
void draw_text_centred(engine::Canvas& canvas, const std::string& text, engine::Vec2 centre,
                       const engine::TextStyle& style) {
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    const engine::Vec2 measured = fonts.measure(style.font, style.size, text);
    canvas.draw_text(text, centre - measured / 2.0, style);
}

// A tag: small text on a dark box, centred horizontally, its top at `top`.
void draw_tag(engine::Canvas& canvas, const std::string& text, double centre_x, double top, engine::Color colour) {
    engine::TextStyle style;
    style.size = 12;
    style.color = colour;
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    // Eight more than the text, 4 on each side: text 30 wide gets a box of 38.
    const double width = fonts.measure(style.font, style.size, text).x + 8.0;
    const engine::Rect box(centre_x - width / 2.0, top, width, 16.0);
    canvas.fill_rect(box, engine::Color(0.08, 0.05, 0.02, 0.85));
    // Taking off the ascent puts the baseline 12.5 below the top of the 16 high box, whatever the
    // font's own metrics.
    canvas.draw_text(text, {box.position.x + 4.0, top + 12.5 - fonts.ascent(style.font, style.size)}, style);
}

}  // namespace

UltimateSlot::UltimateSlot() : engine::UiControl("UltimateSlot") {
    // Leaves 4 around the circle on every side, since draw_control centres it in the control.
    set_requested_minimum({SLOT_SIZE + 8, SLOT_SIZE + 8});
    set_v_flags(CELL_CENTER);
    set_h_flags(CELL_CENTER);
    set_pointer_mode(PointerMode::Consume);
}

PlayerCharacter* UltimateSlot::player() const { return _player.get(); }

// Accepts null, which unbinds the slot: updates stop and the tooltip falls back to the locked
// text. _player has to be set first, as is_ready and tooltip_text read it.
void UltimateSlot::setup(PlayerCharacter* avatar) {
    _player = avatar;
    // A charge already full at binding (a zone change) is not news.
    _was_ready = is_ready();
    // No value of shown_percent equals -1, so the next step with an avatar is sure to rebuild the
    // tooltip.
    _tooltip_percent = -1;
    set_update_enabled(avatar != nullptr);
    set_tooltip(tooltip_text());
}

// Checks the spell's own flag too: an ordinary spell sitting in that slot counts as no ultimate.
SpellRef UltimateSlot::ultimate_spell() const {
    PlayerCharacter* avatar = _player.get();
    if (!avatar) return nullptr;
    SpellRef spell = avatar->spell_in_slot(ULTIMATE_INDEX);
    return spell && spell->is_ultimate ? spell : nullptr;
}

SpellRef UltimateSlot::class_ultimate() const {
    PlayerCharacter* avatar = _player.get();
    const auto book = avatar ? avatar->class_spellbook() : nullptr;
    return book ? book->ultimate() : nullptr;
}

int UltimateSlot::unlock_level() const {
    const SpellRef spell = class_ultimate();
    return spell ? spell->level_required : FALLBACK_UNLOCK_LEVEL;
}

// The threshold sits just under 1 so that rounding in a charge built from many small additions
// cannot hold back a full gauge.
bool UltimateSlot::is_ready() const {
    const PlayerCharacter* avatar = _player.get();
    return avatar && ultimate_spell() && avatar->ultimate().charge() >= 0.999;
}

// Gives 0 to 100, or -2 without an ultimate. The separate value lets step notice the spell being
// gained or lost even at a charge of 0. A charge of 0.426 shows as 43.
int UltimateSlot::shown_percent() const {
    const PlayerCharacter* avatar = _player.get();
    if (!avatar || !ultimate_spell()) return -2;
    return static_cast<int>(std::lround(std::clamp(avatar->ultimate().charge(), 0.0, 1.0) * 100.0));
}

std::string UltimateSlot::key_name() const {
    const KeybindManager* keys = KeybindManager::current();
    // Without a key store the default binding is named, so the label is not left blank.
    return KeybindManager::key_display_name(keys ? keys->get_key_for("cast_ultimate")
                                                 : KeybindManager::default_key("cast_ultimate"));
}

// Without an equipped ultimate the text tells the unlock level; otherwise it lists name and key,
// description if there is one, gauge, and the mana that fills one percent, a hundredth of
// ULTIMATE_MANA.
std::string UltimateSlot::tooltip_text() const {
    const SpellRef spell = ultimate_spell();
    if (!spell)
        return Loc::fill(
            Loc::t("Ultime : débloqué au niveau %d.\nIl aura son propre emplacement et se chargera en combat."),
            {std::to_string(unlock_level())});
    std::string text = Loc::fill(Loc::t("%s (ultime, touche %s)"), {Loc::t(spell->spell_name), key_name()});
    if (!spell->description.empty()) text += "\n" + Loc::t(spell->description);
    text += "\n" + Loc::fill(Loc::t("Jauge : %d %%"), {std::to_string(std::max(0, shown_percent()))});
    text += "\n" + Loc::fill(Loc::t("Se remplit avec le mana dépensé en combat : %d mana = 1 %%."),
                             {std::to_string(std::lround(PlayerCharacter::ULTIMATE_MANA / 100.0))});
    return text;
}

void UltimateSlot::step(double delta) {
    PlayerCharacter* avatar = _player.get();
    if (!avatar) return;
    NetworkManager* network = NetworkManager::of(avatar);
    const bool online = network && network->is_active();
    // The slot is refreshed locally only when no network session is active, and before is_ready
    // below, so that the check sees the refreshed slot.
    if (!online) avatar->ultimate().refresh_slot();
    // A NaN delta would stay in _pulse for good, hence the test. The phase moves 4 radians a
    // second, one pulse in about 1.57 seconds, and fmod keeps it small over long sessions.
    if (std::isfinite(delta) && delta > 0.0) _pulse = std::fmod(_pulse + 4.0 * delta, TWO_PI);
    const bool full = is_ready();
    // Announces only the change from not ready to ready; a gauge that stays full is not reported
    // again until it has dropped.
    if (full && !_was_ready && network)
        network->show_system_message(Loc::fill(Loc::t("Ultime prêt ! Touche %s."), {key_name()}));
    _was_ready = full;
    // The tooltip text is rebuilt only when the percentage moves, not on each call.
    if (const int percent = shown_percent(); percent != _tooltip_percent) {
        _tooltip_percent = percent;
        set_tooltip(tooltip_text());
    }
}

// Paints from back to front: disc, icon, gauge, outer ring, then the key and a tag. Without an
// equipped ultimate it stops after a plain border and the level tag.
void UltimateSlot::draw_control(engine::Canvas& canvas) {
    PlayerCharacter* avatar = _player.get();
    const engine::Vec2 centre = size() / 2.0;
    const double radius = SLOT_SIZE / 2.0;
    const SpellRef equipped = ultimate_spell();
    const SpellRef shown = equipped ? equipped : class_ultimate();
    const bool full = is_ready();
    const CharacterStats* stats = avatar ? avatar->stats() : nullptr;
    // Judged for the equipped spell only; it dims the icon and, at full charge, brings up the mana
    // tag.
    const bool mana_short = equipped && stats && stats->mana < equipped->mana_cost;
    canvas.fill_circle(centre, radius, COLOR_BG, RING_SEGMENTS);

    // The icon cut to a circle inside the ring (its picture's outer edge left out).
    if (auto picture = shown && !shown->icon.empty() ? engine::Texture::try_load(shown->icon) : nullptr) {
        const double r = radius - RING_WIDTH - 1.0;
        // Dark grey marks a locked preview, full brightness means it can be cast now, and the
        // light grey between covers both a partial charge and too little mana.
        const engine::Color tint = !equipped             ? engine::Color(0.35, 0.35, 0.35, 1)
                                   : full && !mana_short ? engine::Color(1, 1, 1, 1)
                                                         : engine::Color(0.8, 0.8, 0.8, 1);
        std::vector<engine::Vertex> fan;
        fan.reserve(ICON_SEGMENTS * 3);
        for (int i = 0; i < ICON_SEGMENTS; ++i) {
            // Each pass adds one slice as a separate triangle: the centre and two rim points, with
            // texture coordinates turning by the same angles around the picture's middle. Slice i
            // ends where slice i + 1 starts, so the disc has no gaps.
            const double a0 = TWO_PI * i / ICON_SEGMENTS, a1 = TWO_PI * (i + 1) / ICON_SEGMENTS;
            const engine::Vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
            fan.push_back({centre, tint, {0.5, 0.5}});
            fan.push_back({centre + d0 * r, tint, engine::Vec2(0.5, 0.5) + d0 * ICON_UV_RADIUS});
            fan.push_back({centre + d1 * r, tint, engine::Vec2(0.5, 0.5) + d1 * ICON_UV_RADIUS});
        }
        canvas.draw_triangles(fan, picture);
    }

    if (!equipped) {
        canvas.draw_ring(centre, radius, 2.0, COLOR_BORDER, RING_SEGMENTS);
        draw_tag(canvas, Loc::fill(Loc::t("Niv. %d"), {std::to_string(unlock_level())}), centre.x,
                 centre.y + 0.38 * radius, engine::Color(0.95, 0.85, 0.65, 1));
        return;
    }
    // Clamped so that the arc cannot run past a full turn. It starts at the top, at -pi/2, and
    // goes clockwise: a charge of 0.25 ends at angle 0, on the right.
    const double charge = avatar ? std::clamp(avatar->ultimate().charge(), 0.0, 1.0) : 0.0;
    canvas.draw_ring(centre, 26.5, RING_WIDTH, COLOR_TRACK, RING_SEGMENTS);
    if (charge > 0.0)
        canvas.draw_arc(centre, 26.5, -std::numbers::pi / 2.0, -std::numbers::pi / 2.0 + charge * TWO_PI, RING_WIDTH,
                        COLOR_GOLD, RING_SEGMENTS);
    // The sine is mapped to 0..1 first, so the ring's alpha swings between 0.45 and 0.85 and does
    // not fade out completely.
    if (full)
        canvas.draw_ring(centre, 31.0, 3.0, engine::Color(1, 0.9, 0.5, 0.45 + 0.4 * (0.5 + 0.5 * std::sin(_pulse))),
                         RING_SEGMENTS);
    else
        canvas.draw_ring(centre, radius, 1.5, COLOR_BORDER, RING_SEGMENTS);

    engine::TextStyle key;
    key.size = 14;
    key.outline_size = 4;
    draw_text_centred(canvas, key_name(), centre + engine::Vec2(0.55 * radius, -0.45 * radius), key);
    // One tag at most: the percentage while charging, then the mana cost if the avatar cannot pay
    // it. A full gauge with enough mana has none.
    if (!full)
        draw_tag(canvas, Loc::fill(Loc::t("%d %%"), {std::to_string(std::max(0, shown_percent()))}), centre.x,
                 centre.y + 0.38 * radius, engine::Color(1, 1, 1, 1));
    else if (mana_short)
        draw_tag(canvas, Loc::fill(Loc::t("%d mana"), {std::to_string(std::lround(equipped->mana_cost))}), centre.x,
                 centre.y + 0.38 * radius, engine::Color(0.6, 0.8, 1, 1));
}

}  // namespace velmora::game
