/*
 * Draws up to three stacked textures, with the middle one cut to the range's current ratio. Each
 * texture may be null and is then skipped. The stretch switch decides both the size they are drawn
 * at and whether they count towards the minimum size, which is why changing it asks for a new
 * layout while tints and fill side only redraw.
 */
#include "engine/ui/ui_textured_progress.hpp"

#include <algorithm>

namespace velmora::engine {

UiTexturedProgress::UiTexturedProgress(std::string name) : UiValueRange(std::move(name)) {}

void UiTexturedProgress::set_textures(std::shared_ptr<const Texture> under, std::shared_ptr<const Texture> progress,
                                      std::shared_ptr<const Texture> over) {
    _under = std::move(under);
    _progress = std::move(progress);
    _over = std::move(over);
    queue_layout();
}

void UiTexturedProgress::set_tints(const Color& under, const Color& progress, const Color& over) {
    _tint_under = under;
    _tint_progress = progress;
    _tint_over = over;
    queue_redraw();
}

void UiTexturedProgress::set_fill_from(FillFrom m) {
    _fill = m;
    queue_redraw();
}

void UiTexturedProgress::set_stretch(bool on) {
    _stretch = on;
    queue_layout();
}

// Width and height are maximised separately: textures of 100x20 and 60x40 ask for 100x40.
// Stretched textures ask for nothing.
Vec2 UiTexturedProgress::content_minimum_size() const {
    if (_stretch) return {};
    Vec2 m;
    for (const auto* t : {&_under, &_progress, &_over})
        if (*t) m = Vec2(std::max(m.x, (*t)->size().x), std::max(m.y, (*t)->size().y));
    return m;
}

void UiTexturedProgress::draw_control(Canvas& canvas) {
    auto whole = [&](const std::shared_ptr<const Texture>& t) {
        return _stretch ? Rect(Vec2(), size()) : Rect(Vec2(), t->size());
    };
    if (_under) canvas.draw_texture(_under, whole(_under), Rect(), _tint_under);
    if (_progress) {
        Rect dest = whole(_progress);
        Rect part = UiProgressBar::filled_part(dest.size, ratio(), _fill);
        if (part.size.x > 0 && part.size.y > 0) {
            // The same share of the texture as of the rectangle, so the picture is cut, not squeezed.
            Vec2 k(_progress->size().x / dest.size.x, _progress->size().y / dest.size.y);
            // k converts drawn pixels to texture pixels: a 64x64 texture stretched to 128x128 has
            // k 0.5, so a 64x128 part reads 32x64 of the texture.
            Rect source(part.position * k, part.size * k);
            canvas.draw_texture(_progress, part, source, _tint_progress);
        }
    }
    if (_over) canvas.draw_texture(_over, whole(_over), Rect(), _tint_over);
}

}  // namespace velmora::engine
