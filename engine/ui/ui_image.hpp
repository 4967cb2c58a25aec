#pragma once
// A picture in a rectangle (icons, portraits, item art). Its minimum size is the
// texture's own unless told to ignore it; the stretch mode decides how the picture fills
// the rectangle: scaled to it, tiled, kept at its size (at the corner or centred), or
// scaled keeping its proportions (fitting, centred, or covering and cropped). A missing
// texture draws nothing here; the texture loader already gave the visible placeholder.
// Lets the mouse through by default. Main thread, clients.
#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiImage : public UiControl {
public:
    enum class Stretch { Fill, Repeat, Natural, NaturalCentered, Fit, FitCentered, Cover };

    explicit UiImage(std::shared_ptr<const Texture> texture = nullptr, std::string name = "UiImage");
    std::string_view theme_type() const override { return "UiImage"; }

    void set_texture(std::shared_ptr<const Texture> texture);
    const std::shared_ptr<const Texture>& texture() const { return _texture; }
    void set_stretch(Stretch s);
    Stretch stretch() const { return _stretch; }
    // On: the texture's size no longer sets the minimum size.
    void set_ignore_picture_size(bool on);
    void set_flip(bool horizontal, bool vertical);

    // Where the picture lands (this control's space) and which part of the texture shows.
    void placement(Rect& dest, Rect& source) const;
    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;

private:
    std::shared_ptr<const Texture> _texture;
    Stretch _stretch = Stretch::Fill;
    bool _ignore_size = false;
    bool _flip_h = false;
    bool _flip_v = false;
};

}  // namespace velmora::engine
