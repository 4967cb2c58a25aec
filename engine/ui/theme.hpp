#pragma once
// The look of a family of controls: colours, whole-number constants (spacings, margins,
// outline sizes), font sizes, font paths and style boxes, each stored under a control type
// ("UiButton") and an item name ("hover"). A control looks an item up in its own overrides,
// then in the theme of the nearest ancestor control that has one, then in the default
// theme. Themes are built by code (the window toolkit, the HUD) and shared between the
// controls that use them. Main thread, clients.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/color.hpp"
#include "engine/ui/box_style.hpp"

namespace velmora::engine {

class Theme {
public:
    void set_color(std::string_view type, std::string_view name, const Color& c);
    void set_constant(std::string_view type, std::string_view name, int value);
    void set_font_size(std::string_view type, std::string_view name, int size);
    void set_font(std::string_view type, std::string_view name, std::string path);
    void set_style(std::string_view type, std::string_view name, std::shared_ptr<const BoxStyle> style);

    std::optional<Color> color(std::string_view type, std::string_view name) const;
    std::optional<int> constant(std::string_view type, std::string_view name) const;
    std::optional<int> font_size(std::string_view type, std::string_view name) const;
    std::optional<std::string> font(std::string_view type, std::string_view name) const;
    // Null when absent (a null style set on purpose also reads as absent).
    std::shared_ptr<const BoxStyle> style(std::string_view type, std::string_view name) const;

    // The base of every look: used after the ancestors' themes.
    static const std::shared_ptr<Theme>& default_theme();

private:
    static std::string key(std::string_view type, std::string_view name);
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, int, std::less<>> _constants;
    std::map<std::string, int, std::less<>> _font_sizes;
    std::map<std::string, std::string, std::less<>> _fonts;
    std::map<std::string, std::shared_ptr<const BoxStyle>, std::less<>> _styles;
};

}  // namespace velmora::engine
