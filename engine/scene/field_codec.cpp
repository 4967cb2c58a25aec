/*
 * Converts between loosely typed Variants and the engine's field types, checking shape and
 * finiteness on the way in. Each typed read either fills its output and returns true, or returns
 * false with a short French reason. Two helpers do the number checks for the compound types, and
 * accepts runs the same reads on a scratch value, so checking and reading agree.
 */
#include "engine/scene/field_codec.hpp"

namespace velmora::engine {

namespace {

bool finite_number(const Variant& v, double& out) {
    if (!v.is_number()) return false;
    // Written before the finite check, so the output means something only when the result is true.
    out = v.get<double>();
    return std::isfinite(out);
}

bool member_number(const Variant& v, const char* key, double& out, bool required) {
    auto it = v.find(key);
    // A missing optional key succeeds and leaves the output at the caller's default; a key that is
    // present must still hold a finite number.
    if (it == v.end()) return !required;
    return finite_number(*it, out);
}

}  // namespace

const char* FieldCodec::describe(FieldType type) {
    switch (type) {
        case FieldType::Bool: return "un booléen";
        case FieldType::Int: return "un entier";
        case FieldType::Real: return "un nombre";
        case FieldType::Text: return "un texte";
        case FieldType::Vec2: return "un point {x, y}";
        case FieldType::Color: return "une couleur";
        case FieldType::Rect: return "un rectangle [x, y, l, h]";
        case FieldType::Any: return "une valeur";
    }
    // Reached only by a value outside the enumerators.
    return "une valeur";
}

bool FieldCodec::read(const Variant& value, bool& out, std::string& error) {
    if (!value.is_boolean()) {
        error = "booléen attendu";
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool FieldCodec::read(const Variant& value, long long& out, std::string& error) {
    if (value.is_number_integer()) {
        // Unsigned values above the signed 64-bit maximum are refused here, since converting them
        // would yield a negative number.
        if (value.is_number_unsigned() && value.get<unsigned long long>() > 9223372036854775807ULL) {
            error = "entier hors limites";
            return false;
        }
        out = value.get<long long>();
        return true;
    }
    double d = 0;
    // A whole float counts as an integer: 3.0 reads as 3, while 3.5 is refused. The bound stays
    // below 2^53, up to which a double holds every integer exactly, and keeps the cast in range.
    if (value.is_number_float() && finite_number(value, d) && d == std::floor(d) && std::abs(d) < 9.0e15) {
        out = static_cast<long long>(d);
        return true;
    }
    error = "entier attendu";
    return false;
}

bool FieldCodec::read(const Variant& value, double& out, std::string& error) {
    if (!finite_number(value, out)) {
        error = "nombre attendu";
        return false;
    }
    return true;
}

bool FieldCodec::read(const Variant& value, std::string& out, std::string& error) {
    if (!value.is_string()) {
        error = "texte attendu";
        return false;
    }
    out = value.get<std::string>();
    return true;
}

bool FieldCodec::read(const Variant& value, Vec2& out, std::string& error) {
    double x = 0, y = 0;
    bool ok = false;
    // Both forms are strict about size: [1, 2] and {x, y} pass, but an object with a third key is
    // refused.
    if (value.is_array() && value.size() == 2)
        ok = finite_number(value[0], x) && finite_number(value[1], y);
    else if (value.is_object())
        ok = value.size() == 2 && member_number(value, "x", x, true) && member_number(value, "y", y, true);
    if (!ok) {
        error = "point {x, y} attendu";
        return false;
    }
    out = {x, y};
    return true;
}

bool FieldCodec::read(const Variant& value, Color& out, std::string& error) {
    if (value.is_string()) {
        if (auto c = Color::from_html(value.get_ref<const std::string&>())) {
            out = *c;
            return true;
        }
    } else if (value.is_object()) {
        // Parsed into a local so that a bad channel leaves the output untouched. Without "a",
        // alpha keeps Color's default; channel values are not limited to a range here.
        Color c;
        if (member_number(value, "r", c.r, true) && member_number(value, "g", c.g, true) &&
            member_number(value, "b", c.b, true) && member_number(value, "a", c.a, false)) {
            out = c;
            return true;
        }
    }
    error = "couleur attendue ({r, g, b[, a]} ou \"#rrggbb\")";
    return false;
}

bool FieldCodec::read(const Variant& value, Rect& out, std::string& error) {
    double n[4] = {0, 0, 0, 0};
    bool ok = false;
    if (value.is_array() && value.size() == 4) {
        ok = true;
        for (size_t i = 0; i < 4; ++i) ok = ok && finite_number(value[i], n[i]);
    } else if (value.is_object()) {
        ok = member_number(value, "x", n[0], true) && member_number(value, "y", n[1], true) &&
             member_number(value, "w", n[2], true) && member_number(value, "h", n[3], true);
    }
    // Zero width or height is accepted, negative is not; the position may be negative.
    if (!ok || n[2] < 0 || n[3] < 0) {
        error = "rectangle [x, y, l, h] attendu";
        return false;
    }
    out = Rect{n[0], n[1], n[2], n[3]};
    return true;
}

bool FieldCodec::read(const Variant& value, Variant& out, std::string&) {
    out = value;
    return true;
}

Variant FieldCodec::write(const Color& c) {
    Variant v{{"r", c.r}, {"g", c.g}, {"b", c.b}};
    // Opaque colours are written without alpha, which the reader treats as optional.
    if (c.a != 1.0) v["a"] = c.a;
    return v;
}

// Uses the four-number array form that the Rect read accepts, in the same order.
Variant FieldCodec::write(const Rect& r) { return Variant::array({r.position.x, r.position.y, r.size.x, r.size.y}); }

bool FieldCodec::accepts(FieldType type, bool nullable, const Variant& value, std::string& error) {
    // Null must be let through before the switch, because the typed reads refuse it.
    if (nullable && value.is_null()) return true;
    switch (type) {
        // clang-format off
        case FieldType::Bool: { bool v; return read(value, v, error); }
        case FieldType::Int: { long long v; return read(value, v, error); }
        case FieldType::Real: { double v; return read(value, v, error); }
        case FieldType::Text: { std::string v; return read(value, v, error); }
        case FieldType::Vec2: { Vec2 v; return read(value, v, error); }
        case FieldType::Color: { Color v; return read(value, v, error); }
        case FieldType::Rect: { Rect v; return read(value, v, error); }
        // clang-format on
        case FieldType::Any: return true;
    }
    return true;
}

}  // namespace velmora::engine
