/*
 * Builds a name plate from a styled panel and a name label, with a title label and an emblem added
 * when first needed. The constructor ends with set_owned and set_texts, so the plate has its
 * pointer mode and size from the start. set_texts works out the whole layout again from the
 * labels' minimum sizes, while set_paragon_level deals with the emblem alone. Hovering and
 * set_owned change the colour through set_background, which edits the style that draw_control
 * paints.
 */
#include "game/overhead/nickname_background.hpp"

#include <algorithm>

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/overhead/paragon_emblem.hpp"

namespace velmora::game {

using engine::UiLabel;

NicknameBackground::NicknameBackground()
    : engine::UiControl(NODE_NAME), _style(std::make_shared<engine::FlatBoxStyle>(BG_COLOR_NORMAL)) {
    auto name = std::make_unique<UiLabel>(std::string(), NAME_LABEL);
    // A character's name is its own: no sentence of the game ever replaces it.
    name->set_auto_translate(AutoTranslate::Off);
    name->set_h_align(UiLabel::HAlign::Center);
    name->set_v_align(UiLabel::VAlign::Center);
    name->set_pointer_mode(PointerMode::Ignore);
    // The plate owns the label as a child; _name is only a plain pointer to it.
    _name = add_child(std::move(name));
    // The colour follows the pointer only where the pointer is heard (others' plates).
    pointer_entered.connect(this, [this] { set_background(BG_COLOR_HOVER); });
    pointer_left.connect(this, [this] { set_background(BG_COLOR_NORMAL); });
    set_owned(false);
    set_texts({}, {});
}

NicknameBackground::~NicknameBackground() = default;

void NicknameBackground::set_owned(bool owned) {
    set_pointer_mode(owned ? PointerMode::Ignore : PointerMode::PassUp);
    // A plate that ignores the pointer may not hear it leave, so a hover colour is cleared here.
    if (owned) set_background(BG_COLOR_NORMAL);
}

const engine::Color& NicknameBackground::background_color() const { return _style->background(); }

void NicknameBackground::set_background(const engine::Color& color) {
    _style->set_background(color);
    queue_redraw();
}

void NicknameBackground::set_texts(const std::string& name, const std::string& title) {
    _name->set_text(name);
    // Made once, then kept: a later empty title only hides the line.
    if (!title.empty() && !_title) {
        auto line = std::make_unique<UiLabel>(std::string(), TITLE_LABEL);
        line->set_auto_translate(AutoTranslate::Off);
        line->set_h_align(UiLabel::HAlign::Center);
        line->set_v_align(UiLabel::VAlign::Center);
        line->set_pointer_mode(PointerMode::Ignore);
        line->set_font_size(TITLE_FONT_SIZE);
        line->set_font_color(TITLE_COLOR);
        _title = add_child(std::move(line));
    }
    const bool titled = !title.empty();
    if (_title) {
        _title->set_text(title);
        _title->set_visible(titled);
    }
    // A name 130 wide gives 142; one 80 wide would give 92, so the minimum of 112 holds.
    double width = std::max(NICKNAME_MIN_WIDTH, _name->minimum_size().x + TEXT_MARGIN);
    if (titled) width = std::max(width, _title->minimum_size().x + TEXT_MARGIN);
    const double height = NICKNAME_LINE_HEIGHT + (titled ? TITLE_LINE_HEIGHT : 0.0);
    set_anchors(0, 0, 0, 0);
    // Centred on the parent's x origin with a fixed bottom: the top is at -95 with the name alone
    // and at -110 with a title.
    set_offsets(-width / 2.0, NICKNAME_BOTTOM - height, width / 2.0, NICKNAME_BOTTOM);
    _name->set_anchors(0, 0, 0, 0);
    _name->set_offsets(0, 0, width, NICKNAME_LINE_HEIGHT);
    if (_title) {
        // The title overlaps the name line's top by one pixel, as the two lines were drawn.
        _title->set_anchors(0, 0, 0, 0);
        // In the plate's own coordinates the name takes y 0 to 19 and the title 18 to 33.
        _title->set_offsets(0, NICKNAME_LINE_HEIGHT - 1.0, width, NICKNAME_LINE_HEIGHT - 1.0 + TITLE_LINE_HEIGHT);
    }
    if (_emblem) {
        _emblem->set_anchors(0, 0, 1, 1);
        _emblem->set_offsets(0, 0, 0, 0);
    }
    queue_redraw();
}

void NicknameBackground::set_paragon_level(int64_t level) {
    if (!_emblem) {
        if (level < EMBLEM_LEVEL) return;
        auto made = std::make_unique<ParagonEmblem>();
        // Anchored to all four edges without offsets, the emblem takes the plate's size.
        made->set_anchors(0, 0, 1, 1);
        made->set_offsets(0, 0, 0, 0);
        // Drawn beneath the plate's own background and text.
        made->set_z_relative(true);
        made->set_z_index(-1);
        _emblem = add_child(std::move(made));
        move_child(_emblem, 0);
    }
    // An emblem already made stays when the level drops: 99 gives tier 0, which hides it.
    _emblem->set_tier(ParagonEmblem::tier_for_level(level));
}

void NicknameBackground::draw_control(engine::Canvas& canvas) {
    _style->draw(canvas, engine::Rect(engine::Vec2(), size()));
}

}  // namespace velmora::game
