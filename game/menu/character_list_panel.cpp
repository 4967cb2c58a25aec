/*
 * Builds the character half of the start screen and turns its button presses into network
 * requests. The server's character list arrives through the signals hooked up in connect, is kept
 * in _hosted_characters, and refresh rebuilds the rows from it. _play_pending is shared by the
 * form and the list: a create or play request sets it, a rejection or a lost connection clears it,
 * and refresh reads it to decide which buttons work. Playing goes straight to the network with a
 * single character, and through the team picker overlay with several. build_list and build_form
 * must both have run before the form is filled or the list refreshed, because those steps use the
 * widget pointers they store.
 */
#include "game/menu/character_list_panel.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_center_box.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_color_picker.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_margin_box.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/class_table.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/character_menu.hpp"
#include "game/menu/character_menu_row.hpp"
#include "game/menu/connection_road.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/character_preview.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiLabel;
using engine::Variant;

namespace {

// The team picker offers what the server's hero manager allows.
constexpr int MAX_HEROES = HeroManager::MAX_HEROES;
constexpr auto UNLOCK_LEVELS = HeroManager::UNLOCK_LEVELS;

int heroes_allowed(long long level) { return HeroManager::heroes_allowed(level); }

// The first colours of the four choosers: the art's own, so the first preview is the art.
constexpr std::array<const char*, 4> PICKER_NAMES = {"OutfitPicker", "HairPicker", "AccentPicker", "SkinPicker"};
// Entry i of both arrays belongs to ClassTable::RECOLOR_REGIONS[i] and later to _pickers[i]. The
// preview and the creation request pass colours by that position, so reordering one array alone
// would paint the wrong region.
constexpr std::array<const char*, 4> PICKER_LABELS = {"Tenue", "Cheveux", "Accent", "Peau"};

constexpr const char* PREVIEW_ALCOVE_ART = "Art/ui/menu/alcove_apercu.png";
constexpr const char* TEAM_EMBLEM_ART = "Art/ui/menu/embleme_equipe.png";

// A picture of the packaged data, or nothing when it was neither drawn nor generated.
std::unique_ptr<engine::UiImage> art_image(const char* path, const std::string& name) {
    // The existence test comes first so that missing art gives a null pointer; callers test it and
    // leave the picture out of the layout.
    if (!engine::Texture::exists(path)) return nullptr;
    return std::make_unique<engine::UiImage>(engine::Texture::try_load(path), name);
}

}  // namespace

void CharacterListPanel::build_list(UiBox& column) {
    auto scroll = std::make_unique<engine::UiScrollBox>("CharacterScroll");
    scroll->set_v_flags(engine::UiControl::CELL_EXPAND_FILL);
    scroll->set_scroll_enabled(false, true);
    auto list = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "CharacterList");
    list->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    list->set_spacing(4);
    // add_child takes the ownership and hands back a plain pointer, so _character_list only
    // observes a box that belongs to the scroll box. While it is still null, refresh returns at
    // once.
    _character_list = scroll->add_child(std::move(list));
    column.add_child(std::move(scroll));
}

