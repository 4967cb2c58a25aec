#pragma once
// CharacterRecolor: paints a character's four chosen colours (outfit, hair, accent, skin)
// over the reference colours of its class art. `apply` puts the recolour material on a
// drawn node (the avatar's body, the character preview) with the ten named parameters the
// recolour effect reads; `define_effect` teaches the renderer that effect once at start.
// Called by the avatar's set-up and colour changes, the preview and the creation screen;
// main thread, clients and offline (the dedicated server draws nothing and is left alone).
#include <array>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"

namespace velmora::engine {
class PictureEffects;
class VisualNode;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterRecolor {
public:
    static constexpr engine::Color DEFAULT_OUTFIT{0.984, 0.957, 0.808, 1.0};
    static constexpr engine::Color DEFAULT_HAIR{0.996, 0.494, 0.0, 1.0};
    static constexpr engine::Color DEFAULT_ACCENT{0.961, 0.243, 0.047, 1.0};
    static constexpr engine::Color DEFAULT_SKIN{1.0, 0.808, 0.549, 1.0};
    // The effect's name in the renderer.
    static constexpr const char* EFFECT = "character_recolor";

    // The material on `sprite` becomes the recolour (reused when it already is one, else a
    // new one replaces whatever was there) with the reference's colours, value centre and
    // tolerance (the defaults where the reference lacks them) and the four targets. False,
    // nothing changed, on the dedicated server or for no sprite.
    static bool apply(engine::VisualNode* sprite, const engine::Color& outfit, const engine::Color& hair,
                      const engine::Color& accent, const engine::Color& skin,
                      const engine::Variant& reference = engine::Variant::object());
    static bool apply(engine::VisualNode* sprite, const std::array<engine::Color, 4>& colors,
                      const engine::Variant& reference = engine::Variant::object());

    static void define_effect(engine::PictureEffects& effects);
};

}  // namespace velmora::game
