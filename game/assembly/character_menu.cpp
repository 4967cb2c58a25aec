/*
 * Fills the window with one centred label whose text goes through set_status, which keeps the
 * source sentence and hands the label its translation.
 */
#include "game/assembly/character_menu.hpp"

#include <memory>

#include "engine/ui/ui_label.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

CharacterMenu::CharacterMenu() : engine::UiControl(std::string(NODE_NAME)) {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    auto status = std::make_unique<engine::UiLabel>("", "Statut");
    status->set_anchors(0, 0, 1, 1);
    status->set_offsets(0, 0, 0, 0);
    status->set_h_align(engine::UiLabel::HAlign::Center);
    status->set_v_align(engine::UiLabel::VAlign::Center);
    // The sentence is translated here, values and all; the label must not look it up again.
    status->set_auto_translate(AutoTranslate::Off);
    // The child list owns the label from here; _status only borrows it, and must be set before
    // set_status dereferences it.
    _status = add_child(std::move(status));
    set_status(WELCOME_MESSAGE);
}

CharacterMenu* CharacterMenu::show(engine::NodeTree& tree, const std::string& sentence) {
    auto menu = std::make_unique<CharacterMenu>();
    // Replaces the constructor's welcome sentence before the menu becomes the current scene.
    menu->set_status(sentence);
    // Ownership moves to the loader; a result of another type comes back as null.
    return dynamic_cast<CharacterMenu*>(ZoneLoader::set_current_scene(&tree, std::move(menu)));
}

void CharacterMenu::set_status(const std::string& sentence) {
    _status_source = sentence;
    _status->set_text(Loc::translate_message(sentence));
}

std::string CharacterMenu::status_shown() const { return _status->shown_text(); }

}  // namespace velmora::game