// Meant to run once: the choosers are appended to _pickers, which is not cleared here, so a second
// call would leave eight entries and a second panel under the menu. Class and gender choices stay
// empty until fill_creation_form runs.
void CharacterListPanel::build_form() {
    auto panel = std::make_unique<engine::UiPanel>("RightPanel");
    panel->set_anchors(0.5, 0, 1, 1);
    panel->set_offsets(16, 60, -24, -24);
    auto form = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Formulaire");
    form->set_anchors(0, 0, 1, 1);
    form->set_offsets(12, 10, -12, -10);
    form->set_spacing(6);
    auto title = std::make_unique<UiLabel>("Nouveau personnage", "CreationTitle");
    title->set_font_size(20);
    form->add_child(std::move(title));

    auto top = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "CreationTop");
    top->set_spacing(12);
    // The preview stands in a lit alcove that takes the preview's own size.
    auto stage = std::make_unique<engine::UiMarginBox>("PreviewStage");
    if (auto alcove = art_image(PREVIEW_ALCOVE_ART, "PreviewAlcove")) {
        alcove->set_ignore_picture_size(true);
        stage->add_child(std::move(alcove));
    }
    auto preview = std::make_unique<CharacterPreview>("Preview");
    preview->set_requested_minimum(PREVIEW_BOX_SIZE);
    preview->set_ignore_picture_size(true);
    _preview = stage->add_child(std::move(preview));
    top->add_child(std::move(stage));
    auto fields = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "CreationFields");
    fields->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    fields->set_spacing(6);
    auto name = std::make_unique<engine::UiTextField>("NameInput");
    name->set_placeholder("Nom du personnage");
    name->set_max_length(SaveManager::CHARACTER_NAME_MAX);
    name->set_requested_minimum({180, 28});
    _name_input = fields->add_child(std::move(name));
    auto classes = std::make_unique<engine::UiOptionButton>("ClassOption");
    // The item texts already go through Loc::t in fill_creation_form, so the widget must not
    // translate them a second time.
    classes->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _class_option = fields->add_child(std::move(classes));
    auto genders = std::make_unique<engine::UiOptionButton>("GenderOption");
    genders->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _gender_option = fields->add_child(std::move(genders));
    top->add_child(std::move(fields));
    form->add_child(std::move(top));

    auto grid = std::make_unique<engine::UiGrid>(2, "ColorPickers");
    grid->set_gaps(10, 4);
    for (size_t i = 0; i < PICKER_NAMES.size(); ++i) {
        auto cell = std::make_unique<UiBox>(UiBox::Orientation::Vertical, std::string(PICKER_NAMES[i]) + "Cell");
        cell->add_child(std::make_unique<UiLabel>(PICKER_LABELS[i], std::string(PICKER_NAMES[i]) + "Label"));
        auto picker = std::make_unique<engine::UiColorPicker>(PICKER_NAMES[i]);
        // The default colour is set before the signal is connected, so this first value cannot
        // call _update_preview while the form is still being built.
        picker->set_color(ClassTable::default_region_color(ClassTable::RECOLOR_REGIONS[i]));
        engine::UiColorPicker* chooser = cell->add_child(std::move(picker));
        chooser->color_changed.connect(&_menu, [this](const engine::Color&) { _update_preview(); });
        _pickers.push_back(chooser);
        grid->add_child(std::move(cell));
    }
    form->add_child(std::move(grid));
    auto error = std::make_unique<UiLabel>("", "ErrorLabel");
    error->set_font_color(engine::Color(1.0, 0.45, 0.4, 1.0));
    error->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _error_label = form->add_child(std::move(error));
    auto create = std::make_unique<UiButton>("Créer le personnage", "CreateButton");
    create->set_h_flags(engine::UiControl::CELL_START);
    _create_button = form->add_child(std::move(create));
    panel->add_child(std::move(form));
    _right_panel = _menu.add_child(std::move(panel));

    // The gender is checked before the preview is drawn, because the newly chosen class may not
    // offer the gender selected until then.
    _class_option->item_selected.connect(&_menu, [this](int) {
        _ensure_valid_gender_for_class();
        _update_preview();
    });
    _gender_option->item_selected.connect(&_menu, [this](int) { _update_preview(); });
    _create_button->pressed.connect(&_menu, [this] { _on_create_pressed(); });
    // Submitting the name field takes the same path as the button, which is why _on_create_pressed
    // tests the button's disabled state itself.
    _name_input->submitted.connect(&_menu, [this](const std::string&) { _on_create_pressed(); });
}

