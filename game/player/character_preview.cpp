/*
 * Builds a still figure of a character, a recoloured body with cape, shield and hat pinned to it,
 * and draws it in a UI control. A class or a saved record is resolved to textures, anchors and
 * colours, and setup turns these into the texture, the accessory list and the body's bounds; a
 * failed lookup empties all three. Framing by feet or bust reads those bounds, so it comes after a
 * successful load and is repeated when the figure changes. Body, accessories and bounds share one
 * figure space, which is mapped onto the control only when drawing.
 */
#include "game/player/character_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/resource_cache.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/texture_effects.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_data.hpp"
#include "game/player/accessory_anchors.hpp"
#include "game/player/swf_accessory_visual.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Color;
using engine::Texture;
using engine::Transform;
using engine::Variant;
using engine::Vec2;

namespace {

// A non-array, a missing index, a non-number, NaN and infinity all give the fallback, so callers
// can pass unchecked data.
double number_at(const Variant& list, size_t index, double fallback) {
    if (!list.is_array() || index >= list.size() || !list[index].is_number()) return fallback;
    const double v = list[index].get<double>();
    return std::isfinite(v) ? v : fallback;
}

// A reference colour as the class table writes it ([r, g, b]) or as a record does
// ({"r", "g", "b"}).
Color reference_color(const Variant& entry, const Color& fallback) {
    if (!entry.is_array()) return SaveManager::dict_to_color(entry, fallback);
    if (entry.size() < 3) return fallback;
    // -1 marks a component that could not be read. One bad component rejects the whole colour
    // instead of mixing it with the fallback: [0.2, "x", 0.4] returns the fallback. A fourth entry
    // is ignored and alpha is 1.
    const Color c(number_at(entry, 0, -1.0), number_at(entry, 1, -1.0), number_at(entry, 2, -1.0), 1.0);
    return c.r < 0 || c.g < 0 || c.b < 0 ? fallback : c;
}

// No value means the key is absent or too short, which lets setup apply its own default; an entry
// that is present but not a number counts as 0.
std::optional<Vec2> pair_of(const Variant& visuals, const char* key) {
    auto it = visuals.is_object() ? visuals.find(key) : visuals.end();
    if (it == visuals.end() || !it->is_array() || it->size() < 2) return std::nullopt;
    return Vec2(number_at(*it, 0, 0.0), number_at(*it, 1, 0.0));
}

// Use this rather than the shared cache directly, so that the loaders are registered before exists
// or load is asked for these types.
engine::ResourceCache& loaders() {
    auto& cache = engine::ResourceCache::shared();
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    AccessoryAnchors::register_loader(cache);
    SwfAccessoryVisual::register_loader(cache);
    return cache;
}

// Frame 0 of the hat body's facing animation: a region of its sheet, cut once per sheet.
std::shared_ptr<const Texture> hat_body(const Variant& visuals) {
    // Whatever is missing along the way, the result is null and setup_character keeps the idle
    // body.
    const std::string path = engine::variant_string(visuals, "sprite_frames_hat");
    if (path.empty()) return nullptr;
    auto& cache = loaders();
    if (!cache.exists<engine::SpriteFrameSet>(path)) return nullptr;
    auto frames = cache.load<engine::SpriteFrameSet>(path);
    const auto* anim = frames ? frames->find(CharacterPreview::FACING_ANIMATION) : nullptr;
    if (!anim || anim->frames.empty()) return nullptr;
    const engine::SpriteFrameSet::Frame& first = anim->frames.front();
    auto sheet = Texture::try_load(first.texture);
    // Without a region the frame is the whole texture and nothing is cut.
    if (!sheet || !first.region) return sheet;
    const engine::Rect r = *first.region;
    const int x = static_cast<int>(std::lround(r.position.x)), y = static_cast<int>(std::lround(r.position.y));
    const int w = static_cast<int>(std::lround(r.size.x)), h = static_cast<int>(std::lround(r.size.y));
    // The rectangle is part of the operation's name, so different regions of one sheet are told
    // apart: x 64, y 0, 32 by 48 becomes "region 64 0 32 48".
    const std::string op =
        "region " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
    return engine::TextureEffects::shared().processed(sheet, op, [&](const engine::Image& source) {
        // Clamped to the sheet: a region past its edge keeps only what lies on it.
        const int x0 = std::clamp(x, 0, source.width()), y0 = std::clamp(y, 0, source.height());
        // The size is limited to what remains after the clamped corner: x 90 and width 32 on a
        // sheet 100 wide leave 10 columns.
        const int cw = std::clamp(w, 0, source.width() - x0), ch = std::clamp(h, 0, source.height() - y0);
        // At least one pixel each way, so a region wholly off the sheet still gives a valid image,
        // into which no bytes are copied.
        engine::Image out(std::max(1, cw), std::max(1, ch));
        // Copied row by row because the two images can have different pitches; a pixel takes 4
        // bytes.
        for (int row = 0; row < ch; ++row)
            std::memcpy(out.data() + static_cast<size_t>(row) * out.pitch(),
                        source.data() + static_cast<size_t>(y0 + row) * source.pitch() + static_cast<size_t>(x0) * 4,
                        static_cast<size_t>(cw) * 4);
        return out;
    });
}

}  // namespace

