/*
 * Opens an SDL window, picks a renderer for it, and passes frames from the SceneDrawer to the
 * screen or to a file. open() tries the accelerated renderer first and falls back to SDL's
 * software one; close() undoes whatever part of that was reached. A frame is render(), then
 * capture() if wanted, then present(). The painter exists only while the window is open, so the
 * drawing and reading calls test it and otherwise do nothing or return nothing.
 */
#include "engine/render/render_window.hpp"

#include <SDL.h>

#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/platform.hpp"
#include "engine/platform/system_library_allocations.hpp"

namespace velmora::engine {

namespace {

// What the GL driver behind an "accelerated" SDL renderer calls itself; empty when it is
// not a GL renderer or cannot say.
std::string gl_renderer_of(SDL_Renderer* renderer) {
#if defined(__EMSCRIPTEN__)
    (void)renderer;
    return {};
#else
    SDL_RendererInfo info{};
    // A prefix test, so "opengl" and "opengles2" both pass while "direct3d" gives an empty name.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).rfind("opengl", 0) != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    // glGetString answers only with a current GL context, so that is checked before the call.
    const unsigned char* name = get_string && SDL_GL_GetCurrentContext() ? get_string(GL_RENDERER_NAME) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
#endif
}

}  // namespace

bool RenderWindow::is_software_rasterizer(std::string_view gl_renderer) {
    // Matches anywhere in the name and minds the case: "llvmpipe (LLVM, 256 bits)" is caught by
    // its first word. An empty name matches nothing, so a renderer that cannot be identified is
    // kept.
    for (std::string_view mark : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (gl_renderer.find(mark) != std::string_view::npos) return true;
    return false;
}

RenderWindow::RenderWindow(ResourceCache& cache) : _drawer(cache) {}

RenderWindow::~RenderWindow() { close(); }

bool RenderWindow::open(const Options& options) {
    // Comes before the headless test, so a previous window is gone even when this call then fails.
    close();
    if (Platform::shared().is_headless()) {
        log_error("Affichage indisponible : processus sans écran, aucune fenêtre n'est ouverte.");
        return false;
    }
    SystemLibraryAllocations system_allocations;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_error(format_text("Affichage indisponible : %s", SDL_GetError()));
        return false;
    }
    // Set as soon as the subsystem has started, so that close() on a later failure gives back
    // exactly this one start.
    _video_started = true;
    Uint32 flags = options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    const int w = std::max(1, options.width), h = std::max(1, options.height);
    _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!_window) {
        log_error(format_text("Création de la fenêtre impossible : %s", SDL_GetError()));
        close();
        return false;
    }
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!options.software)
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
    // A GL driver that rasterizes on the processor (Xvfb's, a machine without a graphics
    // driver) costs about twice the processor time of SDL's own software renderer for the
    // same frame, for no better picture: draw with SDL's instead.
    if (const std::string gl = _renderer ? gl_renderer_of(_renderer) : std::string(); is_software_rasterizer(gl)) {
        log_info(
            format_text("Rendu OpenGL sur le processeur (%s) : rendu logiciel de SDL, moins coûteux.", gl.c_str()));
        // SDL allows one renderer per window, so this one has to go before the software one can be
        // created. The null pointer then leads into the fallback below.
        SDL_DestroyRenderer(_renderer);
        _renderer = nullptr;
    } else if (!_renderer && !options.software) {
        log_warn(format_text("Rendu matériel indisponible (%s) : rendu logiciel.", SDL_GetError()));
    }
    if (!_renderer) {
        // Left to itself SDL shows a software frame by uploading it to a texture of the GL
        // rasterizer, which under Xvfb costs about as much as drawing it: hand the frame to
        // the window system directly instead (the environment may still say otherwise).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!_renderer) {
        log_error(format_text("Création du moteur de rendu impossible : %s", SDL_GetError()));
        close();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_renderer, &info);
    // Read from the renderer SDL actually gave, not from the options, because the fallback may
    // have chosen software without being asked.
    _software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // SDL's software renderer says it waits for the screen but hands its frame over at once.
    _vsync = !_software && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    _window_id = SDL_GetWindowID(_window);
    _painter = std::make_unique<SdlPainter>(_renderer);
    // Needs both the window and the renderer, and fills in `_size`, which the log line below and
    // every render() use.
    refresh_size();
    log_info(format_text("Fenêtre ouverte : %d x %d, rendu %s.", static_cast<int>(_size.x), static_cast<int>(_size.y),
                         info.name ? info.name : "?"));
    return true;
}

int RenderWindow::refresh_rate() const {
    if (!_window) return 0;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 60;
    // A display that reports 144 gives 144; one that reports 0 (unknown to SDL) or 1000 gives 60.
    return mode.refresh_rate >= 24 && mode.refresh_rate <= 500 ? mode.refresh_rate : 60;
}