// Can be called again to rebuild both choices, for instance to get the texts in another language:
// the current class and gender are read before the items are cleared, then selected again by their
// identifier rather than by their position.
void CharacterListPanel::fill_creation_form() {
    const std::string class_before = selected_class();
    const std::string gender_before = selected_gender();
    _class_option->clear_items();
    _class_ids.clear();
    for (std::string_view id : ClassTable::CLASS_IDS) {
        // Classes that cannot be created are skipped, so an item's id is its position in
        // _class_ids, not in CLASS_IDS. If the second of three classes is skipped, the third gets
        // id 1, and selected_class reads _class_ids[1]. The id is taken from the size before the
        // class is appended, so these lines must keep their order.
        if (!SaveManager::is_class_creatable(id)) continue;
        const Variant& row = SaveManager::CLASSES[std::string(id)];
        _class_option->add_item(Loc::t(engine::variant_string(row, "display_name", id)),
                                static_cast<int>(_class_ids.size()));
        if (id == class_before) _class_option->select(static_cast<int>(_class_ids.size()));
        _class_ids.emplace_back(id);
    }
    _gender_option->clear_items();
    // On the first fill nothing was selected, so the default gender is wanted;
    // _ensure_valid_gender_for_class then corrects it if the class does not offer it.
    const std::string wanted = gender_before.empty() ? std::string(SaveManager::DEFAULT_GENDER) : gender_before;
    for (size_t i = 0; i < SaveManager::GENDERS.size(); ++i) {
        const std::string gender(SaveManager::GENDERS[i]);
        _gender_option->add_item(Loc::t(engine::variant_string(SaveManager::GENDER_DISPLAY_NAMES, gender, gender)),
                                 static_cast<int>(i));
        if (gender == wanted) _gender_option->select(static_cast<int>(i));
    }
    _ensure_valid_gender_for_class();
    _update_preview();
}

// Gives an empty string when nothing valid is selected, which callers treat as no class; the range
// test also covers a negative id and an empty _class_ids.
std::string CharacterListPanel::selected_class() const {
    const int index = _class_option->selected_id();
    return index >= 0 && index < static_cast<int>(_class_ids.size()) ? _class_ids[static_cast<size_t>(index)]
                                                                     : std::string();
}

std::string CharacterListPanel::selected_gender() const {
    const int index = _gender_option->selected_id();
    return index >= 0 && index < static_cast<int>(SaveManager::GENDERS.size())
               ? std::string(SaveManager::GENDERS[static_cast<size_t>(index)])
               : std::string();
}

// Keeps the selected gender when the class offers it, otherwise moves to the first offered one in
// the order of SaveManager::GENDERS. If the class offers none of them, the selection stays as it
// was.
void CharacterListPanel::_ensure_valid_gender_for_class() {
    const std::string class_id = selected_class();
    if (class_id.empty()) return;
    // The class data may give its genders as an array of strings or as an object whose keys are
    // the genders; both are accepted. A missing entry becomes an empty array, which offers
    // nothing.
    const Variant genders = SaveManager::CLASSES[class_id].value("genders", Variant::array());
    auto offers = [&](std::string_view gender) {
        if (genders.is_array())
            for (const Variant& g : genders)
                if (g.is_string() && g.get<std::string>() == gender) return true;
        if (genders.is_object()) return genders.contains(std::string(gender));
        return false;
    };
    if (offers(selected_gender())) return;
    for (size_t i = 0; i < SaveManager::GENDERS.size(); ++i)
        if (offers(SaveManager::GENDERS[i])) return _gender_option->select(static_cast<int>(i));
}

void CharacterListPanel::_update_preview() {
    // A colour chooser can signal before any class has been listed; there is then nothing to show.
    if (_class_ids.empty()) return;
    CharacterPreview::Colors colors;
    for (size_t i = 0; i < _pickers.size() && i < colors.size(); ++i) colors[i] = _pickers[i]->color();
    // A class without art empties the picture rather than showing another class's.
    if (!_preview->show(selected_class(), selected_gender(), colors)) return;
    // The smaller of the two ratios shrinks a full reference screen into the preview box without
    // distorting it. Taking for illustration a box of 160 by 200 and a screen of 1280 by 720, the
    // fit is min(0.125, 0.278) = 0.125. Art 800 wide at body scale 2 then needs 800 * 2 * 0.125 =
    // 200, so the preview grows to 200 wide; smaller art keeps the box's 160.
    const double fit =
        std::min(PREVIEW_BOX_SIZE.x / REFERENCE_SCREEN_SIZE.x, PREVIEW_BOX_SIZE.y / REFERENCE_SCREEN_SIZE.y);
    const engine::Vec2 scale = _preview->body_scale();
    const auto& art = _preview->texture();
    _preview->set_requested_minimum({std::max(PREVIEW_BOX_SIZE.x, art->width() * scale.x * fit),
                                     std::max(PREVIEW_BOX_SIZE.y, art->height() * scale.y * fit)});
}