CharacterPreview::CharacterPreview(std::string name) : engine::UiImage(nullptr, std::move(name)) {
    set_stretch(Stretch::FitCentered);
}

// KEYS runs parallel to ClassTable::RECOLOR_REGIONS, and recolor_params reads the result by the
// same index. Reordering one list alone would paint the wrong region. A record that is not an
// object gives the default colours.
CharacterPreview::Colors CharacterPreview::colors_of(const Variant& record) {
    static constexpr std::array<const char*, 4> KEYS = {"outfit_color", "hair_color", "accent_color", "skin_color"};
    Colors out;
    for (size_t i = 0; i < KEYS.size(); ++i) {
        const Color fallback = ClassTable::default_region_color(ClassTable::RECOLOR_REGIONS[i]);
        auto it = record.is_object() ? record.find(KEYS[i]) : record.end();
        out[i] = it == record.end() ? fallback : SaveManager::dict_to_color(*it, fallback);
    }
    return out;
}

engine::RecolorParams CharacterPreview::recolor_params(const Variant& reference, const Colors& colors) {
    // The art is painted in the reference's colours, or in the defaults where it has none
    // (the art writer's rule): every region can be repainted either way.
    engine::RecolorParams params;
    const bool has_reference = reference.is_object();
    const Variant centers = has_reference ? reference.value("value_center", Variant()) : Variant();
    if (has_reference)
        if (auto it = reference.find("value_tolerance"); it != reference.end() && it->is_number()) {
            const double tolerance = it->get<double>();
            // A negative or non-finite tolerance is ignored and the default of RecolorParams
            // stays.
            if (std::isfinite(tolerance) && tolerance >= 0.0) params.value_tolerance = tolerance;
        }
    // Each region gets a swap even when the reference does not mention it, so the swaps keep the
    // region order.
    for (size_t i = 0; i < ClassTable::RECOLOR_REGIONS.size(); ++i) {
        const std::string region(ClassTable::RECOLOR_REGIONS[i]);
        const Color fallback = ClassTable::default_region_color(region);
        engine::RecolorSwap swap;
        auto it = has_reference ? reference.find(region) : reference.end();
        swap.reference = has_reference && it != reference.end() ? reference_color(*it, fallback) : fallback;
        swap.target = colors[i];
        // Stays -1 when the reference gives no usable centre for this region.
        swap.value_center = number_at(centers, i, -1.0);
        params.swaps.push_back(swap);
    }
    return params;
}

bool CharacterPreview::show(const std::string& class_id, const std::string& gender, const Colors& colors) {
    return setup_character(class_id, gender, colors) || emptied();
}

// Leaves nothing of the previous character to draw or measure; with empty bounds the framing calls
// do nothing. It returns false so that callers can chain it after a failed setup with ||.
bool CharacterPreview::emptied() {
    set_texture(nullptr);
    _accessories.clear();
    _bounds = engine::Rect();
    return false;
}

