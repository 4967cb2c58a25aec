#pragma once
// A bar made of pictures: the "under" texture always whole, the "progress" texture cut to
// the value's share from the chosen side (the resource orbs fill from the bottom), and the
// "over" texture (a frame, a glass) on top. Each can be tinted. Its minimum size is that
// of the largest texture. Main thread, clients.
#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/ui_progress_bar.hpp"

namespace velmora::engine {

class UiTexturedProgress : public UiValueRange {
public:
    explicit UiTexturedProgress(std::string name = "UiTexturedProgress");
    std::string_view theme_type() const override { return "UiTexturedProgress"; }

    void set_textures(std::shared_ptr<const Texture> under, std::shared_ptr<const Texture> progress,
                      std::shared_ptr<const Texture> over = nullptr);
    void set_tints(const Color& under, const Color& progress, const Color& over);
    void set_fill_from(FillFrom m);
    FillFrom fill_from() const { return _fill; }
    // On: the textures stretch to the control's rectangle; off: drawn at their own size.
    void set_stretch(bool on);

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;

private:
    std::shared_ptr<const Texture> _under, _progress, _over;
    Color _tint_under, _tint_progress, _tint_over;
    FillFrom _fill = FillFrom::Left;
    bool _stretch = false;
};

}  // namespace velmora::engine
