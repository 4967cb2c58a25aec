/*
 * Keeps a view's size and render-target texture in step, and settles the refresh state once a
 * drawing is done.
 */
#include "engine/render/offscreen_view.hpp"

#include <algorithm>

namespace velmora::engine {

OffscreenView::OffscreenView(std::string name) : Node(std::move(name)) {
    _texture = Texture::render_target(_width, _height, "<vue " + this->name() + ">");
}

void OffscreenView::set_size(int width, int height) {
    width = std::clamp(width, 1, MAX_SIDE);
    height = std::clamp(height, 1, MAX_SIDE);
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    _texture = Texture::render_target(_width, _height, "<vue " + name() + ">");
    _pending = true;
}

void OffscreenView::mark_rendered() {
    _pending = false;
    if (_refresh == Refresh::Once) _refresh = Refresh::Disabled;
    ++_render_count;
    // Emitted last, after the flags are settled, so a listener that calls request_render() here
    // does get another drawing.
    rendered.emit();
}

Node* OffscreenView::content_root() {
    if (Node* shared = _shared.get()) return shared;
    return this;
}

}  // namespace velmora::engine