// The idle picture is required even when a hat body would replace it. Both early returns come
// before any member changes, so emptying the preview is left to the caller.
bool CharacterPreview::setup_character(const std::string& class_id, const std::string& gender, const Colors& colors,
                                       const std::map<std::string, ItemData>& equipped) {
    const Variant visuals = SaveManager::get_class_visuals(class_id, gender);
    const std::string path = engine::variant_string(visuals, "idle_se_texture");
    if (path.empty() || !Texture::exists(path)) return false;
    std::shared_ptr<const Texture> body = Texture::try_load(path);
    if (!body) return false;
    // The cosmetic piece of a slot is the one seen, as in the zone.
    auto shown = [&](const char* slot) -> const ItemData* {
        // With both "cosm_hat" and "hat" equipped, the first is shown. The pointers refer into the
        // equipped map, which has to outlive their use in setup.
        if (auto it = equipped.find(std::string("cosm_") + slot); it != equipped.end()) return &it->second;
        if (auto it = equipped.find(slot); it != equipped.end()) return &it->second;
        return nullptr;
    };
    const Worn worn{shown("hat"), shown("cape"), shown("shield")};
    _hat_body = false;
    // A worn hat switches to the separate hat body if the class has one; the hat itself is still
    // added by setup as an accessory.
    if (worn.hat)
        if (auto hat = hat_body(visuals)) {
            body = std::move(hat);
            _hat_body = true;
        }
    std::shared_ptr<const AccessoryAnchors> anchors;
    const std::string anchors_path = engine::variant_string(visuals, "accessory_anchors");
    // Anchors are optional: without them the body is shown with no accessories.
    auto& cache = loaders();
    if (!anchors_path.empty() && cache.exists<AccessoryAnchors>(anchors_path))
        anchors = cache.load<AccessoryAnchors>(anchors_path);
    setup(body, pair_of(visuals, "body_scale"), pair_of(visuals, "body_position"), colors,
          visuals.value("recolor_reference", Variant()), worn, anchors, visuals.value("anim_offsets", Variant()));
    return true;
}

void CharacterPreview::setup(const std::shared_ptr<const Texture>& body, std::optional<Vec2> body_scale,
                             std::optional<Vec2> body_position, const Colors& colors, const Variant& recolor_reference,
                             const Worn& worn, const std::shared_ptr<const AccessoryAnchors>& anchors,
                             const Variant& anim_offsets) {
    // The scale and position stored here also place the accessories, the bounds and the drawn
    // body, so they are settled first.
    _body_scale = body_scale.value_or(DEFAULT_BODY_SCALE);
    _body_position = body_position.value_or(DEFAULT_BODY_POSITION);
    if (anim_offsets.is_object())
        if (auto it = anim_offsets.find(FACING_ANIMATION); it != anim_offsets.end())
            _body_position += Vec2(number_at(*it, 0, 0.0), number_at(*it, 1, 0.0));
    // The zone's own recolouring of the avatar, on the picture: the same reference and swaps.
    set_texture(body ? engine::TextureEffects::shared().recolored(body, recolor_params(recolor_reference, colors))
                     : nullptr);
    // The accessories pinned as the zone pins them on this frame of the body (no tint here).
    _accessories.clear();
    // This is also the drawing order within the back and front groups: where pieces overlap, the
    // hat covers the shield and the shield covers the cape.
    const std::array<std::pair<const char*, const ItemData*>, 3> slots = {
        {{"cape", worn.cape}, {"shield", worn.shield}, {"hat", worn.hat}}};
    for (const auto& [slot, item] : slots) {
        // A piece that lacks its anchor, item or drawing is skipped alone; the others still
        // appear.
        if (!anchors || !item || item->swf_visual.empty() || !body) continue;
        const AccessoryAnchors::Anchor* anchor = anchors->get_anchor(FACING_ANIMATION, slot, 0);
        if (!anchor || anchor->hidden) continue;
        auto& cache = loaders();
        if (!cache.exists<SwfAccessoryVisual>(item->swf_visual)) continue;
        auto visual = cache.load<SwfAccessoryVisual>(item->swf_visual);
        // The anchor's direction selects which drawing of the accessory fits this pose.
        const std::string drawing = visual ? visual->texture_for(anchor->dir) : std::string();
        auto texture = drawing.empty() ? nullptr : Texture::try_load(drawing);
        if (!texture) continue;
        const Transform placed =
            AccessoryAnchors::item_transform(anchor->t, body->size(), _body_position, _body_scale, false);
        // Drawings are painted from their top-left corner, so each is first shifted back by its
        // origin. With an origin of (12, 30), that pixel lands on the anchor point.
        _accessories.push_back(
            {slot, texture, placed * Transform(Vec2(1, 0), Vec2(0, 1), visual->origin * -1.0), anchor->front});
    }
    // Measured on the body alone, so accessories may reach beyond the bounds.
    _bounds = engine::Rect();
    if (const engine::Image* image = body ? body->image() : nullptr; image && !image->empty()) {
        const engine::Rect used = image->used_rect();
        const Vec2 size = body->size();
        // The used area counts from the image corner while the body is centred on its position,
        // hence the half size. A 100 by 200 body at (0, 0), scale 1, with its used area starting
        // at (20, 50), has bounds starting at (-30, -50).
        _bounds = engine::Rect(_body_position + (used.position - size * 0.5) * _body_scale, used.size * _body_scale);
    }
}

