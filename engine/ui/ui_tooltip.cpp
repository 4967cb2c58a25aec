/*
 * Builds a panel around one label, measuring the text first so that short texts keep their natural
 * width and only wider ones wrap.
 */
#include "engine/ui/ui_tooltip.hpp"

#include <algorithm>

#include "engine/render/font_library.hpp"
#include "engine/ui/ui_label.hpp"

namespace velmora::engine {

UiTooltip::UiTooltip(const std::string& text, double max_width, std::string name) : UiPanel(std::move(name)) {
    auto label = std::make_unique<UiLabel>(text);
    // Already translated by whoever built the tooltip: never translated twice.
    label->set_auto_translate(AutoTranslate::Off);
    // The label gets the same size as the measuring below, otherwise the wrap decision would not
    // match what is drawn.
    label->override_text_size("text_size", theme_font_size());
    double natural = 0;
    for (const auto& line : FontLibrary::shared().wrap(theme_font(), theme_font_size(), text, 0))
        natural = std::max(natural, FontLibrary::shared().measure(theme_font(), theme_font_size(), line).x);
    if (natural > max_width) {
        label->set_wrapping(true);
        label->set_requested_minimum(Vec2(max_width, 0));
    }
    // The panel's child list takes the label over; _label is only a plain pointer to it.
    _label = add_child(std::move(label));
    set_pointer_mode(PointerMode::Ignore);
}

}  // namespace velmora::engine
