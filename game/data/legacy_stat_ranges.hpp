#pragma once
// LegacyStatRanges: the stat ranges that some item templates gave under the first stat
// rules, already in today's terms. The record reader re-rolls a first-version item of such
// a template into its current ranges, keeping where in the old range each stat stood.
// Designer data that travels with the item templates; read on every peer.
#include <map>
#include <string>
#include <string_view>

namespace velmora::game {

class LegacyStatRanges {
public:
    struct Range {
        double old_min;
        double old_max;
    };
    // Bonus stat name -> its old range.
    using Row = std::map<std::string, Range, std::less<>>;

    // Template path in lower case -> its row.
    static const std::map<std::string, Row, std::less<>> RANGES;

    // The row of a template path (compared in lower case); an empty row when it has none.
    static const Row& for_template(std::string_view template_path);
};

}  // namespace velmora::game
