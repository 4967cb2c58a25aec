#pragma once
// A button drawn as pictures, one per state (normal, hover, pressed, disabled; a missing
// state shows the normal one), optionally with a text over it. The pictures fill the
// button keeping their proportions, centred; unless told to ignore it the normal picture's
// size is the minimum size. The HUD's round menu buttons, icon buttons of the windows.
// Main thread, clients.
#include <array>
#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/ui_button.hpp"

namespace velmora::engine {

class UiImageButton : public UiButton {
public:
    explicit UiImageButton(std::shared_ptr<const Texture> normal = nullptr, std::string name = "UiImageButton");
    std::string_view theme_type() const override { return "UiImageButton"; }

    void set_texture(DrawState state, std::shared_ptr<const Texture> texture);
    // The picture of that state, or the normal one when it has none.
    std::shared_ptr<const Texture> texture_for(DrawState state) const;
    void set_ignore_picture_size(bool on);

protected:
    Vec2 content_minimum_size() const override;
    void draw_background(Canvas& canvas, DrawState state) override;

private:
    std::array<std::shared_ptr<const Texture>, 4> _textures;
    bool _ignore_size = false;
};

}  // namespace velmora::engine
