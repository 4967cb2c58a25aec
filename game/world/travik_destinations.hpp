#pragma once
// TravikDestinations: the destination table of the Travik teleport network, in its order.
// The window lists it; the server's journey check finds the row a client names by its key
// and reads its zone, its minimum level and its arrival point. Pure data, every peer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::game {

struct TravikDestination {
    std::string scene;  // full zone path
    std::string name;   // French display name
    int min_level = 0;
    int max_level = 0;
    std::string region;
    std::optional<engine::Vec2> arrival;
    std::vector<std::string> dungeons;
};

class TravikDestinations {
public:
    // A key a request may name: longer keys name nothing.
    static constexpr size_t MAX_KEY_BYTES = 128;

    static const std::vector<TravikDestination>& rows();
    // The row's zone path, with "#" and its region when it has one.
    static std::string key_of(const TravikDestination& row);
    // The first row of that key; null when none.
    static const TravikDestination* find(std::string_view key);
};

}  // namespace velmora::game
