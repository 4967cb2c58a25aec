#pragma once
// ScreenWindow: the window of the game suites that draw (hidden, software, no vsync). While
// it is open the UI view follows its size and the platform is not headless; close_screen()
// puts both back. Screenshots go to `shots`, beside the generated data, for a look by eye.
#include <filesystem>

#include "engine/platform/platform.hpp"
#include "engine/render/render_window.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::test {

class ScreenWindow : public engine::RenderWindow {
public:
    bool open_screen(int width, int height) {
        _was_headless = engine::Platform::shared().is_headless();
        _view_before = engine::UiControl::view_size();
        engine::Platform::shared().set_headless(false);
        Options shape;
        shape.width = width;
        shape.height = height;
        shape.software = true;
        shape.vsync = false;
        shape.hidden = true;
        if (!open(shape)) return false;
        engine::UiControl::set_view_size(size());
        shots = std::filesystem::path(VELMORA_GENERATED_DATA_DIR).parent_path() / "test-screenshots";
        std::filesystem::create_directories(shots);
        return true;
    }
    void close_screen() {
        close();
        engine::UiControl::set_view_size(_view_before);
        engine::Platform::shared().set_headless(_was_headless);
    }

    std::filesystem::path shots;

private:
    bool _was_headless = true;
    engine::Vec2 _view_before;
};

}  // namespace velmora::test
