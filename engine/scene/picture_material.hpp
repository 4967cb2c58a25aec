#pragma once
// PictureMaterial: what a sprite's picture goes through before it is drawn, in place of a
// shader: the name of one of the renderer's picture effects, its named parameters, and
// optionally the material applied next to the result (so a recolour comes first and a tint
// or a statue then works on the recoloured picture). A node holds it shared and may change
// its parameters; the renderer keys its cached results by the effect and the parameters.
// Plain data: the scene keeps it, the renderer (PictureEffects) runs it. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"

namespace velmora::engine {

class PictureMaterial {
public:
    explicit PictureMaterial(std::string effect) : _effect(std::move(effect)) {}

    const std::string& effect() const { return _effect; }

    void set_param(const std::string& name, Variant value);
    void set_color(const std::string& name, const Color& c);
    // Null when the parameter was never set.
    const Variant& param(std::string_view name) const;
    // An [r, g, b, a] parameter, `fallback` when absent or malformed.
    Color color_param(std::string_view name, const Color& fallback) const;
    double number_param(std::string_view name, double fallback) const;
    const Variant& params() const { return _params; }

    // Applied to this material's result.
    std::shared_ptr<PictureMaterial> next;

    // Effect and parameters of the whole chain as one text: equal keys draw the same.
    std::string key() const;

    static Variant color_value(const Color& c);

private:
    std::string _effect;
    Variant _params = Variant::object();
};

}  // namespace velmora::engine
