/*
 * Picks the spell's texture once, in the constructor, and from then on draws either that picture
 * or a disc, depending on whether the texture is null.
 */
#include "game/hud/spell_icon.hpp"

#include <algorithm>

#include "engine/render/texture.hpp"

namespace velmora::game {

SpellIcon::SpellIcon(const SpellData* spell, double size) : UiImage(texture_of(spell), "SpellIcon") {
    set_ignore_picture_size(true);
    set_stretch(Stretch::FitCentered);
    set_pointer_mode(PointerMode::Ignore);
    set_requested_minimum(engine::Vec2(size, size));
}

std::shared_ptr<const engine::Texture> SpellIcon::texture_of(const SpellData* spell) {
    if (!spell || spell->icon.empty()) return nullptr;
    auto texture = engine::Texture::try_load(spell->icon);
    // A placeholder from the loader is turned into null, which is what sends draw_control() to the
    // disc.
    return texture && !texture->is_placeholder() ? texture : nullptr;
}

void SpellIcon::draw_control(engine::Canvas& canvas) {
    if (texture()) {
        UiImage::draw_control(canvas);
        return;
    }
    const engine::Vec2 s = size();
    // Based on the shorter side, so the disc stays inside a stretched control: 64 px gives a
    // radius of 26.88.
    const double radius = std::min(s.x, s.y) * 0.42;
    canvas.fill_circle(s * 0.5, radius, DISC_COLOR);
}

}  // namespace velmora::game
