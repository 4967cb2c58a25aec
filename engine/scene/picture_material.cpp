/*
 * Keeps an effect's parameters in one Variant object and reads them back through checks, so a
 * missing or malformed value yields null or the caller's fallback. The same object, dumped as
 * text, feeds the key of the whole chain.
 */
#include "engine/scene/picture_material.hpp"

#include <cmath>

namespace velmora::engine {

namespace {
const Variant NONE;
}

void PictureMaterial::set_param(const std::string& name, Variant value) { _params[name] = std::move(value); }

void PictureMaterial::set_color(const std::string& name, const Color& c) { set_param(name, color_value(c)); }

Variant PictureMaterial::color_value(const Color& c) { return Variant::array({c.r, c.g, c.b, c.a}); }

const Variant& PictureMaterial::param(std::string_view name) const {
    auto it = _params.find(name);
    return it == _params.end() ? NONE : *it;
}

Color PictureMaterial::color_param(std::string_view name, const Color& fallback) const {
    const Variant& v = param(name);
    if (!v.is_array() || v.size() != 4) return fallback;
    double c[4];
    for (size_t i = 0; i < 4; ++i) {
        // One bad component rejects the whole colour: [1, 0, "x", 1] gives the fallback, not a
        // partly read value.
        if (!v[i].is_number()) return fallback;
        c[i] = v[i].get<double>();
        if (!std::isfinite(c[i])) return fallback;
    }
    return Color(c[0], c[1], c[2], c[3]);
}

double PictureMaterial::number_param(std::string_view name, double fallback) const {
    const Variant& v = param(name);
    if (!v.is_number()) return fallback;
    const double d = v.get<double>();
    return std::isfinite(d) ? d : fallback;
}

// Recursive over next: effect "a" followed by "b", both without parameters, gives a{}>b{}, so the
// order of the chain matters.
std::string PictureMaterial::key() const {
    std::string out = _effect + _params.dump();
    if (next) out += ">" + next->key();
    return out;
}

}  // namespace velmora::engine
