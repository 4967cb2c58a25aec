/*
 * Looks up each link of a material chain by effect name and runs it through the texture cache,
 * feeding one link's output to the next. The built-in effects are registered by the constructor
 * through the same define() the game uses, so a later definition under the same name replaces
 * them.
 */
#include "engine/render/picture_effects.hpp"

#include "engine/render/image_ops.hpp"

namespace velmora::engine {

PictureEffects& PictureEffects::shared() {
    static PictureEffects effects;
    return effects;
}

PictureEffects::PictureEffects() {
    define(TINT, [](const Image& image, const PictureMaterial& m) {
        return ImageOps::tint(image, m.color_param("mul", Color(1, 1, 1, 1)), m.color_param("add", Color(0, 0, 0, 0)));
    });
    define(STATUE, [](const Image& image, const PictureMaterial&) { return ImageOps::statue(image); });
    define(METAL_STATUE, [](const Image& image, const PictureMaterial& m) {
        return ImageOps::metal_statue(image, m.color_param("metal_light", Color(0.9, 0.9, 0.9, 1)),
                                      m.color_param("metal_dark", Color(0.2, 0.2, 0.2, 1)),
                                      m.number_param("shine", 0.0));
    });
}

void PictureEffects::define(const std::string& name, Effect effect) { _effects[name] = std::move(effect); }

std::shared_ptr<const Texture> PictureEffects::apply(const std::shared_ptr<const Texture>& source,
                                                     const PictureMaterial& material, TextureEffects& cache) const {
    std::shared_ptr<const Texture> out = source;
    // `out` is tested again at each link, so the chain stops as soon as a step yields no texture
    // or one without pixels.
    for (const PictureMaterial* m = &material; m && out && out->image(); m = m->next.get()) {
        auto it = _effects.find(m->effect());
        if (it == _effects.end()) continue;
        const Effect& effect = it->second;
        // The key joins effect name and parameters: "tint" with two different "mul" values gives
        // two cached results.
        out = cache.processed(out, "material:" + m->effect() + m->params().dump(),
                              [&](const Image& image) { return effect(image, *m); });
    }
    return out;
}

}  // namespace velmora::engine