// Checks the form locally, stopping at the first problem with a message in the error label, and
// only then locks the button and sends the request. The answer comes back through the signals
// hooked up in connect.
void CharacterListPanel::_on_create_pressed() {
    if (_create_button->is_disabled()) return;
    const std::string text = _name_input->text();
    // Trims spaces and tabs at both ends. For "  Ana " the first kept index is 2 and the last is
    // 4, so substr(2, 3) gives "Ana". Text made only of blanks has no first index and becomes an
    // empty name, refused just below.
    const size_t begin = text.find_first_not_of(" \t");
    const std::string name =
        begin == std::string::npos ? "" : text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
    if (name.empty()) return _error_label->set_text(Loc::t("Entre un nom de personnage."));
    if (std::string refusal = SaveManager::character_name_error(name); !refusal.empty())
        return _error_label->set_text(Loc::translate_message(refusal));
    if (_class_ids.empty()) return _error_label->set_text(Loc::t("Aucune classe disponible."));
    _error_label->set_text("");
    _menu.set_status("Création du personnage...");
    std::vector<Variant> colors;
    for (engine::UiColorPicker* picker : _pickers) colors.push_back(SaveManager::color_to_dict(picker->color()));
    // The colours are sent fully opaque, whatever alpha the choosers hold.
    for (Variant& c : colors) c["a"] = 1.0;
    std::string gender = selected_gender();
    if (gender.empty()) gender = std::string(SaveManager::DEFAULT_GENDER);
    _create_button->set_disabled(true);
    // Set before the request leaves, so that a list arriving in the meantime does not make refresh
    // enable the create button again.
    _play_pending = true;
    _menu.network()->request_create_hosted_character(name, selected_class(), gender, colors);
}

void CharacterListPanel::set_form_shown(bool shown) { _right_panel->set_visible(shown); }

// --- the list ------------------------------------------------------------------------------

void CharacterListPanel::connect(NetworkManager& nm) {
    // Each answer replaces the whole list. Anything that is not an array counts as an empty list,
    // so refresh can iterate over it without checking.
    nm.hosted_character_list_received.connect(&_menu, [this](const Variant& characters) {
        _hosted_characters = characters.is_array() ? characters : Variant::array();
        refresh();
    });
    nm.character_selection_rejected.connect(&_menu, [this](const std::string& reason) {
        // Must be cleared before refresh, which reads the flag to decide whether the create and
        // play buttons work again.
        _play_pending = false;
        _menu.account().set_requests_open(false);
        refresh();
        _menu.set_status(reason);
    });
}

// Returns the panel to its disconnected state. The flag and the list are reset before refresh so
// that it unlocks the create button and shows the empty-list line. Dropping the pending deletion
// makes a question still on screen harmless: its answer no longer matches anything.
void CharacterListPanel::on_lost() {
    _play_pending = false;
    // Nothing asked about the old connection may still be answered.
    _close_team_picker();
    _pending_delete_id.reset();
    _hosted_characters = Variant::array();
    refresh();
}

// Rebuilds all rows from _hosted_characters and the button states from _play_pending, so callers
// change those two first. With the list built, the create button must exist too, since it is used
// here.
void CharacterListPanel::refresh() {
    if (!_character_list) return;
    // A row may be the one whose button is being pressed: it leaves the list now (its name
    // is free for the new rows) and is freed at the end of the frame.
    while (_character_list->child_count() > 0) {
        // The deferred lambda does nothing but hold the last reference, so the row is destroyed
        // when that call is discarded. A shared_ptr is used because a lambda that captured a
        // unique_ptr could not be copied.
        std::shared_ptr<engine::Node> old(_character_list->remove_child(_character_list->child(0)).release());
        _menu.tree()->call_deferred([old] {});
    }
    // A refused request re-enables what it disabled; a fresh list answers every one of them.
    if (!_play_pending) _create_button->set_disabled(false);
    // An empty list has two meanings: a connected client really has no character yet, while
    // otherwise the list has simply not been obtained. The road's state picks the sentence.
    if (_hosted_characters.empty()) {
        auto line = std::make_unique<UiLabel>(_menu.road().connected_as_client()
                                                  ? "Aucun personnage pour l'instant. Crée-en un à droite !"
                                                  : "Connecte-toi pour voir tes personnages.",
                                              "EmptyListLine");
        line->set_wrapping(true);
        _character_list->add_child(std::move(line));
        return;
    }
    int index = 0;
    for (const Variant& record : _hosted_characters) {
        auto row = std::make_unique<CharacterMenuRow>();
        row->set_name("Row" + std::to_string(index++));
        row->setup(record);
        CharacterMenuRow* added = _character_list->add_child(std::move(row));
        // The record is captured by value, so the row's handlers keep their own data when a new
        // list replaces _hosted_characters.
        added->play_pressed.connect(&_menu, [this, record] { _on_play_pressed(record); });
        added->delete_pressed.connect(&_menu, [this, record] { _on_delete_pressed(record); });
        added->play_button()->set_disabled(_play_pending);
    }
}

