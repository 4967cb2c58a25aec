#pragma once
// How a field value of each C++ type reads from and writes to a Variant: the one place
// where scene files, zone-map properties and code that sets a property by name agree on
// the form of a number, a point, a colour or a rectangle. Reading is strict (a text is
// never taken for a number) and never throws; the reason of a refusal is French. Any
// thread (pure functions).
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

// The kinds of field a class table can declare.
enum class FieldType { Bool, Int, Real, Text, Vec2, Color, Rect, Any };

class FieldCodec {
public:
    // French name of a type, for error lines ("un nombre", "un point {x, y}"...).
    static const char* describe(FieldType type);

    // Reads `value` as the type; false and a French reason when it does not fit. `Any`
    // accepts everything. Int accepts a real only when it holds a whole number in range.
    static bool read(const Variant& value, bool& out, std::string& error);
    static bool read(const Variant& value, long long& out, std::string& error);
    static bool read(const Variant& value, double& out, std::string& error);
    static bool read(const Variant& value, std::string& out, std::string& error);
    // {"x": .., "y": ..} or [x, y].
    static bool read(const Variant& value, Vec2& out, std::string& error);
    // {"r", "g", "b"[, "a"]} of reals, or an HTML text "#rrggbb" / "#rrggbbaa".
    static bool read(const Variant& value, Color& out, std::string& error);
    // [x, y, w, h] or {"x", "y", "w", "h"}, sizes not negative.
    static bool read(const Variant& value, Rect& out, std::string& error);
    static bool read(const Variant& value, Variant& out, std::string& error);

    static Variant write(bool v) { return v; }
    static Variant write(long long v) { return v; }
    static Variant write(double v) { return v; }
    static Variant write(const std::string& v) { return v; }
    static Variant write(Vec2 v) { return vec2_to_variant(v); }
    static Variant write(const Color& c);
    static Variant write(const Rect& r);
    static Variant write(const Variant& v) { return v; }

    // Whether a value would be accepted for a declared type (null too when nullable).
    static bool accepts(FieldType type, bool nullable, const Variant& value, std::string& error);

    // The field type of a C++ value type (integers of every width are Int; std::optional
    // of a type is that type, nullable).
    template <class V>
    static constexpr FieldType type_of() {
        using T = std::remove_cvref_t<V>;
        // clang-format off
        if constexpr (is_optional<T>::value) return type_of<typename T::value_type>();
        else if constexpr (std::is_same_v<T, bool>) return FieldType::Bool;
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return FieldType::Int;
        else if constexpr (std::is_floating_point_v<T>) return FieldType::Real;
        else if constexpr (std::is_same_v<T, std::string>) return FieldType::Text;
        else if constexpr (std::is_same_v<T, Vec2>) return FieldType::Vec2;
        else if constexpr (std::is_same_v<T, Color>) return FieldType::Color;
        else if constexpr (std::is_same_v<T, Rect>) return FieldType::Rect;
        // clang-format on
        else {
            static_assert(std::is_same_v<T, Variant>, "type de champ non pris en charge");
            return FieldType::Any;
        }
    }
    template <class V>
    static constexpr bool is_nullable() {
        return is_optional<std::remove_cvref_t<V>>::value;
    }

    // Typed read/write for any supported C++ type, integers checked against their range.
    template <class V>
    static bool read_as(const Variant& value, V& out, std::string& error) {
        if constexpr (is_optional<V>::value) {
            if (value.is_null()) {
                out.reset();
                return true;
            }
            typename V::value_type inner{};
            if (!read_as(value, inner, error)) return false;
            out = std::move(inner);
            return true;
        } else if constexpr (std::is_same_v<V, bool>) {
            return read(value, out, error);
        } else if constexpr (std::is_enum_v<V>) {
            using U = std::underlying_type_t<V>;
            U raw{};
            if (!read_as(value, raw, error)) return false;
            out = static_cast<V>(raw);
            return true;
        } else if constexpr (std::is_integral_v<V>) {
            long long wide = 0;
            if (!read(value, wide, error)) return false;
            if (wide < static_cast<long long>(std::numeric_limits<V>::min()) ||
                (wide > 0 && static_cast<unsigned long long>(wide) > std::numeric_limits<V>::max())) {
                error = "entier hors limites";
                return false;
            }
            out = static_cast<V>(wide);
            return true;
        } else if constexpr (std::is_floating_point_v<V>) {
            double d = 0;
            if (!read(value, d, error)) return false;
            out = static_cast<V>(d);
            return true;
        } else {
            return read(value, out, error);
        }
    }
    template <class V>
    static Variant write_as(const V& value) {
        // clang-format off
        if constexpr (is_optional<V>::value) return value ? write_as(*value) : Variant(nullptr);
        else if constexpr (std::is_same_v<V, bool>) return write(value);
        else if constexpr (std::is_enum_v<V>) return write(static_cast<long long>(value));
        else if constexpr (std::is_integral_v<V>) return write(static_cast<long long>(value));
        else if constexpr (std::is_floating_point_v<V>) return write(static_cast<double>(value));
        else return write(value);
        // clang-format on
    }

private:
    template <class T>
    struct is_optional : std::false_type {};
    template <class T>
    struct is_optional<std::optional<T>> : std::true_type {};
};

}  // namespace velmora::engine
