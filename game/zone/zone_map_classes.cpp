/*
 * Registers the node classes zone maps use, first adding the engine's physics classes if
 * "ShapeNode" is missing, since ZoneOutline names it as its base.
 */
#include "game/zone/zone_map_classes.hpp"

#include "engine/physics/physics_classes.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/zone/decor_batch.hpp"
#include "game/zone/decor_fondu.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_outline.hpp"

namespace velmora::game {

void ZoneMapClasses::register_into(engine::ClassRegistry& registry) {
    // The outline extends the engine's shape node.
    if (!registry.has("ShapeNode")) engine::PhysicsClasses::register_into(registry);
    registry.add_class<MapLimit>("MapLimit", "WorldNode");
    registry.add_class<ZoneOutline>("ZoneOutline", "ShapeNode");
    // The decor classes supply their own names and bases.
    DecorBatch::register_class(registry);
    DecorFondu::register_class(registry);
}

}  // namespace velmora::game