void CharacterListPanel::_on_play_pressed(const Variant& record) {
    // Needed besides the disabled play buttons: a creation request sets the flag without
    // rebuilding the rows, so rows already on screen can still be pressed.
    if (_play_pending) return;
    // With a single character there is nobody to take along, so the picker is skipped and the game
    // starts with an empty team.
    if (_hosted_characters.size() > 1) return _open_team_picker(record);
    _play_with_team(engine::variant_string(record, "id"), {});
}

// Closing the picker clears _team_selection, so hero_ids must not refer to that member; the picker
// passes a copy. The flag is set before refresh so that the rebuilt rows come up with their play
// buttons disabled.
void CharacterListPanel::_play_with_team(const std::string& id, const std::vector<std::string>& hero_ids) {
    _close_team_picker();
    _menu.set_status("Chargement du personnage...");
    _play_pending = true;
    _create_button->set_disabled(true);
    refresh();
    _menu.network()->request_play_hosted_character(id, hero_ids);
}

// --- the hero team picker ----------------------------------------------------------------------

void CharacterListPanel::_close_team_picker() {
    // May be called with no picker open: there is then no overlay to delete, and only the
    // selection is cleared.
    if (engine::UiControl* overlay = _team_overlay.get()) overlay->delete_later();
    _team_overlay = nullptr;
    _team_selection.clear();
}

