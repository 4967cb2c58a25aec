#pragma once
// Registers the node classes of this folder, with their fields and signals, into a class
// registry: Node, VisualNode, WorldNode, SpriteNode, AnimatedSpriteNode, ViewCamera,
// DrawLayer, YOrderedGroup and TileLayer. The shared registry does it on first use; tests
// call it on registries of their own. Main thread, at start.
namespace velmora::engine {

class ClassRegistry;

class SceneClasses {
public:
    static void register_into(ClassRegistry& registry);
};

}  // namespace velmora::engine
