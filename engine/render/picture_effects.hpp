#pragma once
// PictureEffects: the picture effects a PictureMaterial may name, and their running. An
// effect is a pure function from an image and the material's parameters to a new image;
// "tint" (parameters "mul" and "add", multiply then add), "statue" and "metal_statue" are built in, and
// the game defines its own (the character recolour) once at start. The results are kept by
// TextureEffects, so an effect runs once per texture and parameter set however many frames
// draw it. Main thread, clients (the scene drawer calls `apply`).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/texture_effects.hpp"
#include "engine/scene/picture_material.hpp"

namespace velmora::engine {

class PictureEffects {
public:
    using Effect = std::function<Image(const Image& source, const PictureMaterial& material)>;

    static constexpr const char* TINT = "tint";
    static constexpr const char* STATUE = "statue";
    // Parameters "metal_light", "metal_dark" (colours) and "shine" (0..1).
    static constexpr const char* METAL_STATUE = "metal_statue";

    static PictureEffects& shared();
    PictureEffects();

    // Adds or replaces an effect by name.
    void define(const std::string& name, Effect effect);
    bool knows(const std::string& name) const { return _effects.count(name) != 0; }

    // `source` through the material and every next one; an unknown effect passes its
    // input on unchanged, and a texture without pixels is returned as it is.
    std::shared_ptr<const Texture> apply(const std::shared_ptr<const Texture>& source, const PictureMaterial& material,
                                         TextureEffects& cache = TextureEffects::shared()) const;

private:
    std::map<std::string, Effect> _effects;
};

}  // namespace velmora::engine
