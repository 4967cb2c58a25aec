#pragma once
// How one remote-call argument type travels: write turns a value into its Variant form,
// read checks and converts what arrived, refusing anything of another type or out of
// range (never throwing). Supported: bool, int, int64_t, double, float, std::string,
// Variant (any value), Vec2 (as [x, y]), and std::vector of any of these. Text has already
// been checked for UTF-8 by the frame decoder. Used by RemoteMethodTable (typed handlers)
// and MultiplayerSession (call arguments), on every peer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

template <class T, class Enable = void>
struct ArgCodec;

template <>
struct ArgCodec<bool> {
    static Variant write(bool v) { return v; }
    static bool read(const Variant& v, bool& out) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
    }
};

// Signed integers of any width: integral values only, within the type's range.
template <class T>
struct ArgCodec<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>>> {
    static Variant write(T v) { return static_cast<int64_t>(v); }
    static bool read(const Variant& v, T& out) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
            return true;
        }
        if (!v.is_number_integer()) return false;
        const auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            i > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(i);
        return true;
    }
};

// Reals: any finite number (integers included).
template <class T>
struct ArgCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Variant write(T v) { return static_cast<double>(v); }
    static bool read(const Variant& v, T& out) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!std::isfinite(d)) return false;
        if constexpr (std::is_same_v<T, float>) {
            if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
        }
        out = static_cast<T>(d);
        return true;
    }
};

template <>
struct ArgCodec<std::string> {
    static Variant write(const std::string& v) { return v; }
    static bool read(const Variant& v, std::string& out) {
        if (!v.is_string()) return false;
        out = v.get_ref<const std::string&>();
        return true;
    }
};

// String literals at call sites travel as text.
template <>
struct ArgCodec<const char*> {
    static Variant write(const char* v) { return std::string(v ? v : ""); }
};

template <>
struct ArgCodec<Variant> {
    static Variant write(const Variant& v) { return v; }
    static bool read(const Variant& v, Variant& out) {
        out = v;
        return true;
    }
};

template <>
struct ArgCodec<Vec2> {
    static Variant write(Vec2 v) { return Variant::array({v.x, v.y}); }
    static bool read(const Variant& v, Vec2& out) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
        const double x = v[0].get<double>(), y = v[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        out = Vec2(x, y);
        return true;
    }
};

// A position as a frequent sync call carries it: each coordinate rounded to float32, which
// the frame writes in 4 bytes instead of 8 (less than a hundredth of a pixel off anywhere in
// a zone up to 131,072 px across).
// Values past float's range are held at its edge rather than cast.
inline Vec2 compact_position(Vec2 p) {
    const double edge = std::numeric_limits<float>::max();
    return {static_cast<float>(std::clamp(p.x, -edge, edge)), static_cast<float>(std::clamp(p.y, -edge, edge))};
}

template <class T>
struct ArgCodec<std::vector<T>> {
    static Variant write(const std::vector<T>& v) {
        Variant out = Variant::array();
        for (const auto& e : v) out.push_back(ArgCodec<T>::write(e));
        return out;
    }
    static bool read(const Variant& v, std::vector<T>& out) {
        if (!v.is_array()) return false;
        out.clear();
        out.reserve(v.size());
        for (const auto& e : v) {
            T item{};
            if (!ArgCodec<T>::read(e, item)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
};

// The Variant form of one call-site argument, whatever its exact spelling (char arrays,
// references...).
template <class A>
Variant write_arg(const A& value) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, char*>)
        return ArgCodec<const char*>::write(value);
    else
        return ArgCodec<D>::write(value);
}

// The same written over `slot`, reusing what it holds when it already has the shape
// (a position over a position, text over text), so that a reused argument array allocates
// nothing for the frequent calls.
template <class A>
void write_arg_into(Variant& slot, const A& value) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, Vec2>) {
        if (slot.is_array() && slot.size() == 2) {
            slot[0] = value.x;
            slot[1] = value.y;
            return;
        }
    } else if constexpr (std::is_same_v<D, std::string> || std::is_array_v<A>) {
        if (slot.is_string()) {
            slot.get_ref<std::string&>() = value;
            return;
        }
    }
    slot = write_arg(value);
}

}  // namespace velmora::engine
