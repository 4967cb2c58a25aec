#pragma once
// The small readers that the map and tile set loaders share for the map editor's JSON
// files (.tmj maps, .tsj tile sets): custom property lists, file references relative to
// the file that names them, its "#AARRGGBB" colours, and the cell data of tile layers
// (arrays of numbers, or base64 text, optionally zlib or gzip compressed). Every reader
// checks sizes before it allocates and reports a French reason; none throws. Any thread
// (the resource cache's loaders).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::engine {

class TiledReader {
public:
    // Flag bits of a cell value (the rest is the tile's global id).
    static constexpr uint32_t FLIP_H = 0x80000000u;
    static constexpr uint32_t FLIP_V = 0x40000000u;
    static constexpr uint32_t FLIP_D = 0x20000000u;
    static constexpr uint32_t ROTATE_HEX = 0x10000000u;
    static constexpr uint32_t GID_MASK = 0x0fffffffu;

    // The packaged folder of a packaged file path ("Scenes/zone/a" -> "Scenes/zone").
    static std::string folder_of(std::string_view packaged_path);
    // A reference written relative to `folder` as a packaged path (extension kept);
    // nothing when it is absolute, empty or leaves the data root.
    static std::optional<std::string> resolve(std::string_view folder, std::string_view reference);

    // "#AARRGGBB" or "#RRGGBB" as our "#rrggbbaa" text; nothing when malformed.
    static std::optional<std::string> colour_text(std::string_view editor_colour);

    // The "properties" list of an element as an object name -> value: "file" values become
    // packaged paths (relative to `folder`), colours our "#rrggbbaa" text, classes objects.
    // A missing list gives an empty object.
    static bool read_properties(const Variant& element, std::string_view folder, Variant& out, std::string& error);

    // The `count` cell values of a tile layer or chunk from its "data", "encoding" and
    // "compression" members.
    static bool read_cells(const Variant& element, size_t count, std::vector<uint32_t>& out, std::string& error);

    // A member that must be a whole number in [lo, hi]; `fallback` when absent (nothing
    // for a required member).
    static bool read_int(const Variant& element, const char* key, long long lo, long long hi,
                         std::optional<long long> fallback, long long& out, std::string& error);
    // A finite number; `fallback` when absent.
    static bool read_number(const Variant& element, const char* key, double fallback, double& out, std::string& error);
    // A text member; `fallback` when absent.
    static bool read_text(const Variant& element, const char* key, std::string_view fallback, std::string& out,
                          std::string& error);
};

}  // namespace velmora::engine
