#pragma once
// CharacterPreview: the picture of a character as the start screen shows it: the class's
// idle picture facing south-east, in the four colours the player chose (outfit, hair,
// accent, skin), painted over the class art's own reference colours. It owns only its
// picture; the creation form and the character rows fill it from a class, a gender and
// colours, or from a character record. A class without art leaves it empty. The look
// data of the avatar may later give it accessories; today it draws the body alone.
// Main thread, clients that draw.
#include <array>
#include <string>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/render/image_ops.hpp"
#include "engine/ui/ui_image.hpp"

namespace velmora::game {

class CharacterPreview : public engine::UiImage {
public:
    using Colors = std::array<engine::Color, 4>;

    explicit CharacterPreview(std::string name = "CharacterPreview");

    // Shows the class's picture in these colours; false, and an empty picture, when the
    // class has no art.
    bool show(const std::string& class_id, const std::string& gender, const Colors& colors);
    // The same from a character record (a missing colour takes the recolouring's default).
    bool show_record(const engine::Variant& record);
    bool has_picture() const { return texture() != nullptr; }
    // The class visuals' body scale, (1.2086957, 1.2) when the table gives none.
    engine::Vec2 body_scale() const { return _body_scale; }

    // The four colours of a record, in the order outfit, hair, accent, skin.
    static Colors colors_of(const engine::Variant& record);
    // What repaints the art's colours (the class and gender's recolour reference, the
    // default colour of each region it lacks) with `colors`, one swap per region.
    static engine::RecolorParams recolor_params(const engine::Variant& reference, const Colors& colors);

    static constexpr engine::Vec2 DEFAULT_BODY_SCALE{1.2086957, 1.2};

private:
    engine::Vec2 _body_scale = DEFAULT_BODY_SCALE;
};

}  // namespace velmora::game