// From here on figure_to_control uses this view instead of fitting the body. The anchor is where
// the figure's origin falls in the viewport.
void CharacterPreview::set_framing(engine::Vec2 viewport_size, engine::Vec2 rig_anchor, double thumbnail_scale) {
    _framed = true;
    _viewport = viewport_size;
    _anchor = rig_anchor;
    _scale = thumbnail_scale;
    set_requested_minimum(viewport_size);
    queue_redraw();
}

void CharacterPreview::frame_feet(engine::Vec2 viewport_size, double thumbnail_scale, engine::Vec2 feet_at) {
    if (_bounds.size.y <= 0) return;
    const engine::Vec2 bottom_centre(_bounds.position.x + _bounds.size.x / 2, _bounds.position.y + _bounds.size.y);
    // The anchor is solved so that the bottom centre lands on feet_at: for a bottom centre of (0,
    // 40), scale 2 and feet at (50, 100) it is (50, 20).
    set_framing(viewport_size, feet_at - bottom_centre * thumbnail_scale, thumbnail_scale);
}

void CharacterPreview::frame_bust(engine::Vec2 viewport_size, double visible_fraction, double head_margin,
                                  double max_scale) {
    if (_bounds.size.y <= 0 || visible_fraction <= 0) return;
    // Fits the visible part of the height below the margin: a 110 high viewport, margin 10 and
    // half of a 100 high body give 100 / 50 = 2, unless max_scale is lower.
    const double s = std::min((viewport_size.y - head_margin) / (_bounds.size.y * visible_fraction), max_scale);
    const double centre_x = _bounds.position.x + _bounds.size.x / 2;
    // Centres the bounds horizontally and puts their top edge at head_margin.
    set_framing(viewport_size, engine::Vec2(viewport_size.x / 2 - centre_x * s, head_margin - _bounds.position.y * s),
                s);
}

Transform CharacterPreview::figure_to_control() const {
    if (_framed) {
        // Figure space to the view, then the view stretched over the control.
        const Vec2 k(size().x / std::max(1.0, _viewport.x), size().y / std::max(1.0, _viewport.y));
        return Transform(Vec2(k.x * _scale, 0), Vec2(0, k.y * _scale), _anchor * k);
    }
    // Unframed, the body fills the control, centred, as an image does.
    const Vec2 shown = texture() ? texture()->size() * _body_scale : Vec2(1, 1);
    // The smaller ratio keeps the whole body inside: 50 by 100 in a 200 by 200 control gets min(4,
    // 2) = 2.
    const double fit = std::min(size().x / std::max(1e-9, shown.x), size().y / std::max(1e-9, shown.y));
    // Subtracting the scaled body position brings the body's centre, not the figure's origin, to
    // the middle of the control.
    return Transform(Vec2(fit, 0), Vec2(0, fit), size() * 0.5 - _body_position * fit);
}

void CharacterPreview::draw_control(engine::Canvas& canvas) {
    if (!texture()) return;
    const Transform saved = canvas.transform();
    // The pieces replace the canvas transform outright, so the incoming one is built into each and
    // restored at the end.
    const Transform figure = saved * figure_to_control();
    // Behind the body, the body, then in front of it, each group in slot order.
    auto draw_group = [&](bool front) {
        for (const Accessory& piece : _accessories) {
            if (piece.front != front) continue;
            canvas.set_transform(figure * piece.transform);
            canvas.draw_texture(piece.texture, engine::Rect(Vec2(), piece.texture->size()));
        }
    };
    draw_group(false);
    canvas.set_transform(figure);
    const Vec2 shown = texture()->size() * _body_scale;
    canvas.draw_texture(texture(), engine::Rect(_body_position - shown * 0.5, shown));
    draw_group(true);
    canvas.set_transform(saved);
}

bool CharacterPreview::show_record(const Variant& record) {
    if (!record.is_object()) return emptied();
    const std::string gender = engine::variant_string(record, "gender", ClassTable::DEFAULT_GENDER);
    // Only what the figure shows is read from the record's equipment.
    std::map<std::string, ItemData> worn;
    // An entry that cannot be deserialized is left out and the rest is still worn; equipment that
    // is not an object means nothing is worn.
    if (auto it = record.find("equipped_items"); it != record.end() && it->is_object())
        for (const char* slot : {"hat", "cape", "shield", "cosm_hat", "cosm_cape", "cosm_shield"})
            if (auto entry = it->find(slot); entry != it->end())
                if (auto item = SaveManager::deserialize_item(*entry)) worn.emplace(slot, std::move(*item));
    return setup_character(engine::variant_string(record, "class_id"), gender, colors_of(record), worn) || emptied();
}

}  // namespace velmora::game
