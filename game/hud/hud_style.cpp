/*
 * Builds the common pieces of the HUD's slots and the flat boxes behind its panels and bars. Most
 * functions return a new piece that the caller owns and must add to its slot; slot_background adds
 * its panel itself. The pieces ignore the pointer, so the slot beneath receives it. Nothing is
 * kept between calls, and the cooldown pieces start hidden until their owner shows them.
 */
#include "game/hud/hud_style.hpp"

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"

namespace velmora::game {

std::shared_ptr<engine::FlatBoxStyle> HudStyle::panel(engine::Color background, engine::Color border,
                                                      double border_width, double radius) {
    return std::make_shared<engine::FlatBoxStyle>(background, border, border_width, radius);
}

// Call it before adding the slot's other children, since the panel has to come first to lie
// beneath them.
void HudStyle::slot_background(engine::UiControl& slot) {
    auto background = std::make_unique<engine::UiPanel>("Background");
    background->set_anchors(0, 0, 1, 1);
    background->set_style(panel(SLOT_BACKGROUND, SLOT_BORDER, 2, 6));
    background->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    slot.add_child(std::move(background));
}

std::unique_ptr<engine::UiImage> HudStyle::slot_icon(double inset) {
    auto icon = std::make_unique<engine::UiImage>(nullptr, "Icon");
    icon->set_anchors(0, 0, 1, 1);
    // The far edges take the inset negated, to move inward: an inset of 4 in a slot 48 wide leaves
    // 40 for the picture.
    icon->set_offsets(inset, inset, -inset, -inset);
    icon->set_stretch(engine::UiImage::Stretch::FitCentered);
    // Keeps a large picture from forcing the slot to grow to its size.
    icon->set_ignore_picture_size(true);
    icon->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    return icon;
}

std::unique_ptr<engine::UiLabel> HudStyle::key_label() {
    auto label = std::make_unique<engine::UiLabel>("", "KeyLabel");
    label->set_anchors(0, 0, 1, 1);
    label->set_offsets(4, 1, -2, 0);
    label->set_h_align(engine::UiLabel::HAlign::Left);
    label->set_v_align(engine::UiLabel::VAlign::Top);
    label->override_text_size("text_size", 12);
    label->set_outline(3, engine::Color(0, 0, 0, 1));
    label->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    label->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    return label;
}

std::unique_ptr<engine::UiColorBlock> HudStyle::cooldown_cover() {
    auto cover = std::make_unique<engine::UiColorBlock>(COOLDOWN_COVER, "CooldownOverlay");
    cover->set_anchors(0, 0, 1, 1);
    // One unit more than the 2 wide border drawn by slot_background, so the border stays visible
    // around the darkened area.
    cover->set_offsets(3, 3, -3, -3);
    cover->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    cover->set_visible(false);
    return cover;
}

std::unique_ptr<engine::UiLabel> HudStyle::cooldown_label() {
    auto label = std::make_unique<engine::UiLabel>("", "CooldownLabel");
    label->set_anchors(0, 0, 1, 1);
    label->set_h_align(engine::UiLabel::HAlign::Center);
    label->set_v_align(engine::UiLabel::VAlign::Center);
    label->override_text_size("text_size", 16);
    label->set_outline(3, engine::Color(0, 0, 0, 1));
    label->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    label->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    label->set_visible(false);
    return label;
}

}  // namespace velmora::game
