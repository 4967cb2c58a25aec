/*
 * Builds one list row as a horizontal box with the preview, a column of two labels and two
 * buttons, then fills it from a character record. The constructor hands the children to their
 * parents and keeps plain pointers to them, which setup() later writes through. Button presses are
 * passed on as the row's own signals.
 */
#include "game/menu/character_menu_row.hpp"

#include <memory>

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/player/character_preview.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

CharacterMenuRow::CharacterMenuRow() : engine::UiPanel("CharacterMenuRow") {
    auto line = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Ligne");
    line->set_anchors(0, 0, 1, 1);
    line->set_offsets(6, 4, -6, -4);
    line->set_spacing(10);
    auto preview = std::make_unique<CharacterPreview>("Apercu");
    preview->set_requested_minimum(PREVIEW_SIZE);
    preview->set_ignore_picture_size(true);
    _preview = line->add_child(std::move(preview));

    auto texts = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Textes");
    texts->set_h_flags(CELL_EXPAND_FILL);
    texts->set_alignment(engine::UiBox::Alignment::Center);
    auto name = std::make_unique<engine::UiLabel>("", "Nom");
    name->set_font_size(16);
    // The name is shown as the record gives it, not looked up as a translation.
    name->set_auto_translate(AutoTranslate::Off);
    _name = texts->add_child(std::move(name));
    auto info = std::make_unique<engine::UiLabel>("", "Infos");
    // info_line() has already translated this text.
    info->set_auto_translate(AutoTranslate::Off);
    _info = texts->add_child(std::move(info));
    line->add_child(std::move(texts));

    auto play = std::make_unique<engine::UiButton>("Jouer", "Jouer");
    play->set_v_flags(CELL_CENTER);
    _play = line->add_child(std::move(play));
    auto remove = std::make_unique<engine::UiButton>("Supprimer", "Supprimer");
    remove->set_v_flags(CELL_CENTER);
    _delete = line->add_child(std::move(remove));
    add_child(std::move(line));
    // The preview's 88 plus the line's insets of 4 above and 4 below make a minimum height of 96.
    set_requested_minimum({0, PREVIEW_SIZE.y + 8});

    _play->pressed.connect(this, [this] { play_pressed.emit(); });
    _delete->pressed.connect(this, [this] { delete_pressed.emit(); });
}

std::string CharacterMenuRow::info_line(const Variant& data) {
    const long long level = engine::variant_int(data, "level", 1);
    const std::string class_id = engine::variant_string(data, "class_id");
    // The id stands in when the class is not in the table or has no display_name: level 12 with an
    // unknown class "x" fills in as "Niveau 12 — x".
    std::string class_name = class_id;
    const Variant& classes = SaveManager::CLASSES;
    if (auto it = classes.find(class_id); it != classes.end())
        class_name = Loc::t(engine::variant_string(*it, "display_name", class_id));
    // The template is translated before it is filled, so one entry serves whatever level and class
    // go in.
    return Loc::fill(Loc::t("Niveau %d — %s"), {std::to_string(level), class_name});
}

void CharacterMenuRow::setup(const Variant& data) {
    _name->set_text(engine::variant_string(data, "character_name", "?"));
    _info->set_text(info_line(data));
    _preview->show_record(data);
}

std::string CharacterMenuRow::name_shown() const { return _name->shown_text(); }
std::string CharacterMenuRow::info_shown() const { return _info->shown_text(); }

}  // namespace velmora::game
