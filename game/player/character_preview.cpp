#include "game/player/character_preview.hpp"

#include <cmath>

#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/texture_effects.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_data.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Color;
using engine::Variant;

namespace {

double number_at(const Variant& list, size_t index, double fallback) {
    if (!list.is_array() || index >= list.size() || !list[index].is_number()) return fallback;
    const double v = list[index].get<double>();
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

CharacterPreview::CharacterPreview(std::string name) : engine::UiImage(nullptr, std::move(name)) {
    set_stretch(Stretch::FitCentered);
}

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
            if (std::isfinite(tolerance) && tolerance >= 0.0) params.value_tolerance = tolerance;
        }
    for (size_t i = 0; i < ClassTable::RECOLOR_REGIONS.size(); ++i) {
        const std::string region(ClassTable::RECOLOR_REGIONS[i]);
        const Color fallback = ClassTable::default_region_color(region);
        engine::RecolorSwap swap;
        auto it = has_reference ? reference.find(region) : reference.end();
        swap.reference = has_reference && it != reference.end() ? SaveManager::dict_to_color(*it, fallback) : fallback;
        swap.target = colors[i];
        swap.value_center = number_at(centers, i, -1.0);
        params.swaps.push_back(swap);
    }
    return params;
}

bool CharacterPreview::show(const std::string& class_id, const std::string& gender, const Colors& colors) {
    const Variant visuals = SaveManager::get_class_visuals(class_id, gender);
    const std::string path = engine::variant_string(visuals, "idle_se_texture");
    std::shared_ptr<const engine::Texture> art;
    if (!path.empty() && engine::Texture::exists(path)) art = engine::Texture::try_load(path);
    if (!art) {
        set_texture(nullptr);
        return false;
    }
    return show_texture(art, visuals, colors);
}

bool CharacterPreview::setup_character(const std::string& class_id, const std::string& gender, const Colors& colors,
                                       const std::map<std::string, ItemData>& equipped) {
    const Variant visuals = SaveManager::get_class_visuals(class_id, gender);
    const std::string path = engine::variant_string(visuals, "idle_se_texture");
    if (path.empty() || !engine::Texture::exists(path)) return false;
    std::shared_ptr<const engine::Texture> art = engine::Texture::try_load(path);
    if (!art) return false;
    (void)equipped;
    return show_texture(art, visuals, colors);
}

bool CharacterPreview::show_texture(const std::shared_ptr<const engine::Texture>& art, const Variant& visuals,
                                    const Colors& colors) {
    const Variant scale = visuals.value("body_scale", Variant());
    _body_scale = {number_at(scale, 0, DEFAULT_BODY_SCALE.x), number_at(scale, 1, DEFAULT_BODY_SCALE.y)};
    const Variant position = visuals.value("body_position", Variant());
    _body_position = {number_at(position, 0, DEFAULT_BODY_POSITION.x), number_at(position, 1, DEFAULT_BODY_POSITION.y)};
    const Variant offsets = visuals.value("anim_offsets", Variant());
    if (offsets.is_object())
        if (auto it = offsets.find("idle_se"); it != offsets.end())
            _body_position += engine::Vec2(number_at(*it, 0, 0.0), number_at(*it, 1, 0.0));
    // The zone's own recolouring of the avatar, on the picture: the same reference and swaps.
    const engine::RecolorParams params = recolor_params(visuals.value("recolor_reference", Variant()), colors);
    auto painted = engine::TextureEffects::shared().recolored(art, params);
    set_texture(painted);
    _bounds = engine::Rect();
    if (const engine::Image* image = art->image(); image && !image->empty()) {
        const engine::Rect used = image->used_rect();
        const engine::Vec2 size = art->size();
        _bounds = engine::Rect(_body_position + (used.position - size * 0.5) * _body_scale, used.size * _body_scale);
    }
    return true;
}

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
    set_framing(viewport_size, feet_at - bottom_centre * thumbnail_scale, thumbnail_scale);
}

void CharacterPreview::frame_bust(engine::Vec2 viewport_size, double visible_fraction, double head_margin,
                                  double max_scale) {
    if (_bounds.size.y <= 0 || visible_fraction <= 0) return;
    const double s = std::min((viewport_size.y - head_margin) / (_bounds.size.y * visible_fraction), max_scale);
    const double centre_x = _bounds.position.x + _bounds.size.x / 2;
    set_framing(viewport_size, engine::Vec2(viewport_size.x / 2 - centre_x * s, head_margin - _bounds.position.y * s),
                s);
}

void CharacterPreview::draw_control(engine::Canvas& canvas) {
    // Unframed, the picture fills the control as an image does.
    if (!_framed || !texture()) {
        UiImage::draw_control(canvas);
        return;
    }
    // Figure space to the view, then the view stretched over the control.
    const engine::Vec2 k(size().x / std::max(1.0, _viewport.x), size().y / std::max(1.0, _viewport.y));
    const engine::Vec2 shown = texture()->size() * _body_scale * _scale;
    const engine::Vec2 top_left = _anchor + (_body_position * _scale) - shown * 0.5;
    canvas.draw_texture(texture(), engine::Rect(top_left * k, shown * k));
}

bool CharacterPreview::show_record(const Variant& record) {
    if (!record.is_object()) {
        set_texture(nullptr);
        return false;
    }
    const std::string gender = engine::variant_string(record, "gender", ClassTable::DEFAULT_GENDER);
    return show(engine::variant_string(record, "class_id"), gender, colors_of(record));
}

}  // namespace velmora::game
