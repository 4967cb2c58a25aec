/*
 * Reads typed values out of parsed JSON and answers nothing, or a null pointer, where the type or
 * range does not fit, so callers choose their own fallback. The readers keep no state and need no
 * order of calls.
 */
#include "game/data/json_value.hpp"

#include <cmath>

#include "engine/core/files.hpp"

namespace velmora::game {

std::optional<int64_t> JsonValue::to_int64(const engine::Variant& value) {
    // An unsigned value also counts as an integer here, so it goes to its own branch, where one
    // above INT64_MAX is refused instead of turning negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // 2^63 is exactly representable; everything strictly inside converts without UB.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> JsonValue::to_real(const engine::Variant& value) {
    if (!value.is_number()) return std::nullopt;
    double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::string> JsonValue::to_text(const engine::Variant& value, size_t max_bytes) {
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    // The limit counts bytes, not characters, so accented text reaches it sooner.
    if (s.size() > max_bytes || !engine::is_valid_utf8(s)) return std::nullopt;
    return s;
}

// The pointer leads into `object` and is good only while that object lives unchanged.
const engine::Variant* JsonValue::member(const engine::Variant& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool JsonValue::all_finite(const engine::Variant& value) {
    switch (value.type()) {
        case engine::Variant::value_t::number_float: return std::isfinite(value.get<double>());
        case engine::Variant::value_t::object:
        case engine::Variant::value_t::array:
            for (const auto& child : value)
                if (!all_finite(child)) return false;
            return true;
        default: return true;
    }
}

}  // namespace velmora::game
