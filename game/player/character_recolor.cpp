/*
 * Carries a character's colours from game data to the renderer in two halves that meet only in a
 * material's named parameters. The node half writes a reference and a target colour for each
 * region, with the value centres and the tolerance. The drawing half, a callback defined under the
 * same effect name, reads them back and builds one swap per region for the image recolouring.
 * Colour arrays, value centres and swaps share one region order, so a change of order must be made
 * in all of them together.
 */
#include "game/player/character_recolor.hpp"

#include <cmath>

#include "engine/platform/platform.hpp"
#include "engine/render/image_ops.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/picture_material.hpp"
#include "engine/scene/visual_node.hpp"

namespace velmora::game {

using engine::Color;
using engine::PictureMaterial;
using engine::Variant;

namespace {

// These strings are both the keys looked up in the class table and the stems of the parameter
// names: "hair" gives "hair_ref" and "hair_target".
constexpr std::array<const char*, 4> REGIONS = {"outfit", "hair", "accent", "skin"};
constexpr std::array<Color, 4> DEFAULTS = {CharacterRecolor::DEFAULT_OUTFIT, CharacterRecolor::DEFAULT_HAIR,
                                           CharacterRecolor::DEFAULT_ACCENT, CharacterRecolor::DEFAULT_SKIN};

// A colour of the class table: [r, g, b(, a)] or {"r":.., "g":.., "b":.., "a":..}.
Color reference_color(const Variant& reference, const char* key, const Color& fallback) {
    if (!reference.is_object()) return fallback;
    auto it = reference.find(key);
    if (it == reference.end()) return fallback;
    // Alpha starts at 1, not at the fallback's, so [0.2, 0.4, 0.6] comes out opaque.
    double c[4] = {fallback.r, fallback.g, fallback.b, 1.0};
    if (it->is_array() && (it->size() == 3 || it->size() == 4)) {
        for (size_t i = 0; i < it->size(); ++i) {
            // One entry that is not a number spoils the whole array, while an object loses only
            // the channel concerned: {"r": 0.5} changes red alone.
            if (!(*it)[i].is_number()) return fallback;
            c[i] = (*it)[i].get<double>();
        }
    } else if (it->is_object()) {
        const char* names[4] = {"r", "g", "b", "a"};
        for (size_t i = 0; i < 4; ++i)
            if (auto v = it->find(names[i]); v != it->end() && v->is_number()) c[i] = v->get<double>();
    } else {
        return fallback;
    }
    for (double d : c)
        if (!std::isfinite(d)) return fallback;
    return Color(c[0], c[1], c[2], c[3]);
}

}  // namespace

bool CharacterRecolor::apply(engine::VisualNode* sprite, const std::array<Color, 4>& colors, const Variant& reference) {
    return apply(sprite, colors[0], colors[1], colors[2], colors[3], reference);
}

bool CharacterRecolor::apply(engine::VisualNode* sprite, const Color& outfit, const Color& hair, const Color& accent,
                             const Color& skin, const Variant& reference) {
    if (!sprite || engine::Platform::shared().has_feature(engine::FEATURE_DEDICATED_SERVER)) return false;
    std::shared_ptr<PictureMaterial> material = sprite->material();
    if (!material || material->effect() != EFFECT) {
        material = std::make_shared<PictureMaterial>(EFFECT);
        sprite->set_material(material);
    }
    const std::array<Color, 4> targets = {outfit, hair, accent, skin};
    for (size_t i = 0; i < REGIONS.size(); ++i) {
        material->set_color(std::string(REGIONS[i]) + "_ref", reference_color(reference, REGIONS[i], DEFAULTS[i]));
        material->set_color(std::string(REGIONS[i]) + "_target", targets[i]);
    }
    // The centres are taken together or not at all: one entry that is not a finite number leaves
    // all four at -1.
    Variant centre = Variant::array({-1.0, -1.0, -1.0, -1.0});
    if (reference.is_object())
        if (auto v = reference.find("value_center"); v != reference.end() && v->is_array() && v->size() == 4) {
            bool ok = true;
            for (const auto& n : *v) ok = ok && n.is_number() && std::isfinite(n.get<double>());
            if (ok) centre = *v;
        }
    material->set_param("value_center", centre);
    double tolerance = 1.0;
    if (reference.is_object())
        if (auto v = reference.find("value_tolerance");
            v != reference.end() && v->is_number() && std::isfinite(v->get<double>()))
            tolerance = v->get<double>();
    material->set_param("value_tolerance", tolerance);
    // A reused material does not pass through set_material again, so the redraw is asked for here.
    sprite->queue_redraw();
    return true;
}

void CharacterRecolor::define_effect(engine::PictureEffects& effects) {
    effects.define(EFFECT, [](const engine::Image& image, const PictureMaterial& m) {
        engine::RecolorParams params;
        params.value_tolerance = m.number_param("value_tolerance", 1.0);
        const Variant& centre = m.param("value_center");
        for (size_t i = 0; i < REGIONS.size(); ++i) {
            engine::RecolorSwap swap;
            swap.reference = m.color_param(std::string(REGIONS[i]) + "_ref", DEFAULTS[i]);
            // A missing target falls back to the reference, so that region is swapped for itself
            // instead of taking a default colour.
            swap.target = m.color_param(std::string(REGIONS[i]) + "_target", swap.reference);
            if (centre.is_array() && centre.size() == 4 && centre[i].is_number())
                swap.value_center = centre[i].get<double>();
            params.swaps.push_back(swap);
        }
        return engine::ImageOps::recolor(image, params);
    });
}

}  // namespace velmora::game