// Opens the overlay in which the player picks who accompanies the leader. The selection lives in
// _team_selection, in the order of ticking, and the widgets are only redrawn from it. An open
// picker is closed first, so two never stand together.
void CharacterListPanel::_open_team_picker(const Variant& leader) {
    _close_team_picker();
    _team_leader = leader;
    const std::string leader_id = engine::variant_string(leader, "id");
    const long long level = engine::variant_int(leader, "level", 1);
    const int allowed = heroes_allowed(level);
    std::vector<Variant> candidates;
    for (const Variant& record : _hosted_characters)
        if (engine::variant_string(record, "id") != leader_id) candidates.push_back(record);
    auto is_candidate = [&](const std::string& id) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const Variant& c) { return engine::variant_string(c, "id") == id; });
    };
    // Ticks the leader's last team in advance, as far as it still holds. With 2 heroes allowed and
    // a stored team of b, x, b, c, d, where x is no longer in the list: b is taken, x is unknown,
    // the second b is a duplicate, c fills the team, and d is not looked at.
    if (auto team = leader.find("hero_team"); team != leader.end() && team->is_array())
        for (const Variant& id : *team) {
            if (static_cast<int>(_team_selection.size()) >= allowed) break;
            if (!id.is_string()) continue;
            const std::string hero = id.get<std::string>();
            if (is_candidate(hero) &&
                std::find(_team_selection.begin(), _team_selection.end(), hero) == _team_selection.end())
                _team_selection.push_back(hero);
        }

    auto overlay = std::make_unique<engine::UiColorBlock>(engine::Color(0, 0, 0, 0.55), "TeamPicker");
    overlay->set_anchors(0, 0, 1, 1);
    overlay->set_offsets(0, 0, 0, 0);
    overlay->input_received.connect(&_menu, [this](const engine::PlayerInput& event) {
        // The closing is queued with after instead of being run inside the overlay's own input
        // signal.
        if (event.is_mouse_button() && event.pressed) _menu.after(0.0, [this] { _close_team_picker(); });
    });
    auto center = std::make_unique<engine::UiCenterBox>("TeamCenter");
    center->set_anchors(0, 0, 1, 1);
    center->set_offsets(0, 0, 0, 0);
    auto panel = std::make_unique<engine::UiPanel>("TeamPanel");
    auto body = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "TeamBody");
    body->set_anchors(0, 0, 1, 1);
    body->set_offsets(14, 12, -14, -12);
    body->set_spacing(6);
    auto heading = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "TeamHeading");
    heading->set_spacing(8);
    if (auto emblem = art_image(TEAM_EMBLEM_ART, "TeamEmblem")) heading->add_child(std::move(emblem));
    auto team_title = std::make_unique<UiLabel>("Choisis tes héros", "TeamTitle");
    team_title->set_v_flags(engine::UiControl::CELL_CENTER);
    heading->add_child(std::move(team_title));
    body->add_child(std::move(heading));
    auto meneur = std::make_unique<UiLabel>(
        Loc::fill(Loc::t("Meneur : %s, niveau %d"),
                  {engine::variant_string(leader, "character_name", "?"), std::to_string(level)}),
        "TeamLeader");
    meneur->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    body->add_child(std::move(meneur));
    auto explain = std::make_unique<UiLabel>(
        "Tes héros sont tes autres personnages : ils te suivent, combattent à tes côtés et obéissent à tes ordres "
        "(F1-F3, Z, X, G, C, V, B). Chacun gagne sa propre expérience.",
        "TeamExplain");
    explain->set_wrapping(true);
    body->add_child(std::move(explain));
    // Without any unlocked hero the picker still opens and names the level to reach. sync then
    // finds 0 selected >= 0 allowed, so all the tick boxes are disabled and the leader can only
    // play alone.
    if (allowed == 0) {
        auto locked = std::make_unique<UiLabel>(
            Loc::fill(Loc::t("Ton premier héros se débloque quand ton meneur atteint le niveau %d."),
                      {std::to_string(UNLOCK_LEVELS[0])}),
            "TeamLocked");
        locked->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        locked->set_font_color(engine::Color(1.0, 0.75, 0.3, 1.0));
        body->add_child(std::move(locked));
    }
    auto list = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "TeamCandidates");
    // The pointer is taken before the box is moved into the body. Moving a unique_ptr does not
    // move the object, so it stays valid for adding the candidate rows further down.
    UiBox* candidates_box = list.get();
    body->add_child(std::move(list));
    auto buttons = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "TeamButtons");
    buttons->set_spacing(8);
    UiButton* cancel = buttons->add_child(std::make_unique<UiButton>("Annuler", "TeamCancel"));
    auto play = std::make_unique<UiButton>("Jouer", "TeamPlay");
    play->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    UiButton* play_button = buttons->add_child(std::move(play));
    body->add_child(std::move(buttons));
    panel->add_child(std::move(body));
    panel->set_requested_minimum({560, 0});
    center->add_child(std::move(panel));
    overlay->add_child(std::move(center));

    // Every tick box and the play button follow the selection after each change.
    auto boxes = std::make_shared<std::vector<std::pair<std::string, UiButton*>>>();
    // The button handlers outlive this function, so sync holds everything by value, and the list
    // of boxes is shared: rows added after sync is created are seen by every copy of it.
    auto sync = [this, boxes, allowed, play_button] {
        const bool full = static_cast<int>(_team_selection.size()) >= allowed;
        for (auto& [id, box] : *boxes) {
            const bool ticked = std::find(_team_selection.begin(), _team_selection.end(), id) != _team_selection.end();
            box->set_pressed(ticked);
            // With 2 allowed and 2 ticked, the other boxes are disabled while the ticked ones stay
            // usable, so a hero can still be swapped by unticking one first.
            box->set_disabled(!ticked && full);
        }
        const size_t n = _team_selection.size();
        play_button->set_text(n == 0   ? Loc::t("Jouer")
                              : n == 1 ? Loc::t("Jouer avec 1 héros")
                                       : Loc::fill(Loc::t("Jouer avec %d héros"), {std::to_string(n)}));
    };
    const Variant settings = leader.contains("hero_settings") ? leader["hero_settings"] : Variant::object();
    for (const Variant& record : candidates) {
        const std::string id = engine::variant_string(record, "id");
        // The stance the hero fought with last time for this leader, else its class's.
        std::string stance = settings.is_object() && settings.contains(id)
                                 ? engine::variant_string(settings[id], "stance")
                                 : std::string();
        // Catches both a leader without settings for this hero, where the stance is empty, and a
        // stored value the hero manager does not recognise.
        if (!HeroManager::is_stance(stance))
            stance = HeroManager::default_stance(engine::variant_string(record, "class_id"));
        auto row = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "HeroRow_" + id);
        row->set_spacing(6);
        if (auto icon = art_image(HeroManager::stance_icon(stance).c_str(), "Stance_" + id)) {
            icon->set_tooltip(Loc::t(std::string(HeroManager::stance_label(stance))));
            row->add_child(std::move(icon));
        }
        auto tick = std::make_unique<UiButton>(engine::variant_string(record, "character_name", "?") + " — " +
                                                   CharacterMenuRow::info_line(record) + " — " +
                                                   Loc::t(std::string(HeroManager::stance_label(stance))),
                                               "Hero_" + id);
        tick->set_toggles(true);
        tick->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        tick->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
        UiButton* box = row->add_child(std::move(tick));
        candidates_box->add_child(std::move(row));
        boxes->emplace_back(id, box);
        // The press changes the selection, not the box: a ticked hero is removed, another is added
        // only while there is room. sync then sets the box from the result, so a refused press
        // does not stay ticked.
        box->pressed.connect(&_menu, [this, id, allowed, sync] {
            auto it = std::find(_team_selection.begin(), _team_selection.end(), id);
            if (it != _team_selection.end())
                _team_selection.erase(it);
            else if (static_cast<int>(_team_selection.size()) < allowed)
                _team_selection.push_back(id);
            sync();
        });
    }
    cancel->pressed.connect(&_menu, [this] { _menu.after(0.0, [this] { _close_team_picker(); }); });
    play_button->pressed.connect(&_menu, [this, leader_id] {
        // Copied at the moment of the press, because _play_with_team empties _team_selection
        // before it sends the team.
        const std::vector<std::string> heroes = _team_selection;
        _menu.after(0.0, [this, leader_id, heroes] { _play_with_team(leader_id, heroes); });
    });
    _team_overlay = _menu.add_child(std::move(overlay));
    // A first pass shows the team ticked in advance and gives the play button its matching text,
    // before any press.
    sync();
}

