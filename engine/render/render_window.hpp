#pragma once
// The client's window and what draws into it: the SDL window, its renderer (hardware when
// the machine has one, else SDL's software renderer, which is what runs under Xvfb, also
// where a GL driver would only rasterize on the processor), the SdlPainter and the
// SceneDrawer. It draws a tree's frame (off-screen views first, then
// the view), presents it, takes screenshots, and keeps the platform's screen figures in
// step with the window's size. A process without a display never opens one: the window
// then stays closed and every call does nothing (the inert renderer of the headless
// server). Created by app (or a test), driven by ClientWindowLoop; main thread, clients.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/render/image.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/render/sdl_painter.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace velmora::engine {

class RenderWindow {
public:
    struct Options {
        std::string title = "Velmora";
        int width = 1280;
        int height = 720;
        bool resizable = true;
        bool vsync = true;
        // SDL's software renderer even when a hardware one exists (benchmarks, pixel tests).
        bool software = false;
        // Not shown on screen (tests); it still draws and reads back.
        bool hidden = false;
    };

    explicit RenderWindow(ResourceCache& cache = ResourceCache::shared());
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // Opens the window; false, with a French error logged, when the platform is headless or
    // SDL cannot make a window or a renderer. Opening an open window closes it first.
    bool open(const Options& options);
    void close();
    bool is_open() const { return _window != nullptr; }
    bool is_software() const { return _software; }
    // Whether a GL driver of that renderer name rasterizes on the processor (llvmpipe and
    // the like): the window then draws with SDL's software renderer instead.
    static bool is_software_rasterizer(std::string_view gl_renderer);
    // The SDL renderer's name ("software", "opengl"...); empty when closed.
    std::string renderer_name() const;

    // Drawable size in pixels (what the view shows); zero when closed.
    Vec2 size() const { return _size; }
    // Reads the size again (after a resize) and tells the platform; true when it changed.
    bool refresh_size();
    bool set_vsync(bool on);
    // Whether presenting waits for the screen (never with SDL's software renderer).
    bool vsync() const { return _vsync; }
    // The refresh rate of the window's display in Hz; 60 when the display does not say (or
    // says something past belief), 0 when closed. A window without vsync paces to it.
    int refresh_rate() const;
    void set_title(const std::string& title);

    // Clears to `clear` and draws the frame of `root` (nothing when closed). Not shown
    // until present.
    void render(Node* root, const Color& clear = Color(0, 0, 0, 1));
    void present();

    // The frame drawn so far (call before present); nothing when closed.
    std::optional<Image> capture();
    // capture() written as PNG, through a temporary file renamed over `file`, so a reader
    // never sees half a picture. False with `error` (French) on failure.
    bool save_screenshot(const std::filesystem::path& file, std::string* error = nullptr);
    // The pixels of an off-screen view's texture once drawn.
    std::optional<Image> read_texture(const std::shared_ptr<const Texture>& texture);
    // SdlPainter::read_texture_samples: what the graphics card holds of a texture at a grid
    // of points; nothing when closed. The sampler is that call bound to this window, for
    // code that must not hold the window itself; valid while the window lives.
    std::optional<Image> read_texture_samples(const std::shared_ptr<const Texture>& texture, int grid);
    using TextureSampler = std::function<std::optional<Image>(const std::shared_ptr<const Texture>& texture, int grid)>;
    TextureSampler texture_sampler();

    // Puts a freshly loaded picture in place of the texture every draw finds at that
    // packaged path: the cache and the drawer's look-up give `fresh` from now on, and the
    // GPU copy of the old picture is dropped, so the next frame uploads the new pixels.
    // Works closed too (nothing is uploaded then). False, nothing changed, for no texture
    // or a path outside the data.
    bool replace_texture(std::string_view packaged_path, std::shared_ptr<const Texture> fresh);
    // replace_texture bound to this window, for code that must not hold the window itself;
    // valid while the window lives.
    using TextureReplacer =
        std::function<bool(const std::string& packaged_path, const std::shared_ptr<const Texture>& fresh)>;
    TextureReplacer texture_replacer();

    // nullptr when closed.
    SdlPainter* painter() { return _painter.get(); }
    SceneDrawer& drawer() { return _drawer; }
    SDL_Window* sdl_window() const { return _window; }
    uint32_t window_id() const { return _window_id; }

private:
    SceneDrawer _drawer;
    std::unique_ptr<SdlPainter> _painter;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    Vec2 _size;
    uint32_t _window_id = 0;
    bool _software = false;
    bool _vsync = false;
    bool _video_started = false;
};

}  // namespace velmora::engine
