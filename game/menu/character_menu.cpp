/*
 * Builds the start screen and passes events between its three parts. The constructor lays out
 * either the full controls or a lone status label, and on_ready then connects the parts to the
 * network manager and picks one way in: straight to the characters, the reason the last connection
 * ended, or the connection road. Login and connection loss are handled here because their steps
 * cross the parts in a set order. Status sentences are kept in their French source form, so that a
 * language change can translate them again.
 */
#include "game/menu/character_menu.hpp"

#include <memory>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "engine/ui/utf8_text.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/character_preview.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiLabel;
using engine::Variant;

namespace {

constexpr const char* SETUP_META = "_character_menu_setup";
constexpr const char* BACKGROUND_ART = "Art/ui/menu/fond_accueil.png";

}  // namespace

// --- set-up ------------------------------------------------------------------------------

void CharacterMenu::install(engine::NodeTree& tree, const Setup& setup) {
    // Kept on the root because a screen is replaced with its scene while the root stays. Each
    // screen copies the values when it is built, so a second install changes only the screens made
    // afterwards.
    tree.root()->set_meta(SETUP_META, Variant{{"interactive", setup.interactive}, {"server", setup.server_address}});
}

// The address falls back to ConnectionRoad::VPS_IP when the root's meta holds none.
CharacterMenu::Setup CharacterMenu::setup_of(const engine::NodeTree& tree) {
    const Variant meta = tree.root()->get_meta(SETUP_META);
    Setup setup;
    setup.interactive = engine::variant_bool(meta, "interactive");
    setup.server_address = engine::variant_string(meta, "server", ConnectionRoad::VPS_IP);
    return setup;
}

CharacterMenu::CharacterMenu() : CharacterMenu(Setup{}) {}

// The parts receive a reference to a screen still under construction, before _status or any
// control exists, so their constructors may keep it but not call through it. The body reads
// _setup, since the parameter has been moved from.
CharacterMenu::CharacterMenu(Setup setup)
    : engine::UiControl(std::string(NODE_NAME)),
      _setup(std::move(setup)),
      _road(std::make_unique<ConnectionRoad>(*this)),
      _account(std::make_unique<AccountPanel>(*this)),
      _characters(std::make_unique<CharacterListPanel>(*this)) {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    if (_setup.interactive) {
        build_controls();
    } else {
        auto status = std::make_unique<UiLabel>("", "NetworkStatusLabel");
        status->set_anchors(0, 0, 1, 1);
        status->set_offsets(0, 0, 0, 0);
        status->set_h_align(UiLabel::HAlign::Center);
        status->set_v_align(UiLabel::VAlign::Center);
        // The sentence is translated here, values and all; the label must not look it up again.
        status->set_auto_translate(AutoTranslate::Off);
        // add_child takes ownership and hands back a plain pointer; the node tree keeps the label
        // alive, and _status only refers to it.
        _status = add_child(std::move(status));
    }
    // Has to follow both branches: set_status uses _status without a null check.
    set_status(WELCOME_MESSAGE);
}

// The sentence is set before the screen enters the tree, so on_ready finds it in _status_source
// and can tell it from the welcome message. An interactive screen shown with another sentence logs
// two lines: the constructor's welcome, then the sentence.
CharacterMenu* CharacterMenu::show(engine::NodeTree& tree, const std::string& sentence) {
    auto menu = std::make_unique<CharacterMenu>(setup_of(tree));
    menu->set_status(sentence);
    return dynamic_cast<CharacterMenu*>(ZoneLoader::set_current_scene(&tree, std::move(menu)));
}

void CharacterMenu::set_status(const std::string& sentence) {
    // Each step of the road, for whoever reads the client's log (and the end-to-end tests);
    // no sentence carries a secret.
    if (_setup.interactive && sentence != _status_source) engine::log_info("[ACCUEIL] " + sentence);
    // Stored after the comparison above, which keeps a repeated sentence out of the log; the label
    // is still translated again each time.
    _status_source = sentence;
    _status->set_text(Loc::translate_message(sentence));
}

std::string CharacterMenu::status_shown() const { return _status->shown_text(); }

