#pragma once
// Pixels in main memory, eight bits per channel in R, G, B, A order, rows top to bottom.
// Images are what PNG files decode to, what the image operations (recolour, tint, statue,
// outline) read and write, and what screenshots are read back into. Plain value type;
// any thread (decoding runs on the resource workers).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"

namespace velmora::engine {

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color(0, 0, 0, 0));

    // Decodes a PNG (or any format SDL_image reads); nothing and `error` filled (French)
    // when the file is missing or unreadable.
    static std::optional<Image> load(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes PNG; false (and `error`) when it cannot be written.
    bool save_png(const std::filesystem::path& file, std::string* error = nullptr) const;

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }

    // Out-of-range reads give transparent black; out-of-range writes do nothing.
    Color pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    uint32_t pixel_rgba8(int x, int y) const;  // 0xRRGGBBAA
    void fill(Color c);

    // The smallest rectangle holding every pixel whose alpha is above zero; empty size when
    // the image is fully transparent.
    Rect used_rect() const;

    uint8_t* data() { return _pixels.data(); }
    const uint8_t* data() const { return _pixels.data(); }
    int pitch() const { return _width * 4; }

private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
};

}  // namespace velmora::engine
