/*
 * A scene is built from its path, given its options and added to the tree; callbacks installed in
 * SandboxWindow then let it reach the window and the loop. Those callbacks hold references to
 * objects owned by main, so they must be detached while these still exist. A screenshot's answer
 * waits in g_pending between the request and the client's signal.
 */
#include "app/developer_scene.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/paths.hpp"
#include "engine/render/client_window_loop.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/sandbox/sandbox_classes.hpp"
#include "game/sandbox/sandbox_scene.hpp"
#include "game/sandbox/sandbox_window.hpp"

namespace velmora::app {

namespace {
// The answer owed for the screenshot in flight (one at a time).
game::SandboxWindow::Done g_pending;
}  // namespace

bool DeveloperScene::start(engine::NodeTree& tree, const std::string& path, const std::vector<std::string>& words) {
    game::SandboxClasses::register_into(engine::ClassRegistry::shared());
    // A packaged path only: nothing outside the data folder is read.
    const auto normal = engine::normalize_packaged_path(path);
    std::unique_ptr<engine::Node> scene = normal ? engine::SceneFile::build_path(*normal) : nullptr;
    if (!scene) {
        engine::log_error("Velmora : --scene=" + path + " ne désigne aucune scène des données.");
        return false;
    }
    // Options go in before the scene joins the tree and while this pointer still owns it. For a
    // scene of another class the words are ignored.
    if (auto* sandbox = dynamic_cast<game::SandboxScene*>(scene.get())) sandbox->set_options(words);
    engine::log_info("Velmora : scène de développement " + *normal + ".");
    tree.root()->add_child(std::move(scene));
    return true;
}

void DeveloperScene::attach_window(engine::NodeTree& tree, engine::ClientWindowLoop& client,
                                   engine::RenderWindow& window) {
    client.screenshot_taken.connect(tree.root(), [](const std::filesystem::path&, bool written) {
        // The slot is emptied before the answer is called, so a callback that requests another
        // screenshot does not have its new answer wiped.
        game::SandboxWindow::Done done = std::move(g_pending);
        g_pending = nullptr;
        if (done) done(written);
    });
    game::SandboxWindow::install({[&client](const std::filesystem::path& file, game::SandboxWindow::Done done) {
                                      // Stored before the request, so the answer is in place
                                      // whenever the signal comes.
                                      g_pending = std::move(done);
                                      client.request_screenshot(file);
                                  },
                                  [&client](const engine::Color& color) { client.set_clear_color(color); },
                                  [&window] { return window.size(); }});
    // With a window, the client's own loop paces the scene, so the time scale must act on that
    // one.
    attach_loop(client.main_loop());
}

void DeveloperScene::attach_loop(engine::MainLoop& loop) {
    game::SandboxWindow::install_time_scale([&loop](double scale) { loop.set_time_scale(scale); });
}

void DeveloperScene::detach_window() {
    game::SandboxWindow::install({});
    game::SandboxWindow::install_time_scale(nullptr);
    g_pending = nullptr;
}

}  // namespace velmora::app
