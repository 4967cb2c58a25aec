#pragma once
// Registers the node classes of this folder, with their fields and signals, into a class
// registry, after the scene classes they extend (WorldNode): CollisionObject (fields only,
// no factory), StaticBody, CharacterBody, SensorArea and ShapeNode, whose `shape` field
// reads and writes the shape record of PhysicsShape. Scene files of units and effects
// name these classes; designers set their layers, masks and shapes there. Main thread,
// at start.
namespace velmora::engine {

class ClassRegistry;

class PhysicsClasses {
public:
    static void register_into(ClassRegistry& registry);
};

}  // namespace velmora::engine