// Walks the descendants with an explicit stack; the screen itself is not matched. The children of
// a node are tested in order when it is popped, but the last child's subtree is searched first: if
// siblings A and B each hold an "X", B's is returned. Layout names should therefore be unique. A
// node with the right name that is not a UiControl is passed over, though its children are still
// searched.
engine::UiControl* CharacterMenu::control(std::string_view name) const {
    std::vector<const engine::Node*> stack{this};
    while (!stack.empty()) {
        const engine::Node* node = stack.back();
        stack.pop_back();
        for (int i = 0; i < node->child_count(); ++i) {
            engine::Node* child = node->child(i);
            if (child->name() == name)
                if (auto* c = dynamic_cast<engine::UiControl*>(child)) return c;
            stack.push_back(child);
        }
    }
    return nullptr;
}

NetworkManager* CharacterMenu::network() const { return NetworkManager::of(this); }

void CharacterMenu::after(double seconds, std::function<void()> fn) {
    // Needs the screen to be in a tree already, so it cannot be used from the constructor.
    tree()->create_timer(seconds)->timeout.connect(this, std::move(fn));
}

// --- building ----------------------------------------------------------------------------

void CharacterMenu::build_controls() {
    if (engine::Texture::exists(BACKGROUND_ART)) {
        auto art = std::make_unique<engine::UiImage>(engine::Texture::try_load(BACKGROUND_ART), "Fond");
        art->set_anchors(0, 0, 1, 1);
        art->set_offsets(0, 0, 0, 0);
        art->set_stretch(engine::UiImage::Stretch::Cover);
        art->set_ignore_picture_size(true);
        add_child(std::move(art));
    } else {
        // Carries the same name as the picture, so a lookup of "Fond" works with either
        // background.
        auto back = std::make_unique<engine::UiColorBlock>(engine::Color(0.08, 0.09, 0.13, 1.0), "Fond");
        back->set_anchors(0, 0, 1, 1);
        back->set_offsets(0, 0, 0, 0);
        add_child(std::move(back));
    }
    // The left column: the title, the account panel, the status line, the road's reconnect
    // button, the guest's banner, and the character rows at the foot.
    auto column = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Colonne");
    // Left half with margins: on a screen 1280 wide the column runs from 32 to 640 - 16 = 624.
    column->set_anchors(0, 0, 0.5, 1);
    column->set_offsets(32, 24, -16, -24);
    column->set_spacing(6);
    auto title = std::make_unique<UiLabel>("Velmora", "Titre");
    title->set_font_size(40);
    title->set_auto_translate(AutoTranslate::Off);
    column->add_child(std::move(title));
    _account->build_login(*column);
    auto status = std::make_unique<UiLabel>("", "NetworkStatusLabel");
    status->set_wrapping(true);
    status->set_font_size(16);
    status->set_auto_translate(AutoTranslate::Off);
    _status = column->add_child(std::move(status));
    _road->build(*column);
    _account->build_guest_banner(*column);
    _characters->build_list(*column);
    add_child(std::move(column));

    auto separator = std::make_unique<engine::UiColorBlock>(engine::Color(0.55, 0.5, 0.35, 0.8), "VSep");
    // Both horizontal anchors sit at the middle, so the offsets alone give the width: at 1280 wide
    // the line covers 639 to 641.
    separator->set_anchors(0.5, 0, 0.5, 1);
    separator->set_offsets(-1, 60, 1, -24);
    _separator = add_child(std::move(separator));
    _characters->build_form();
    build_language_picker();
    // Comes last because it reaches into the account panel, the creation form and _separator,
    // which must all be built by then.
    hide_logged_in_half();
}