// --- deletion ------------------------------------------------------------------------------

void CharacterListPanel::_on_delete_pressed(const Variant& record) {
    // At most one deletion waits: a later press replaces the earlier one.
    _pending_delete_id = engine::variant_string(record, "id");
    std::string name = engine::variant_string(record, "character_name");
    if (name.empty()) name = Loc::t("ce personnage");
    DialogueManager* dialogue = DialogueManager::current();
    // Without a dialogue manager no question can be asked, and so nothing is deleted.
    if (!dialogue) return;
    const std::string id = *_pending_delete_id;
    // The question outlives this screen when the connection drops: it reaches the screen
    // only while it still stands and waits for that same deletion.
    engine::NodeRef<CharacterMenu> self(&_menu);
    dialogue->ask("", Loc::fill(Loc::t("Supprimer définitivement \"%s\" ? Cette action est irréversible."), {name}),
                  {Loc::t("Supprimer"), Loc::t("Annuler")}, [self, id](int choice) {
                      CharacterMenu* menu = self.get();
                      // Comparing the optional with a string is equal only when it holds that very
                      // id. If the player presses delete on a, then on b, the answer to the first
                      // question finds b waiting and is dropped; after a lost connection nothing
                      // waits and any answer is dropped.
                      if (!menu || menu->characters()._pending_delete_id != id) return;
                      // Choices follow the order of the button list: 0 is "Supprimer". Any other
                      // value counts as a refusal, which still clears the waiting deletion.
                      menu->characters().confirm_delete(choice == 0);
                  });
}

void CharacterListPanel::confirm_delete(bool confirmed) {
    if (!_pending_delete_id) return;
    // The waiting id is taken out before the request is sent, so a second call finds nothing and
    // cannot delete twice. The row is not removed here; it goes when a new list arrives without
    // that character.
    const std::string id = *std::exchange(_pending_delete_id, std::nullopt);
    if (confirmed) _menu.network()->request_delete_hosted_character(id);
}

}  // namespace velmora::game
