#pragma once
// PixelCanvas: an RGBA picture in memory that the placeholder art is painted on with flat,
// unblended shapes (every pixel keeps exactly the colour it was given, so the recolouring can
// find the reference colours), and written out as PNG. Used only by tools/artgen at build
// time, on the build machine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"

namespace velmora::tools {

class PixelCanvas {
public:
    PixelCanvas(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }

    void fill_ellipse(double cx, double cy, double rx, double ry, const engine::Color& color);
    void fill_rect(double x, double y, double w, double h, const engine::Color& color);
    // A straight stroke of the given thickness, with round ends.
    void stroke(double x0, double y0, double x1, double y1, double thickness, const engine::Color& color);
    // A circle's outline, drawn as 48 short strokes.
    void stroke_ring(double cx, double cy, double r, double thickness, const engine::Color& color);
    // Copies another canvas with its top-left corner at (x, y); transparent pixels are skipped.
    void blit(const PixelCanvas& other, int x, int y);

    uint32_t pixel(int x, int y) const { return _pixels[static_cast<size_t>(y) * _width + x]; }
    // False (and a line on stderr) when the file could not be written.
    bool save_png(const std::filesystem::path& path) const;

    static uint32_t pack(const engine::Color& color);

private:
    void put(int x, int y, uint32_t value);

    int _width;
    int _height;
    std::vector<uint32_t> _pixels;  // 0xAABBGGRR, row after row
};

// The colour of a hue (turns, any real), saturation and value (0..1), with its alpha.
engine::Color hsv_color(double h, double s, double v, double a = 1.0);

// Saves `canvas` at a packaged path under `root` (folders made as needed) and notes the
// path in `written`; false (and a line on stderr) when it could not be written.
bool write_packaged_png(const std::filesystem::path& root, const std::string& packaged, const PixelCanvas& canvas,
                        std::vector<std::string>& written);
// The same for a data file (frame sets, effect sets): `data` as tab-indented JSON.
bool write_packaged_json(const std::filesystem::path& root, const std::string& packaged, const engine::Variant& data,
                         std::vector<std::string>& written);

}  // namespace velmora::tools
