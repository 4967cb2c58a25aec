#include "engine/render/lanczos_resize.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::engine {

namespace {

// The source taps of one output position: the first source index and the normalised
// weights that follow it.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> taps_for(int source_size, int target_size, int lobes) {
    const double scale = static_cast<double>(target_size) / source_size;
    // Shrinking stretches the filter over the source so that no pixel is skipped.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = lobes * stretch;
    std::vector<Taps> out(static_cast<size_t>(target_size));
    for (int i = 0; i < target_size; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + support)) - 1);
        Taps& t = out[static_cast<size_t>(i)];
        t.first = first;
        double sum = 0.0;
        for (int s = first; s <= last; ++s) {
            const double w = LanczosResize::kernel((s - centre) / stretch, lobes);
            t.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        if (t.weights.empty() || std::abs(sum) < 1e-9) {
            // Cannot happen for a sane filter; the nearest pixel keeps the result defined.
            t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, source_size - 1);
            t.weights.assign(1, 1.0f);
            continue;
        }
        for (float& w : t.weights) w = static_cast<float>(w / sum);
    }
    return out;
}

}  // namespace

double LanczosResize::kernel(double x, int lobes) {
    const double a = std::max(1, lobes);
    x = std::abs(x);
    if (x < 1e-8) return 1.0;
    if (x >= a) return 0.0;
    const double px = std::numbers::pi * x;
    return a * std::sin(px) * std::sin(px / a) / (px * px);
}

Image LanczosResize::resize(const Image& source, int width, int height, int lobes) {
    if (source.empty() || width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return Image();
    if (width == source.width() && height == source.height()) return source;
    lobes = std::clamp(lobes, 1, 8);
    const int sw = source.width(), sh = source.height();

    // Opacity-weighted channels (r a, g a, b a, a), so the passes mix only what shows.
    std::vector<float> premultiplied(static_cast<size_t>(sw) * sh * 4);
    const uint8_t* in = source.data();
    for (size_t p = 0; p < static_cast<size_t>(sw) * sh; ++p) {
        const float a = in[p * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) premultiplied[p * 4 + c] = in[p * 4 + c] / 255.0f * a;
        premultiplied[p * 4 + 3] = a;
    }

    // Horizontal pass: sh rows of `width` pixels.
    const std::vector<Taps> across = taps_for(sw, width, lobes);
    std::vector<float> wide(static_cast<size_t>(width) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const float* row = premultiplied.data() + static_cast<size_t>(y) * sw * 4;
        float* dest = wide.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Taps& t = across[static_cast<size_t>(x)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = row + (static_cast<size_t>(t.first) + k) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += px[c] * t.weights[k];
            }
            for (int c = 0; c < 4; ++c) dest[x * 4 + c] = acc[c];
        }
    }

    // Vertical pass, back to bytes with the opacity divided out.
    const std::vector<Taps> down = taps_for(sh, height, lobes);
    Image out(width, height);
    uint8_t* pixels = out.data();
    auto to_byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < height; ++y) {
        const Taps& t = down[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = wide.data() + ((static_cast<size_t>(t.first) + k) * width + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += px[c] * t.weights[k];
            }
            uint8_t* dest = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // The filter's negative lobes may ring below zero around sharp edges.
            const float a = std::clamp(acc[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c) dest[c] = a > 1e-6f ? to_byte(acc[c] / a) : 0;
            dest[3] = to_byte(a);
        }
    }
    return out;
}

}  // namespace velmora::engine
