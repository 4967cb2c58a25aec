/*
 * Stands between scenes and the window through replaceable callbacks, so scene code runs with or
 * without one. The requested time scale and clear colour are remembered apart from the callbacks
 * and replayed when these are installed, so either side may come first.
 */
#include "game/sandbox/sandbox_window.hpp"

#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"

namespace velmora::game {

namespace {
SandboxWindow::Hooks& hooks() {
    static SandboxWindow::Hooks installed;
    return installed;
}
std::function<void(double)>& time_scale_hook() {
    static std::function<void(double)> installed;
    return installed;
}
// What the scene asked for: a scene set up before its loop was attached still gets it.
double& wanted_time_scale() {
    static double scale = 1.0;
    return scale;
}
// Empty until a scene picks a colour, in which case installing hooks leaves the window's own
// colour alone.
std::optional<engine::Color>& wanted_clear_color() {
    static std::optional<engine::Color> color;
    return color;
}
}  // namespace

void SandboxWindow::install_time_scale(std::function<void(double)> hook) {
    time_scale_hook() = std::move(hook);
    // Runs at once, with 1.0 if no scale was requested. The test matters because calling an empty
    // std::function throws.
    if (time_scale_hook()) time_scale_hook()(wanted_time_scale());
}

void SandboxWindow::set_time_scale(double scale) {
    wanted_time_scale() = scale;
    if (time_scale_hook()) time_scale_hook()(scale);
}

void SandboxWindow::install(Hooks h) {
    hooks() = std::move(h);
    // A scene that chose its clear colour before the window opened keeps it.
    if (hooks().clear_color && wanted_clear_color()) hooks().clear_color(*wanted_clear_color());
}

bool SandboxWindow::has_window() { return static_cast<bool>(hooks().screenshot); }

void SandboxWindow::screenshot(engine::Node* owner, const std::filesystem::path& file, Done done) {
    engine::NodeRef<engine::Node> ref(owner);
    auto answer = [ref, done = std::move(done)](bool written) {
        // The callback is dropped if the owner is gone by the time the capture is answered.
        if (ref.get() && done) done(written);
    };
    if (hooks().screenshot) {
        hooks().screenshot(file, std::move(answer));
        return;
    }
    engine::log_error("Scène de développement : pas de fenêtre, capture " + file.string() + " impossible.");
    // Deferred, so that `done` does not run inside the caller's own call. Without an owner in a
    // tree, no answer comes.
    if (owner && owner->tree()) owner->tree()->call_deferred([answer] { answer(false); });
}

void SandboxWindow::set_clear_color(const engine::Color& color) {
    wanted_clear_color() = color;
    if (hooks().clear_color) hooks().clear_color(color);
}

engine::Vec2 SandboxWindow::size() {
    if (hooks().size) {
        const engine::Vec2 s = hooks().size();
        // A size under one pixel either way, such as 0 by 720, falls back to 1280 by 720.
        if (s.x >= 1.0 && s.y >= 1.0) return s;
    }
    return {1280.0, 720.0};
}

}  // namespace velmora::game
