/*
 * Holds the wanted shape and arrow picture as plain state, which apply turns into an SDL cursor
 * when video is up. Changing the picture replaces or drops _custom before apply runs, and system
 * cursors are created on first use and kept in _system until release.
 */
#include "engine/ui/pointer_cursor.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.hpp"

namespace velmora::engine {

PointerCursor& PointerCursor::shared() {
    static PointerCursor cursor;
    return cursor;
}

bool PointerCursor::set_arrow_image(const std::shared_ptr<const Texture>& picture, Vec2 hotspot) {
    if (!picture || !picture->image() || picture->image()->empty()) return false;
    const Image& img = *picture->image();
    _arrow_picture = picture;
    // The last valid pixel is size - 1: on a picture 32 wide, a hotspot x of 40 becomes 31. The
    // empty check above keeps that upper bound from dropping below 0, which std::clamp needs.
    _hotspot = Vec2(std::clamp(hotspot.x, 0.0, img.width() - 1.0), std::clamp(hotspot.y, 0.0, img.height() - 1.0));
    ++_changes;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // The surface borrows the picture's pixels without copying them, so freeing it below
        // leaves the picture intact.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(img.data()), img.width(), img.height(), 32, img.pitch(), SDL_PIXELFORMAT_RGBA32);
        SDL_Cursor* made =
            surface ? SDL_CreateColorCursor(surface, static_cast<int>(_hotspot.x), static_cast<int>(_hotspot.y))
                    : nullptr;
        if (surface) SDL_FreeSurface(surface);
        if (!made) {
            log_warn(format_text("Curseur : image « %s » refusée par le système (%s).", picture->name().c_str(),
                                 SDL_GetError()));
        } else {
            if (_custom) SDL_FreeCursor(_custom);
            _custom = made;
        }
    }
    apply();
    return true;
}

void PointerCursor::clear_arrow_image() {
    _arrow_picture.reset();
    if (_custom && SDL_WasInit(SDL_INIT_VIDEO)) SDL_FreeCursor(_custom);
    _custom = nullptr;
    apply();
}

void PointerCursor::set_shape(Shape shape) {
    if (shape == _shape) return;
    _shape = shape;
    apply();
}

void PointerCursor::apply() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (_shape == Shape::Arrow && _custom) {
        SDL_SetCursor(_custom);
        return;
    }
    // Indexed by the value of Shape, so both lists must keep the same order and _system the same
    // size: Hand is 2 and picks SDL_SYSTEM_CURSOR_HAND.
    static const SDL_SystemCursor ids[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_HAND,
                                           SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO};
    auto index = static_cast<size_t>(_shape);
    if (!_system[index]) _system[index] = SDL_CreateSystemCursor(ids[index]);
    if (_system[index]) SDL_SetCursor(_system[index]);
}

void PointerCursor::release() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (_custom) SDL_FreeCursor(_custom);
        for (auto*& c : _system)
            if (c) SDL_FreeCursor(c);
    }
    // Cleared even without video, so a second call frees nothing twice and a later apply creates
    // system cursors afresh.
    _custom = nullptr;
    for (auto*& c : _system) c = nullptr;
}

}  // namespace velmora::engine
