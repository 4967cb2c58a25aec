#pragma once
// CastingClasses: registers the node classes that spell scene files name ("Projectile",
// "SpellEffect") with a class registry. The game assembly calls it once per process.
namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class CastingClasses {
public:
    static void register_into(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
