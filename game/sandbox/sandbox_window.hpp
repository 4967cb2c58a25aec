#pragma once
// SandboxWindow: what a developer scene may ask of the client's window, installed by the
// program's start-up for as long as the window lives: save the next drawn frame as a PNG
// file, set the clear colour, read the window's size. Without a window (headless) nothing
// is installed: a screenshot then reports failure at the end of the frame and the scene
// goes on. One request at a time; main thread.
#include <filesystem>
#include <functional>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class SandboxWindow {
public:
    using Done = std::function<void(bool written)>;
    struct Hooks {
        std::function<void(const std::filesystem::path&, Done)> screenshot;
        std::function<void(const engine::Color&)> clear_color;
        std::function<engine::Vec2()> size;
    };
    static void install(Hooks hooks);
    static bool has_window();
    // Saves the next drawn frame to `file` (its folder must exist); `done` runs once, from a
    // frame, with whether the file was written. `owner` going first drops the answer.
    static void screenshot(engine::Node* owner, const std::filesystem::path& file, Done done);
    static void set_clear_color(const engine::Color& color);
    // The window's drawable size; 1280 × 720 without a window.
    static engine::Vec2 size();
    // Game time per wall time of the running loop (window or not), installed apart.
    static void install_time_scale(std::function<void(double)> hook);
    static void set_time_scale(double scale);
};

}  // namespace velmora::game