void CharacterMenu::build_language_picker() {
    auto row = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "LanguageRow");
    row->set_spacing(6);
    // Pinned to the top right corner: at 1280 wide the row spans 980 to 1256, and 16 to 48 in
    // height.
    row->set_anchors(1, 0, 1, 0);
    row->set_offsets(-300, 16, -24, 48);
    row->set_alignment(UiBox::Alignment::End);
    auto label = std::make_unique<UiLabel>("Langue / Language", "LanguageLabel");
    label->set_auto_translate(AutoTranslate::Off);
    label->set_v_flags(CELL_CENTER);
    row->add_child(std::move(label));
    auto picker = std::make_unique<engine::UiOptionButton>("LanguagePicker");
    picker->set_auto_translate(AutoTranslate::Off);
    Loc* loc = Loc::current();
    const std::string current = loc ? loc->language() : "fr";
    for (size_t i = 0; i < Loc::LANGUAGES.size(); ++i) {
        // The item's position is the index into Loc::LANGUAGES, which _on_language_chosen relies
        // on; adding or sorting items here would break that match.
        picker->add_item(Loc::LANGUAGES[i].second, static_cast<int>(i));
        if (Loc::LANGUAGES[i].first == current) picker->select(static_cast<int>(i));
    }
    engine::UiOptionButton* languages = row->add_child(std::move(picker));
    add_child(std::move(row));
    // Connected after the current language has been selected, so the initial selection cannot run
    // the language change.
    languages->item_selected.connect(this, [this](int index) { _on_language_chosen(index); });
}

// --- start -------------------------------------------------------------------------------

void CharacterMenu::on_ready() {
    // A passive screen stops here: it has no controls for the parts to fill, and it listens to no
    // network signal.
    if (!_setup.interactive) return;
    NetworkManager* nm = network();
    if (!nm) return;
    _road->connect(*nm);
    _account->connect(*nm);
    _characters->connect(*nm);
    nm->login_succeeded.connect(this, [this] { _on_login_succeeded(); });
    nm->server_connection_lost.connect(this, [this](const std::string& reason, bool kicked) {
        // Handled here: a screen built later must not show it again.
        network()->last_disconnect_reason.clear();
        _on_server_connection_lost(reason, kicked);
    });
    _characters->fill_creation_form();
    _account->sync_guest_button();
    _characters->refresh();
    // Still connected and logged in, as after leaving a character: the road is skipped and the
    // login steps run directly, since no new login signal will come for this screen.
    if (nm->is_active() && nm->logged_in) {
        // Saved first because _on_login_succeeded overwrites the status line.
        const std::string opening = _status_source;
        _on_login_succeeded();
        // A screen shown with a sentence of its own (a zone that could not be loaded) keeps it.
        if (opening != WELCOME_MESSAGE) set_status(opening);
        return;
    }
    if (!nm->last_disconnect_reason.empty()) {
        // Taken and emptied in one step, so the next screen does not report the same loss again.
        const std::string reason = std::exchange(nm->last_disconnect_reason, std::string());
        _on_server_connection_lost(reason, nm->last_disconnect_was_kick);
        return;
    }
    _road->start();
}

// --- across the parts --------------------------------------------------------------------

void CharacterMenu::hide_logged_in_half() {
    _account->set_login_row_shown(false);
    _account->hide_signup_box();
    _characters->set_form_shown(false);
    _separator->set_visible(false);
}

void CharacterMenu::_on_login_succeeded() {
    _account->on_logged_in(network()->is_guest);
    set_status("Connecté — choisis un personnage.");
    _characters->set_form_shown(true);
    _separator->set_visible(true);
    _road->on_logged_in();
    // Draws the rows from the list already held; the request that follows asks the server for the
    // current one.
    _characters->refresh();
    network()->request_hosted_characters();
}

void CharacterMenu::_on_server_connection_lost(const std::string& reason, bool was_kicked) {
    // The road first: the emptied list says "log in" once nobody is connected.
    _road->on_lost(reason, was_kicked);
    _account->on_lost();
    hide_logged_in_half();
    _characters->on_lost();
}

void CharacterMenu::_on_language_chosen(int index) {
    // Checked before the index is used on Loc::LANGUAGES; anything outside the table leaves the
    // language as it is.
    if (index < 0 || index >= static_cast<int>(Loc::LANGUAGES.size())) return;
    Loc* loc = Loc::current();
    if (!loc) return;
    loc->retranslate_tree(this);
    loc->set_language(Loc::LANGUAGES[static_cast<size_t>(index)].first);
    // The status line carries a filled sentence: it is translated again from its source.
    set_status(_status_source);
    // These texts are put together by code, so the parts rebuild them once the new language is
    // set.
    _account->sync_guest_button();
    _characters->fill_creation_form();
    _characters->refresh();
}

}  // namespace velmora::game
