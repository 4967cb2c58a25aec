#pragma once
// Variant is the one value model of the game: files, records, node metadata and remote-call
// arguments. Key order is kept so that records written by us read back in the same order.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

using Variant = nlohmann::ordered_json;

// Typed reads that never throw: a missing key or a value of another type gives the fallback.
double variant_number(const Variant& v, std::string_view key, double fallback = 0.0);
long long variant_int(const Variant& v, std::string_view key, long long fallback = 0);
bool variant_bool(const Variant& v, std::string_view key, bool fallback = false);
std::string variant_string(const Variant& v, std::string_view key, std::string_view fallback = {});

// A 2D vector as records store it: {"x": .., "y": ..}; also accepts [x, y].
Variant vec2_to_variant(Vec2 v);
Vec2 variant_to_vec2(const Variant& v, Vec2 fallback = {});

// A colour as records store it: {"r", "g", "b"} of reals 0..1, read back fully opaque.
Variant color_to_variant(const Color& c);
Color variant_to_color(const Variant& v, const Color& fallback = {});

}  // namespace velmora::engine
