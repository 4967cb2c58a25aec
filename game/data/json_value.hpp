#pragma once
// JsonValue: the typed reads that every reader of untrusted or designer JSON shares, so
// that a wrong type, a non-finite number or an integer out of range always means "absent"
// the same way. Used by the item, set and loot readers and by the save files, on any peer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"

namespace velmora::game {

class JsonValue {
public:
    // A 64-bit integer: JSON integers as they are, reals with their fraction dropped;
    // nothing for any other type, a non-finite real or a value outside the 64-bit range.
    static std::optional<int64_t> to_int64(const engine::Variant& value);
    // A finite real; nothing for any other type or a non-finite number.
    static std::optional<double> to_real(const engine::Variant& value);
    // A valid UTF-8 text of at most `max_bytes` bytes; nothing otherwise.
    static std::optional<std::string> to_text(const engine::Variant& value, size_t max_bytes);
    // The member `key` of an object, or nullptr.
    static const engine::Variant* member(const engine::Variant& object, std::string_view key);
    // True when no number anywhere inside `value` is NaN or infinite.
    static bool all_finite(const engine::Variant& value);
};

}  // namespace velmora::game
