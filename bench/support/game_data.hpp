#pragma once
// The data around a benchmark that runs the whole game: a scratch user folder of its own
// (made empty; the caller removes it at the end), the packaged data unless VELMORA_DATA_DIR
// names another, the class art the build draws (data-gen/ of the build folder, beside
// bench/, unless VELMORA_GENERATED_DATA_DIR names another) and the zone maps' node classes.
// Main thread, before the benchmark builds its peers.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/paths.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/zone/zone_map_classes.hpp"

namespace velmora::bench {

// Returns the user folder, "velmora-bench-<name>-<pid>" in the temporary folder.
inline std::filesystem::path prepare_game_data(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path user = fs::temp_directory_path() / ("velmora-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(user);
    fs::create_directories(user);
    engine::set_user_dir(user);
    if (!std::getenv("VELMORA_DATA_DIR")) engine::set_data_root(VELMORA_DATA_DIR);
    if (!std::getenv("VELMORA_GENERATED_DATA_DIR")) {
        const fs::path generated = engine::executable_dir().parent_path() / "data-gen";
        if (fs::exists(generated)) engine::set_generated_data_root(generated);
    }
    auto& registry = engine::ClassRegistry::shared();
    if (!registry.has("SensorArea")) engine::PhysicsClasses::register_into(registry);
    if (!registry.has("MapLimit")) game::ZoneMapClasses::register_into(registry);
    return user;
}

}  // namespace velmora::bench
