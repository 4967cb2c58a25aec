/*
 * Turns a class, a gender and four colours into a recoloured idle picture. show_record() reads
 * these from a record and passes them to show(), which looks up the class visuals, loads the art
 * and asks the shared texture effects for a repainted version. The four colours travel as a plain
 * array, so their index is what ties a colour to its region throughout. Missing or malformed data
 * falls back to defaults, and missing art leaves an empty picture.
 */
#include "game/menu/character_preview.hpp"

#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/render/texture_effects.hpp"
#include "game/data/class_table.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Color;
using engine::Variant;

namespace {

// Gives the fallback for a list that is no array, a short list, an entry that is no number, or an
// infinite or NaN value, so callers can pass a null Variant.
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
    // The order must follow ClassTable::RECOLOR_REGIONS: index i picks both the key and the
    // region's default here, and recolor_params() pairs colors[i] with the same region.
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
            // A missing, negative or non-finite tolerance leaves the default of RecolorParams in
            // place.
            if (std::isfinite(tolerance) && tolerance >= 0.0) params.value_tolerance = tolerance;
        }
    for (size_t i = 0; i < ClassTable::RECOLOR_REGIONS.size(); ++i) {
        const std::string region(ClassTable::RECOLOR_REGIONS[i]);
        const Color fallback = ClassTable::default_region_color(region);
        engine::RecolorSwap swap;
        auto it = has_reference ? reference.find(region) : reference.end();
        swap.reference = has_reference && it != reference.end() ? SaveManager::dict_to_color(*it, fallback) : fallback;
        swap.target = colors[i];
        // The centres are matched by position, not by region name; a region without one gets -1.0.
        swap.value_center = number_at(centers, i, -1.0);
        params.swaps.push_back(swap);
    }
    return params;
}

bool CharacterPreview::show(const std::string& class_id, const std::string& gender, const Colors& colors) {
    const Variant visuals = SaveManager::get_class_visuals(class_id, gender);
    const std::string path = engine::variant_string(visuals, "idle_se_texture");
    const Variant scale = visuals.value("body_scale", Variant());
    // Set before the art is looked for, so body_scale() follows the class even when there is no
    // picture. Each axis falls back separately.
    _body_scale = {number_at(scale, 0, DEFAULT_BODY_SCALE.x), number_at(scale, 1, DEFAULT_BODY_SCALE.y)};
    std::shared_ptr<const engine::Texture> art;
    if (!path.empty() && engine::Texture::exists(path)) art = engine::Texture::try_load(path);
    if (!art) {
        // Clears the picture of the class shown before, which would otherwise stay on screen.
        set_texture(nullptr);
        return false;
    }
    const engine::RecolorParams params = recolor_params(visuals.value("recolor_reference", Variant()), colors);
    set_texture(engine::TextureEffects::shared().recolored(art, params));
    return true;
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
