/*
 * Keeps up to four pictures indexed by draw state, with slot 0 standing in for an empty one. The
 * setters queue a layout, and drawing picks the picture again by state. Only slot 0 counts towards
 * the minimum size.
 */
#include "engine/ui/ui_image_button.hpp"

#include <algorithm>

namespace velmora::engine {

UiImageButton::UiImageButton(std::shared_ptr<const Texture> normal, std::string name) : UiButton({}, std::move(name)) {
    _textures[0] = std::move(normal);
}

void UiImageButton::set_texture(DrawState state, std::shared_ptr<const Texture> texture) {
    _textures[static_cast<size_t>(state)] = std::move(texture);
    queue_layout();
}

std::shared_ptr<const Texture> UiImageButton::texture_for(DrawState state) const {
    const auto& t = _textures[static_cast<size_t>(state)];
    return t ? t : _textures[0];
}

void UiImageButton::set_ignore_picture_size(bool on) {
    _ignore_size = on;
    queue_layout();
}

Vec2 UiImageButton::content_minimum_size() const {
    Vec2 m;
    if (!text().empty()) m = UiButton::content_minimum_size();
    if (!_ignore_size && _textures[0])
        m = Vec2(std::max(m.x, _textures[0]->size().x), std::max(m.y, _textures[0]->size().y));
    return m;
}

void UiImageButton::draw_background(Canvas& canvas, DrawState state) {
    auto t = texture_for(state);
    if (!t || t->width() <= 0 || t->height() <= 0) return;
    Vec2 s = size(), ts = t->size();
    // The smaller ratio keeps the whole picture inside: a 100x50 button with a 50x50 picture gives
    // k = min(2, 1) = 1, so it is drawn 50x50 at (25, 0).
    double k = std::min(s.x / ts.x, s.y / ts.y);
    Vec2 d = ts * k;
    canvas.draw_texture(t, Rect((s - d) * 0.5, d));
}

}  // namespace velmora::engine
