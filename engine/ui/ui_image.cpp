/*
 * Draws one texture inside a control. placement turns the control size, texture size and stretch
 * mode into a destination and a source rectangle, and draw_control paints with them, except for
 * Repeat, which it tiles itself. Changes that can alter the minimum size queue a layout, the
 * others only a redraw.
 */
#include "engine/ui/ui_image.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

UiImage::UiImage(std::shared_ptr<const Texture> texture, std::string name)
    : UiControl(std::move(name)), _texture(std::move(texture)) {
    set_pointer_mode(PointerMode::PassUp);
}

void UiImage::set_texture(std::shared_ptr<const Texture> texture) {
    _texture = std::move(texture);
    queue_layout();
}

void UiImage::set_stretch(Stretch s) {
    _stretch = s;
    // The minimum size does not depend on the stretch mode, so no layout is needed.
    queue_redraw();
}

void UiImage::set_ignore_picture_size(bool on) {
    _ignore_size = on;
    queue_layout();
}

void UiImage::set_flip(bool h, bool v) {
    _flip_h = h;
    _flip_v = v;
    queue_redraw();
}

Vec2 UiImage::content_minimum_size() const {
    if (!_texture || _ignore_size) return {};
    return _texture->size();
}

void UiImage::placement(Rect& dest, Rect& source) const {
    Vec2 s = size();
    Vec2 t = _texture ? _texture->size() : Vec2();
    dest = Rect(Vec2(), s);
    source = Rect();
    // A texture without area has no proportions; leaving here keeps the scales below from dividing
    // by zero.
    if (t.x <= 0 || t.y <= 0) return;
    switch (_stretch) {
        case Stretch::Fill:
        case Stretch::Repeat: break;
        case Stretch::Natural: dest = Rect(Vec2(), t); break;
        case Stretch::NaturalCentered:
            // Rounded down to whole units, so a spare width of 51 gives an offset of 25, not 25.5.
            // A texture larger than the control gets a negative offset.
            dest = Rect(Vec2(std::floor((s.x - t.x) / 2), std::floor((s.y - t.y) / 2)), t);
            break;
        case Stretch::Fit:
        case Stretch::FitCentered: {
            // The smaller scale keeps both sides inside: a 50 by 50 texture in a 100 by 50 control
            // gets k = 1, and FitCentered puts it at x = 25.
            double k = std::min(s.x / t.x, s.y / t.y);
            Vec2 d = t * k;
            Vec2 p = _stretch == Stretch::FitCentered ? (s - d) * 0.5 : Vec2();
            dest = Rect(p, d);
            break;
        }
        case Stretch::Cover: {
            // Fill the whole rectangle and cut what overflows from the texture, centred.
            double k = std::max(s.x / t.x, s.y / t.y);
            // The visible part in texture units: for that same texture and control k = 2, so shown
            // is 50 by 25 and the source starts at (0, 12.5).
            Vec2 shown = s / k;
            source = Rect((t - shown) * 0.5, shown);
            break;
        }
    }
}

void UiImage::draw_control(Canvas& canvas) {
    if (!_texture) return;
    Rect dest, source;
    placement(dest, source);
    // The size test matters: a zero step would keep the loops below from ending.
    if (_stretch == Stretch::Repeat && _texture->width() > 0 && _texture->height() > 0) {
        Vec2 t = _texture->size(), s = size();
        for (double y = 0; y < s.y; y += t.y)
            for (double x = 0; x < s.x; x += t.x) {
                // The last tile in a row or column is cut, not squeezed: width 150 with a 64 wide
                // texture gives 64, 64 and 22.
                Vec2 part(std::min(t.x, s.x - x), std::min(t.y, s.y - y));
                canvas.draw_texture(_texture, Rect(Vec2(x, y), part), Rect(Vec2(), part), Color(), _flip_h, _flip_v);
            }
        return;
    }
    canvas.draw_texture(_texture, dest, source, Color(), _flip_h, _flip_v);
}

}  // namespace velmora::engine