// Goes from dependent to owner: the painter uses the renderer, and the renderer belongs to the
// window. Each step tests or resets its own member, so this also serves a half-finished open(), a
// second call and the destructor.
void RenderWindow::close() {
    _painter.reset();
    _drawer.forget_textures();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    _window_id = 0;
    _size = Vec2();
    if (_video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _video_started = false;
}

std::string RenderWindow::renderer_name() const {
    if (!_renderer) return {};
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(_renderer, &info) != 0 || !info.name) return {};
    return info.name;
}

bool RenderWindow::refresh_size() {
    if (!_renderer) return false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    // Never below 1 x 1, even if SDL reports an empty output or a query leaves the zeros in place.
    const Vec2 size(std::max(1, w), std::max(1, h));
    Platform& platform = Platform::shared();
    // Output pixels per window unit: a 1280-wide window with a 2560-pixel output gives 2.0. The
    // platform is told before the comparison below, since the scale can change while the pixel
    // size stays the same.
    platform.set_screen_scale(ww > 0 ? static_cast<double>(w) / ww : 1.0);
    platform.set_screen_size(size);
    if (size == _size) return false;
    _size = size;
    return true;
}

bool RenderWindow::set_vsync(bool on) {
    if (!_renderer) return false;
    if (SDL_RenderSetVSync(_renderer, on ? 1 : 0) != 0) return false;
    // With the software renderer this stays false even when SDL accepts the request, as in open().
    _vsync = on && !_software;
    return true;
}

void RenderWindow::set_title(const std::string& title) {
    if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

void RenderWindow::render(Node* root, const Color& clear) {
    if (!_painter) return;
    _painter->clear(clear);
    // Draws at the size last read, so a resize shows only after refresh_size().
    _drawer.draw_frame(*_painter, root, _size);
}

void RenderWindow::present() {
    if (!_renderer) return;
    {
        SystemLibraryAllocations system_allocations;  // the window system's shared-memory images
        SDL_RenderPresent(_renderer);
    }
    // `_painter` needs no test of its own: open() and close() create and drop it together with the
    // renderer.
    _painter->end_frame();
}

std::optional<Image> RenderWindow::capture() {
    if (!_painter) return std::nullopt;
    return _painter->read_pixels();
}

std::optional<Image> RenderWindow::read_texture(const std::shared_ptr<const Texture>& texture) {
    if (!_painter) return std::nullopt;
    return _painter->read_texture(texture);
}

std::optional<Image> RenderWindow::read_texture_samples(const std::shared_ptr<const Texture>& texture, int grid) {
    if (!_painter) return std::nullopt;
    return _painter->read_texture_samples(texture, grid);
}

RenderWindow::TextureSampler RenderWindow::texture_sampler() {
    // The window's state is looked at on each call, so a sampler taken earlier returns nothing
    // while the window is closed and works again once it is reopened.
    return
        [this](const std::shared_ptr<const Texture>& texture, int grid) { return read_texture_samples(texture, grid); };
}

bool RenderWindow::replace_texture(std::string_view packaged_path, std::shared_ptr<const Texture> fresh) {
    // The look-up changes first; if it refuses, the uploaded copies are left alone. With no
    // painter there are none to forget, and the replacement still counts as done.
    if (!_drawer.replace_texture(packaged_path, std::move(fresh))) return false;
    if (_painter) _painter->forget_uploads_of(packaged_path);
    return true;
}

RenderWindow::TextureReplacer RenderWindow::texture_replacer() {
    return [this](const std::string& packaged_path, const std::shared_ptr<const Texture>& fresh) {
        return replace_texture(packaged_path, fresh);
    };
}

bool RenderWindow::save_screenshot(const std::filesystem::path& file, std::string* error) {
    auto image = capture();
    if (!image) {
        if (error) *error = "aucune image à enregistrer (fenêtre fermée ou illisible)";
        return false;
    }
    if (file.has_parent_path()) ensure_directory(file.parent_path());
    std::filesystem::path temporary = file;
    // Appends to the whole name, so "shots/a.png" is written as "shots/a.png.tmp". Staying in the
    // same directory keeps the rename within one file system.
    temporary += ".tmp";
    std::string why;
    if (!image->save_png(temporary, &why)) {
        if (error) *error = "écriture de " + temporary.string() + " impossible : " + why;
        // Clears away a partly written file; its own error is ignored so that the caller gets the
        // reason the writing failed.
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        if (error) *error = "renommage vers " + file.string() + " impossible : " + ec.message();
        // Reuses `ec`, so the message above has to be built before this call overwrites it.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace velmora::engine
