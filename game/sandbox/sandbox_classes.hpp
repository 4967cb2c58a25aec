#pragma once
// SandboxClasses: declares the root classes of the developer scenes to the scene
// registry, once, before the first of them is built. Called by the program's start-up of
// `--scene=` and by tests; main thread.
namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class SandboxClasses {
public:
    static void register_into(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
