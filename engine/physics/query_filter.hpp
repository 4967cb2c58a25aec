#pragma once
// What a query or a moving body is willing to hit: the layer bits it looks for, whether
// bodies and areas count, and objects to leave out (usually the asker itself). Built by
// the caller for each query; main thread.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::engine {

class CollisionObject;

struct QueryFilter {
    uint32_t mask = 0xFFFFFFFFu;
    bool bodies = true;
    bool areas = false;
    std::vector<const CollisionObject*> exclude{};  // braces: designated initializers may leave it out

    bool excludes(const CollisionObject* o) const {
        return std::find(exclude.begin(), exclude.end(), o) != exclude.end();
    }
};

}  // namespace velmora::engine
