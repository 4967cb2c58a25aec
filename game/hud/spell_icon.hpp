#pragma once
// SpellIcon: a spell's picture in a square, fitted and centred; a spell without a picture
// (no icon named, or a file that will not load) shows a plain disc instead, never the
// loader's checker. The spell book's rows, its details header and the drag preview use it,
// and so may the action bar. Lets the mouse through. Client main thread.
#include <memory>

#include "engine/math/color.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class SpellIcon : public engine::UiImage {
public:
    static constexpr engine::Color DISC_COLOR{0.42, 0.33, 0.2};

    SpellIcon(const SpellData* spell, double size);

    // The spell's picture, or nullptr when it has none.
    static std::shared_ptr<const engine::Texture> texture_of(const SpellData* spell);
    bool shows_disc() const { return !texture(); }

    void draw_control(engine::Canvas& canvas) override;
};

}  // namespace velmora::game
