/*
 * Draws a packed list of pictures and exposes both of its lists as zone scene fields. Scene values
 * are checked for their type before a setter runs, while the numbers of each item are judged at
 * draw time, so a bad item costs only itself. Both setters end in the same step, which requests a
 * redraw and allows one new error line. Pictures are loaded by the first draw that needs them, so
 * a process that never draws loads none.
 */
#include "game/zone/decor_batch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/math/rect.hpp"
#include "engine/render/painter.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/class_registry.hpp"

namespace velmora::game {

using engine::Rect;
using engine::Variant;
using engine::Vec2;

DecorBatch::DecorBatch(std::string name) : WorldNode(std::move(name)) {}

// Emptying _loaded makes the next draw resolve the paths again; without it, a new list of the same
// length would keep showing the old pictures.
void DecorBatch::set_textures(std::vector<std::string> paths) {
    _textures = std::move(paths);
    _loaded.clear();
    lists_changed();
}

// _loaded is kept, since it depends on the paths alone: new items reload no picture.
void DecorBatch::set_items(std::vector<float> items) {
    _items = std::move(items);
    lists_changed();
}

void DecorBatch::lists_changed() {
    _reported = false;
    queue_redraw();
}

std::optional<size_t> DecorBatch::texture_index(size_t item) const {
    if (item >= item_count()) return std::nullopt;
    // Item 3, for example, reads numbers 24 to 31. All eight must be finite, so draw can use
    // position, offset and scale without testing them again.
    const float* f = &_items[item * ITEM_STRIDE];
    for (size_t i = 0; i < ITEM_STRIDE; ++i)
        if (!std::isfinite(f[i])) return std::nullopt;
    // The index is the float's integer part (-0.5 names texture 0). Compared as a float
    // first, so a huge or negative value never reaches the conversion and a negative one
    // never wraps round to the end of the list.
    const float index = f[2];
    if (!(index > -1.0f) || index >= static_cast<float>(_textures.size())) return std::nullopt;
    const auto whole = static_cast<size_t>(std::max(0.0f, index));
    // The size of a very long list can round up when converted to float, so the bound is checked
    // again on whole numbers.
    if (whole >= _textures.size()) return std::nullopt;
    return whole;
}

size_t DecorBatch::invalid_item_count() const {
    size_t bad = 0;
    for (size_t i = 0; i < item_count(); ++i)
        if (!texture_index(i)) ++bad;
    return bad;
}

void DecorBatch::draw(engine::Painter& painter) {
    // A null entry keeps _loaded aligned with _textures index for index. It also brings the two
    // sizes level, so a picture that failed to load is not tried again on every draw.
    if (_loaded.size() != _textures.size()) {
        _loaded.reserve(_textures.size());
        for (const std::string& path : _textures)
            _loaded.push_back(path.empty() ? nullptr : engine::Texture::try_load(path));
    }
    size_t bad = 0;
    for (size_t i = 0; i < item_count(); ++i) {
        const std::optional<size_t> index = texture_index(i);
        if (!index) {
            ++bad;
            continue;
        }
        const auto& texture = _loaded[*index];
        // The index is valid but its path is empty or did not load: the item is skipped without
        // being counted as bad.
        if (!texture) continue;
        const float* f = &_items[i * ITEM_STRIDE];
        const Vec2 position(f[0], f[1]);
        Vec2 local(f[3], f[4]);
        const Vec2 size = texture->size();
        // Halved before scaling, so with a zero offset the picture stays centred on its position
        // at any scale.
        if (f[5] != 0.0f) local -= size * 0.5;
        const Vec2 scale(f[6], f[7]);
        if (scale == Vec2(1.0, 1.0)) {
            painter.draw_texture(texture, Rect(position + local, size));
            continue;
        }
        // A negative scale mirrors the picture about the rectangle's start, as a stretched
        // draw of a negative size would.
        Vec2 start = position + local * scale;
        // A picture 10 wide at x = 100 with no offset and scale -2 starts at 100 with extent -20,
        // which becomes 80 to 100, flipped. Centred, it starts at 110 and becomes 90 to 110.
        Vec2 extent = size * scale;
        const bool flip_h = extent.x < 0, flip_v = extent.y < 0;
        if (flip_h) {
            start.x += extent.x;
            extent.x = -extent.x;
        }
        if (flip_v) {
            start.y += extent.y;
            extent.y = -extent.y;
        }
        painter.draw_texture(texture, Rect(start, extent), Rect(), engine::Color(), flip_h, flip_v);
    }
    if (bad > 0 && !_reported) {
        engine::log_error(engine::format_text("Décor %s : %zu élément(s) sans texture valide ignoré(s)",
                                              is_inside_tree() ? path().c_str() : name().c_str(), bad));
    }
    // Set even when nothing was bad: the count depends on the two lists alone, so it cannot change
    // until lists_changed clears the flag.
    _reported = true;
}

void DecorBatch::register_class(engine::ClassRegistry& registry) {
    registry.add_class<DecorBatch>("DecorBatch", "WorldNode")
        .field(
            "textures",
            [](const DecorBatch& b) {
                Variant list = Variant::array();
                for (const std::string& p : b.textures()) list.push_back(p);
                return list;
            },
            [](DecorBatch& b, Variant&& value, std::string& error) {
                if (!value.is_array()) {
                    error = "une liste de chemins d'images est attendue";
                    return false;
                }
                // Filled aside and handed over once every entry has passed, so a refused value
                // leaves the current list untouched.
                std::vector<std::string> paths;
                paths.reserve(value.size());
                for (const Variant& p : value) {
                    if (!p.is_string()) {
                        error = "une liste de chemins d'images est attendue";
                        return false;
                    }
                    paths.push_back(p.get<std::string>());
                }
                b.set_textures(std::move(paths));
                return true;
            })
        .field(
            "items",
            [](const DecorBatch& b) {
                Variant list = Variant::array();
                for (float f : b.items()) list.push_back(static_cast<double>(f));
                return list;
            },
            [](DecorBatch& b, Variant&& value, std::string& error) {
                if (!value.is_array()) {
                    error = "une liste de nombres est attendue";
                    return false;
                }
                std::vector<float> items;
                items.reserve(value.size());
                for (const Variant& n : value) {
                    if (!n.is_number()) {
                        error = "une liste de nombres est attendue";
                        return false;
                    }
                    // Past the range of a float the item can only be skipped: keep it
                    // infinite rather than convert out of range.
                    const double d = n.get<double>();
                    items.push_back(std::fabs(d) <= std::numeric_limits<float>::max()
                                        ? static_cast<float>(d)
                                        : std::numeric_limits<float>::infinity());
                }
                b.set_items(std::move(items));
                return true;
            });
}

}  // namespace velmora::game
