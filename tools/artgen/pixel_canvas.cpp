/*
 * A picture held in memory as packed 32-bit pixels, with simple drawing calls and a way to save
 * it. Rectangles, ellipses and copies all reach the pixels through put, which clips at the edges;
 * strokes are chains of ellipses, and rings are chains of strokes. Colours replace what was there
 * and are never blended, so callers draw from back to front. The two write_packaged functions
 * create the folder, write the file and list its path once that has succeeded.
 */
#include "tools/artgen/pixel_canvas.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace velmora::tools {

// Zero is a fully transparent pixel, so whatever isn't drawn stays see-through.
PixelCanvas::PixelCanvas(int width, int height)
    : _width(width), _height(height), _pixels(static_cast<size_t>(width) * height, 0u) {}

// Red goes in the lowest byte and alpha in the highest, the layout save_png names to SDL. Each
// channel is clamped first: {1, 0.5, 0, 1} becomes 0xFF0080FF.
uint32_t PixelCanvas::pack(const engine::Color& c) {
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

// Drops points outside the canvas, so the drawing calls may run past the edges.
void PixelCanvas::put(int x, int y, uint32_t value) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    _pixels[static_cast<size_t>(y) * _width + x] = value;
}

void PixelCanvas::fill_ellipse(double cx, double cy, double rx, double ry, const engine::Color& color) {
    // Also keeps the divisions by rx and ry below from meeting zero.
    if (rx <= 0 || ry <= 0) return;
    uint32_t v = pack(color);
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Tests the pixel's centre. With cx = 16 and rx = 6, columns 10 to 21 are filled at
            // the widest row, 12 pixels in all.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) put(x, y, v);
        }
}

void PixelCanvas::fill_rect(double x, double y, double w, double h, const engine::Color& color) {
    uint32_t v = pack(color);
    for (int py = static_cast<int>(std::round(y)); py < static_cast<int>(std::round(y + h)); ++py)
        for (int px = static_cast<int>(std::round(x)); px < static_cast<int>(std::round(x + w)); ++px) put(px, py, v);
}

void PixelCanvas::stroke(double x0, double y0, double x1, double y1, double thickness, const engine::Color& color) {
    double length = std::hypot(x1 - x0, y1 - y0);
    // Discs are at most one pixel apart. The minimum of 1 avoids a division by zero when both ends
    // are the same point, which then gives a dot.
    int steps = std::max(1, static_cast<int>(std::ceil(length)));
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        fill_ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thickness / 2, thickness / 2, color);
    }
}

void PixelCanvas::blit(const PixelCanvas& other, int x, int y) {
    for (int py = 0; py < other._height; ++py)
        for (int px = 0; px < other._width; ++px) {
            uint32_t v = other.pixel(px, py);
            // Pixels with zero alpha are skipped and leave the target as it was; any other alpha
            // replaces it whole.
            if (v >> 24) put(x + px, y + py, v);
        }
}

bool PixelCanvas::save_png(const std::filesystem::path& path) const {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        std::fprintf(stderr, "artgen : surface impossible (%s)\n", SDL_GetError());
        return false;
    }
    // Copied row by row because SDL may pad its rows, making pitch larger than width times 4.
    for (int y = 0; y < _height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    &_pixels[static_cast<size_t>(y) * _width], static_cast<size_t>(_width) * 4);
    // Written under a temporary name and then renamed, so a failed save doesn't leave a partial
    // picture at the final path.
    std::string tmp = path.string() + ".tmp";
    bool ok = IMG_SavePNG(surface, tmp.c_str()) == 0;
    SDL_FreeSurface(surface);
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::fprintf(stderr, "artgen : écriture de %s impossible (%s)\n", path.string().c_str(), SDL_GetError());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Approximates the circle with 48 straight strokes, the last ending where the first began. At
// radius 10 each is about 1.3 pixels long.
void PixelCanvas::stroke_ring(double cx, double cy, double r, double thickness, const engine::Color& color) {
    constexpr int STEPS = 48;
    constexpr double TURN = 6.283185307179586;
    for (int i = 0; i < STEPS; ++i) {
        const double a0 = TURN * i / STEPS, a1 = TURN * (i + 1) / STEPS;
        stroke(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), thickness,
               color);
    }
}

engine::Color hsv_color(double h, double s, double v, double a) {
    // Hue is counted in turns and wraps, so 1.25 and -0.75 both mean 0.25. It is then spread over
    // six sectors.
    h = (h - std::floor(h)) * 6;
    // A tiny negative hue can round up to exactly 6; the modulo brings it back to sector 0. For h
    // = 0.5 with s and v at 1, the sector is 3 and the result is {0, 1, 1}, cyan.
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return {rgb[i][0], rgb[i][1], rgb[i][2], a};
}

bool write_packaged_png(const std::filesystem::path& root, const std::string& packaged, const PixelCanvas& canvas,
                        std::vector<std::string>& written) {
    std::filesystem::path path = root / packaged;
    std::error_code ec;
    // An error here is not checked on its own: without the folder, save_png fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!canvas.save_png(path)) return false;
    written.push_back(packaged);
    return true;
}

bool write_packaged_json(const std::filesystem::path& root, const std::string& packaged, const engine::Variant& data,
                         std::vector<std::string>& written) {
    const std::filesystem::path path = root / packaged;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data.dump(1, '\t') << '\n';
    // Covers a failed open too, since the stream then stays in its failed state through the write.
    if (!out) {
        std::fprintf(stderr, "artgen : écriture de %s impossible\n", path.string().c_str());
        return false;
    }
    written.push_back(packaged);
    return true;
}

}  // namespace velmora::tools
