/*
 * Keeps pixels in one vector without row padding and exchanges them with files through SDL
 * surfaces. Pixel (x, y) starts at byte (y * width + x) * 4, a layout that load, save_png and the
 * accessors share. Colours are converted between 0..1 doubles and bytes on the way in and out.
 */
#include "engine/render/image.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::engine {

namespace {
// Clamps before rounding, so 1.5 becomes 255 and 0.5 becomes 128.
uint8_t to_byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// SDL_image keeps its decoders loaded once initialised; doing it once per process is enough.
void ensure_image_library() {
    // A local static is initialised exactly once even when several threads arrive together, which
    // matters since decoding runs on workers.
    static const bool done = [] {
        IMG_Init(IMG_INIT_PNG);
        return true;
    }();
    (void)done;
}
}  // namespace

// Negative sizes become 0. The buffer's size is computed from _width and _height, so _pixels must
// stay declared after them.
Image::Image(int width, int height, Color fill_color)
    : _width(std::max(0, width)),
      _height(std::max(0, height)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4) {
    fill(fill_color);
}

std::optional<Image> Image::load(const std::filesystem::path& file, std::string* error) {
    ensure_image_library();
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        if (error) *error = std::string("image illisible (") + IMG_GetError() + ")";
        return std::nullopt;
    }
    // RGBA32 means R, G, B, A in byte order on any endianness, matching the buffer.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error) *error = std::string("conversion d'image impossible (") + SDL_GetError() + ")";
        return std::nullopt;
    }
    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may include padding, while the image's is
    // exactly width * 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image._pixels.data() + static_cast<size_t>(y) * image.pitch(),
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(image.pitch()));
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

bool Image::save_png(const std::filesystem::path& file, std::string* error) const {
    ensure_image_library();
    if (empty()) {
        if (error) *error = "image vide";
        return false;
    }
    // The surface borrows the buffer without copying it; freeing the surface leaves the pixels
    // alone. The const_cast only satisfies SDL's signature.
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(_pixels.data()), _width, _height, 32,
                                                           pitch(), SDL_PIXELFORMAT_RGBA32);
    if (!view) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(view, file.string().c_str());
    SDL_FreeSurface(view);
    if (rc != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    const uint8_t* p = _pixels.data() + (static_cast<size_t>(y) * _width + x) * 4;
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

uint32_t Image::pixel_rgba8(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = _pixels.data() + (static_cast<size_t>(y) * _width + x) * 4;
    // Bytes 255, 128, 0, 255 give 0xFF8000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Image::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = _pixels.data() + (static_cast<size_t>(y) * _width + x) * 4;
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

void Image::fill(Color c) {
    uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    for (size_t i = 0; i < _pixels.size(); i += 4) std::memcpy(&_pixels[i], px, 4);
}

Rect Image::used_rect() const {
    // The bounds start inverted, so the first visible pixel sets all four, and max_x still at -1
    // means none was found. Columns 2 to 5 give a width of 5 - 2 + 1 = 4.
    int min_x = _width, min_y = _height, max_x = -1, max_y = -1;
    for (int y = 0; y < _height; ++y) {
        const uint8_t* row = _pixels.data() + static_cast<size_t>(y) * pitch();
        for (int x = 0; x < _width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
    }
    if (max_x < 0) return Rect();
    return Rect(min_x, min_y, max_x - min_x + 1, max_y - min_y + 1);
}

}  // namespace velmora::engine
