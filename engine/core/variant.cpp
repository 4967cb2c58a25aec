/*
 * Reads typed fields out of a Variant and converts vectors and colours both ways. Each typed read
 * finds its key through member, which gives null for a non-object or a missing key, then checks
 * the stored type before get. Vectors and colours stored as objects are read through
 * variant_number, so a bad component falls back alone.
 */
#include "engine/core/variant.hpp"

#include <cmath>

namespace velmora::engine {

namespace {
const Variant* member(const Variant& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}
}  // namespace

double variant_number(const Variant& v, std::string_view key, double fallback) {
    const Variant* m = member(v, key);
    return m && m->is_number() ? m->get<double>() : fallback;
}

long long variant_int(const Variant& v, std::string_view key, long long fallback) {
    const Variant* m = member(v, key);
    if (!m || !m->is_number()) return fallback;
    if (m->is_number_float()) {
        double d = m->get<double>();
        // Casting a NaN, an infinity or a double beyond the range is undefined; 9.2e18 lies just
        // below 2^63. Other reals are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18) return fallback;
        return static_cast<long long>(d);
    }
    // An unsigned value above the signed maximum would otherwise come out negative.
    if (m->is_number_unsigned() && m->get<unsigned long long>() > 9223372036854775807ULL) return fallback;
    return m->get<long long>();
}

bool variant_bool(const Variant& v, std::string_view key, bool fallback) {
    const Variant* m = member(v, key);
    return m && m->is_boolean() ? m->get<bool>() : fallback;
}

std::string variant_string(const Variant& v, std::string_view key, std::string_view fallback) {
    const Variant* m = member(v, key);
    return m && m->is_string() ? m->get<std::string>() : std::string(fallback);
}

Variant vec2_to_variant(Vec2 v) { return Variant{{"x", v.x}, {"y", v.y}}; }

Vec2 variant_to_vec2(const Variant& v, Vec2 fallback) {
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
        return {v[0].get<double>(), v[1].get<double>()};
    // With a fallback of (1, 2), {"x": 3} reads as (3, 2).
    if (v.is_object()) return {variant_number(v, "x", fallback.x), variant_number(v, "y", fallback.y)};
    return fallback;
}

Variant color_to_variant(const Color& c) { return Variant{{"r", c.r}, {"g", c.g}, {"b", c.b}}; }

Color variant_to_color(const Variant& v, const Color& fallback) {
    if (!v.is_object()) return fallback;
    return {variant_number(v, "r", fallback.r), variant_number(v, "g", fallback.g), variant_number(v, "b", fallback.b),
            1.0};
}

}  // namespace velmora::engine
