#pragma once
// CharacterPreview: a character as a still figure: the class's idle picture facing
// south-east, in the four colours the player chose (outfit, hair, accent, skin), painted
// over the class art's own reference colours as the zone paints the avatar, wearing its
// hat, cape and shield where the class's accessory anchors pin them on that frame (the
// body drawn for a hat under a hat, when the class has one). It owns only its pictures;
// the character screen, the character sheet and later windows fill it from a class, a
// gender, colours and what is worn (`setup_character`), or from a record, then frame it:
// `frame_feet` stands the body on a point, `frame_bust` fills a portrait with the upper
// body. The figure's framing (view size, origin, scale) maps figure space to the control,
// so the same framing numbers give the same picture at any control size; unframed, the
// body fills the control. A class without art leaves the previous figure. Main thread,
// clients that draw.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/transform.hpp"
#include "engine/render/image_ops.hpp"
#include "engine/ui/ui_image.hpp"

namespace velmora::game {

class AccessoryAnchors;
class ItemData;

class CharacterPreview : public engine::UiImage {
public:
    using Colors = std::array<engine::Color, 4>;

    explicit CharacterPreview(std::string name = "CharacterPreview");

    static constexpr engine::Vec2 DEFAULT_BODY_POSITION{0, -32};
    static constexpr double THUMBNAIL_SCALE = 0.5;
    static constexpr engine::Vec2 VIEWPORT_SIZE{64, 88};
    static constexpr engine::Vec2 RIG_ANCHOR{32, 62};
    static constexpr const char* FACING_ANIMATION = "idle_se";

    // What is worn over the body; any may be none.
    struct Worn {
        const ItemData* hat = nullptr;
        const ItemData* cape = nullptr;
        const ItemData* shield = nullptr;
    };
    // One accessory drawn: its drawing, where it lies in figure space (its top-left corner
    // at the origin of `transform`), and whether it goes in front of the body.
    struct Accessory {
        std::string slot;
        std::shared_ptr<const engine::Texture> texture;
        engine::Transform transform;
        bool front = false;
    };

    // Shows the class's picture in these colours; false, and an empty picture, when the
    // class has no art.
    bool show(const std::string& class_id, const std::string& gender, const Colors& colors);
    // The figure of a character wearing `equipped` (slot id to item; the cosmetic hat, cape
    // and shield stand for the plain ones). False, and nothing changed, when the class and
    // gender have no idle picture.
    bool setup_character(const std::string& class_id, const std::string& gender, const Colors& colors,
                         const std::map<std::string, ItemData>& equipped = {});
    // The figure from its parts: the body picture, its scale and place (the defaults when
    // none), the colours against the art's reference, what is worn and where the anchors
    // pin it (none: nothing worn is drawn), and the class's per-animation body offsets.
    void setup(const std::shared_ptr<const engine::Texture>& body, std::optional<engine::Vec2> body_scale,
               std::optional<engine::Vec2> body_position, const Colors& colors,
               const engine::Variant& recolor_reference, const Worn& worn,
               const std::shared_ptr<const AccessoryAnchors>& anchors, const engine::Variant& anim_offsets);
    // The accessories drawn, in slot order (cape, shield, hat); behind the body unless front.
    const std::vector<Accessory>& accessories() const { return _accessories; }
    // Whether the body is the class's picture drawn for wearing a hat.
    bool wears_hat_body() const { return _hat_body; }

    // --- framing -------------------------------------------------------------------------
    void set_framing(engine::Vec2 viewport_size, engine::Vec2 rig_anchor, double thumbnail_scale);
    // The bottom centre of the body's opaque rectangle lands on `feet_at`.
    void frame_feet(engine::Vec2 viewport_size, double thumbnail_scale, engine::Vec2 feet_at);
    // The top of the body `head_margin` below the top, centred, `visible_fraction` of its
    // height filling the rest.
    void frame_bust(engine::Vec2 viewport_size, double visible_fraction, double head_margin, double max_scale = 1e9);
    // The body's opaque rectangle in figure space; empty before the first set-up.
    const engine::Rect& body_bounds() const { return _bounds; }
    void set_body_bounds(const engine::Rect& bounds) { _bounds = bounds; }
    engine::Vec2 viewport_size() const { return _viewport; }
    engine::Vec2 rig_anchor() const { return _anchor; }
    double thumbnail_scale() const { return _scale; }
    engine::Vec2 body_position() const { return _body_position; }

    void draw_control(engine::Canvas& canvas) override;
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
    // No picture, no accessories, no bounds; false.
    bool emptied();
    // Figure space to the control's space, framed or not.
    engine::Transform figure_to_control() const;

    std::vector<Accessory> _accessories;
    bool _hat_body = false;
    engine::Vec2 _body_scale = DEFAULT_BODY_SCALE;
    engine::Vec2 _body_position = DEFAULT_BODY_POSITION;
    engine::Rect _bounds;
    bool _framed = false;
    engine::Vec2 _viewport = VIEWPORT_SIZE;
    engine::Vec2 _anchor = RIG_ANCHOR;
    double _scale = THUMBNAIL_SCALE;
};

}  // namespace velmora::game
