/*
 * Turns a source texture and an operation into a finished texture, computing pixels only when no
 * stored result matches. The public operations describe themselves and their parameters as text
 * and go through one shared lookup. A map finds the results, and a queue holds the same keys in
 * order of insertion for eviction.
 */
#include "engine/render/texture_effects.hpp"

#include "engine/core/log.hpp"

namespace velmora::engine {

namespace {
// Four decimals decide equality: 0.50001 and 0.50004 both give 0.5000 and share one result.
std::string color_key(const Color& c) { return format_text("%.4f,%.4f,%.4f,%.4f", c.r, c.g, c.b, c.a); }
}  // namespace

TextureEffects& TextureEffects::shared() {
    static TextureEffects effects;
    return effects;
}

// Both are emptied together: a key left only in the map could never be evicted.
void TextureEffects::clear() {
    _entries.clear();
    _order.clear();
}

template <class Fn>
std::shared_ptr<const Texture> TextureEffects::cached(const std::shared_ptr<const Texture>& source,
                                                      const std::string& op, Fn make) {
    if (!source || !source->image()) return source;
    std::string key = std::to_string(source->id()) + "|" + op;
    if (auto it = _entries.find(key); it != _entries.end()) return it->second;
    auto made = Texture::from_image(make(*source->image()), source->name() + "#" + op);
    // Room is made before the insert, so the map stays within the limit. A hit does not move its
    // key: with a limit of 2 holding A then B, adding C drops A even if A was just used.
    while (_entries.size() >= _limit && !_order.empty()) {
        _entries.erase(_order.front());
        _order.pop_front();
    }
    _entries.emplace(key, made);
    _order.push_back(key);
    return made;
}

std::shared_ptr<const Texture> TextureEffects::processed(const std::shared_ptr<const Texture>& source,
                                                         const std::string& op,
                                                         const std::function<Image(const Image&)>& make) {
    // The name enters the key unprefixed, so it must differ from the built-in ones: "statue" would
    // share the entry of statue().
    return cached(source, op, make);
}

std::shared_ptr<const Texture> TextureEffects::recolored(const std::shared_ptr<const Texture>& source,
                                                         const RecolorParams& params) {
    // Swaps are written in list order, so the same swaps reordered make a separate entry.
    std::string op = format_text("recolor:%.4f:%.4f", params.value_tolerance, params.match_tolerance);
    for (const auto& s : params.swaps)
        op += ":" + color_key(s.reference) + ">" + color_key(s.target) + format_text("@%.4f", s.value_center);
    return cached(source, op, [&](const Image& image) { return ImageOps::recolor(image, params); });
}

std::shared_ptr<const Texture> TextureEffects::tinted(const std::shared_ptr<const Texture>& source, const Color& mul,
                                                      const Color& add) {
    return cached(source, "tint:" + color_key(mul) + ":" + color_key(add),
                  [&](const Image& image) { return ImageOps::tint(image, mul, add); });
}

std::shared_ptr<const Texture> TextureEffects::statue(const std::shared_ptr<const Texture>& source) {
    return cached(source, "statue", [](const Image& image) { return ImageOps::statue(image); });
}

std::shared_ptr<const Texture> TextureEffects::outlined(const std::shared_ptr<const Texture>& source,
                                                        const Color& color, int width) {
    return cached(source, "outline:" + color_key(color) + format_text(":%d", width),
                  [&](const Image& image) { return ImageOps::outline(image, color, width); });
}

}  // namespace velmora::engine
