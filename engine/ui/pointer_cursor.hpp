#pragma once
// The mouse pointer's look: the shape the pointed control asks for (the arrow, the text
// beam over text fields, the hand over links) and, for the arrow only, a picture of the
// game's own with its hotspot (the pixel that points) in place of the system's. With SDL's
// video up it sets the system cursor; without a window it only keeps the state, so
// headless runs and tests see what would be shown. The event router sets the shape as the
// hovered control changes; the game's cursor keeper sets the arrow picture. Call release()
// before SDL shuts its video down. Main thread, clients.
#include <cstdint>
#include <memory>

#include "engine/math/vec2.hpp"
#include "engine/render/texture.hpp"

struct SDL_Cursor;

namespace velmora::engine {

class PointerCursor {
public:
    enum class Shape { Arrow, TextBeam, Hand, FourWays, Refused };

    static PointerCursor& shared();
    ~PointerCursor() = default;

    // The picture must have pixels; the hotspot is clamped inside it. False (and nothing
    // changes) for a picture without pixels.
    bool set_arrow_image(const std::shared_ptr<const Texture>& picture, Vec2 hotspot);
    // The system's own arrow again.
    void clear_arrow_image();
    bool has_arrow_image() const { return _arrow_picture != nullptr; }
    Vec2 arrow_hotspot() const { return _hotspot; }

    void set_shape(Shape shape);
    Shape shape() const { return _shape; }
    // How many times the arrow picture was handed to the system (or would have been).
    uint64_t arrow_image_changes() const { return _changes; }

    // Frees the system cursors (before SDL_Quit) and keeps the state.
    void release();

private:
    PointerCursor() = default;
    void apply();

    std::shared_ptr<const Texture> _arrow_picture;
    Vec2 _hotspot;
    Shape _shape = Shape::Arrow;
    uint64_t _changes = 0;
    SDL_Cursor* _custom = nullptr;
    SDL_Cursor* _system[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

}  // namespace velmora::engine
