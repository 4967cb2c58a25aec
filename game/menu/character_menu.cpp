#include "game/menu/character_menu.hpp"

#include <memory>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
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
using engine::UiButton;
using engine::UiLabel;
using engine::UiTextField;
using engine::Variant;

namespace {

constexpr const char* SETUP_META = "_character_menu_setup";
constexpr const char* BACKGROUND_ART = "Art/ui/menu/fond_accueil.png";

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    const size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

std::unique_ptr<UiBox> make_row(const std::string& name) {
    auto row = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, name);
    row->set_spacing(6);
    return row;
}

UiTextField* add_field(UiBox& row, const std::string& name, const std::string& placeholder, int max_length,
                       bool secret = false) {
    auto field = std::make_unique<UiTextField>(name);
    field->set_placeholder(placeholder);
    if (max_length > 0) field->set_max_length(max_length);
    field->set_secret(secret);
    field->set_requested_minimum({170, 28});
    field->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    return row.add_child(std::move(field));
}

UiButton* add_button(UiBox& row, const std::string& name, const std::string& text) {
    return row.add_child(std::make_unique<UiButton>(text, name));
}

}  // namespace

// --- set-up ------------------------------------------------------------------------------

void CharacterMenu::install(engine::NodeTree& tree, const Setup& setup) {
    tree.root()->set_meta(SETUP_META, Variant{{"interactive", setup.interactive}, {"server", setup.server_address}});
}

CharacterMenu::Setup CharacterMenu::setup_of(const engine::NodeTree& tree) {
    const Variant meta = tree.root()->get_meta(SETUP_META);
    Setup setup;
    setup.interactive = engine::variant_bool(meta, "interactive");
    setup.server_address = engine::variant_string(meta, "server", VPS_IP);
    return setup;
}

CharacterMenu::CharacterMenu() : CharacterMenu(Setup{}) {}

CharacterMenu::CharacterMenu(Setup setup) : engine::UiControl(std::string(NODE_NAME)), _setup(std::move(setup)) {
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
        _status = add_child(std::move(status));
    }
    set_status(WELCOME_MESSAGE);
}

CharacterMenu* CharacterMenu::show(engine::NodeTree& tree, const std::string& sentence) {
    auto menu = std::make_unique<CharacterMenu>(setup_of(tree));
    menu->set_status(sentence);
    return dynamic_cast<CharacterMenu*>(ZoneLoader::set_current_scene(&tree, std::move(menu)));
}

void CharacterMenu::set_status(const std::string& sentence) {
    // Each step of the road, for whoever reads the client's log (and the end-to-end tests);
    // no sentence carries a secret.
    if (_setup.interactive && sentence != _status_source) engine::log_info("[ACCUEIL] " + sentence);
    _status_source = sentence;
    _status->set_text(Loc::translate_message(sentence));
}

std::string CharacterMenu::status_shown() const { return _status->shown_text(); }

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
    // The connection is owned by the screen: a timer that outlives it calls nothing.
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
        auto back = std::make_unique<engine::UiColorBlock>(engine::Color(0.08, 0.09, 0.13, 1.0), "Fond");
        back->set_anchors(0, 0, 1, 1);
        back->set_offsets(0, 0, 0, 0);
        add_child(std::move(back));
    }
    auto column = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Colonne");
    column->set_anchors(0, 0, 0.5, 1);
    column->set_offsets(32, 24, -16, -24);
    column->set_spacing(6);
    build_login_column(*column);
    add_child(std::move(column));

    auto separator = std::make_unique<engine::UiColorBlock>(engine::Color(0.55, 0.5, 0.35, 0.8), "VSep");
    separator->set_anchors(0.5, 0, 0.5, 1);
    separator->set_offsets(-1, 60, 1, -24);
    _separator = add_child(std::move(separator));
    build_creation_panel();
    build_language_picker();
    hide_logged_in_half();
}

void CharacterMenu::build_login_column(UiBox& column) {
    auto title = std::make_unique<UiLabel>("Velmora", "Titre");
    title->set_font_size(40);
    title->set_auto_translate(AutoTranslate::Off);
    column.add_child(std::move(title));

    auto login = make_row("LoginRow");
    _username = add_field(*login, "UsernameInput", "Nom d'utilisateur", NetworkManager::ACCOUNT_NAME_MAX);
    _password = add_field(*login, "PasswordInput", "Mot de passe", 0, true);
    _login_button = add_button(*login, "LoginButton", "Se connecter");
    UiButton* create = add_button(*login, "CreateAccountButton", "Créer un compte");
    _login_row = column.add_child(std::move(login));
    _login_button->pressed.connect(this, [this] { _on_login_pressed(); });
    _password->submitted.connect(this, [this](const std::string&) { _on_login_pressed(); });
    create->pressed.connect(this, [this] { _on_create_account_pressed(); });

    build_signup_box(column);
    auto forgot = std::make_unique<UiButton>("Mot de passe oublié ?", "ForgotPasswordLink");
    forgot->set_h_flags(CELL_START);
    _forgot_link = column.add_child(std::move(forgot));
    _forgot_link->pressed.connect(this, [this] { _toggle_reset_box(); });
    build_reset_box(column);
    auto guest = std::make_unique<UiButton>("Jouer en invité", "GuestButton");
    guest->set_h_flags(CELL_START);
    // Its text carries the guest's name: it is translated here, not by the button.
    guest->set_auto_translate(AutoTranslate::Off);
    guest->set_tooltip(
        "Sans email ni mot de passe. Tes personnages restent sur cet appareil : tu pourras en faire un vrai compte "
        "plus tard.");
    _guest_button = column.add_child(std::move(guest));
    _guest_button->pressed.connect(this, [this] { _on_guest_pressed(); });

    auto status = std::make_unique<UiLabel>("", "NetworkStatusLabel");
    status->set_wrapping(true);
    status->set_font_size(16);
    status->set_auto_translate(AutoTranslate::Off);
    _status = column.add_child(std::move(status));
    auto reconnect = std::make_unique<UiButton>("Se reconnecter", "ReconnectButton");
    reconnect->set_h_flags(CELL_START);
    _reconnect = column.add_child(std::move(reconnect));
    _reconnect->set_visible(false);
    _reconnect->pressed.connect(this, [this] {
        _reconnect->set_visible(false);
        _auto_connect();
    });
    build_guest_banner(column);

    auto scroll = std::make_unique<engine::UiScrollBox>("CharacterScroll");
    scroll->set_v_flags(CELL_EXPAND_FILL);
    scroll->set_scroll_enabled(false, true);
    auto list = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "CharacterList");
    list->set_h_flags(CELL_EXPAND_FILL);
    list->set_spacing(4);
    _character_list = scroll->add_child(std::move(list));
    column.add_child(std::move(scroll));
}

void CharacterMenu::build_signup_box(UiBox& column) {
    auto box = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "SignupBox");
    auto email = make_row("SignupEmailRow");
    _signup_email = add_field(*email, "SignupEmailInput", "Adresse email (un code de confirmation y sera envoyé)",
                              NetworkManager::ACCOUNT_EMAIL_MAX);
    _signup_send = add_button(*email, "SignupSendButton", "Recevoir le code");
    box->add_child(std::move(email));
    auto code = make_row("SignupCodeRow");
    _signup_code = add_field(*code, "SignupCodeInput", "Code à 6 chiffres reçu par email", CODE_LENGTH);
    _signup_confirm = add_button(*code, "SignupConfirmButton", "Valider");
    _signup_resend = add_button(*code, "SignupResendButton", "Renvoyer");
    _signup_resend->set_tooltip("Envoie un nouveau code (l'ancien ne marchera plus)");
    _signup_code_row = box->add_child(std::move(code));
    _signup_box = column.add_child(std::move(box));

    _signup_send->pressed.connect(this, [this] { _send_account_code(); });
    _signup_resend->pressed.connect(this, [this] { _send_account_code(); });
    _signup_email->submitted.connect(this, [this](const std::string&) { _send_account_code(); });
    _signup_confirm->pressed.connect(this, [this] { _confirm_account_code(); });
    _signup_code->submitted.connect(this, [this](const std::string&) { _confirm_account_code(); });
    hide_signup_box();
}

void CharacterMenu::build_reset_box(UiBox& column) {
    auto box = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "ResetBox");
    auto email = make_row("ResetEmailRow");
    _reset_email =
        add_field(*email, "ResetEmailInput", "Adresse email de ton compte", NetworkManager::ACCOUNT_EMAIL_MAX);
    _reset_send = add_button(*email, "ResetSendButton", "Recevoir un code");
    box->add_child(std::move(email));
    auto code = make_row("ResetCodeRow");
    _reset_code = add_field(*code, "ResetCodeInput", "Code reçu par email", CODE_LENGTH);
    _reset_password = add_field(*code, "ResetPasswordInput", "Nouveau mot de passe", 0, true);
    _reset_confirm = add_button(*code, "ResetConfirmButton", "Changer le mot de passe");
    _reset_code_row = box->add_child(std::move(code));
    _reset_box = column.add_child(std::move(box));

    _reset_send->pressed.connect(this, [this] { _send_reset_code(); });
    _reset_email->submitted.connect(this, [this](const std::string&) { _send_reset_code(); });
    _reset_confirm->pressed.connect(this, [this] { _confirm_reset(); });
    _reset_password->submitted.connect(this, [this](const std::string&) { _confirm_reset(); });
    close_reset_box();
}

void CharacterMenu::build_guest_banner(UiBox& column) {
    auto banner = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "GuestBanner");
    auto text = std::make_unique<UiLabel>(
        "Tu joues en invité : tes personnages ne sont gardés que sur cet appareil (et ce navigateur). Crée ton compte "
        "pour les retrouver partout et ne pas les perdre.",
        "GuestBannerText");
    text->set_wrapping(true);
    banner->add_child(std::move(text));
    auto open = std::make_unique<UiButton>("Créer mon compte (personnages gardés)", "ConvertOpenButton");
    open->set_h_flags(CELL_START);
    UiButton* open_button = banner->add_child(std::move(open));

    auto box = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "ConvertBox");
    auto account = make_row("ConvertAccountRow");
    _convert_name = add_field(*account, "ConvertNameInput", "Nom d'utilisateur", NetworkManager::ACCOUNT_NAME_MAX);
    _convert_password = add_field(*account, "ConvertPasswordInput", "Mot de passe", 0, true);
    box->add_child(std::move(account));
    auto email = make_row("ConvertEmailRow");
    _convert_email = add_field(*email, "ConvertEmailInput", "Adresse email (un code de confirmation y sera envoyé)",
                               NetworkManager::ACCOUNT_EMAIL_MAX);
    _convert_send = add_button(*email, "ConvertSendButton", "Recevoir le code");
    box->add_child(std::move(email));
    auto code = make_row("ConvertCodeRow");
    _convert_code = add_field(*code, "ConvertCodeInput", "Code à 6 chiffres reçu par email", CODE_LENGTH);
    _convert_confirm = add_button(*code, "ConvertConfirmButton", "Valider");
    _convert_code_row = box->add_child(std::move(code));
    _convert_box = banner->add_child(std::move(box));
    _guest_banner = column.add_child(std::move(banner));

    open_button->pressed.connect(this, [this] { _convert_box->set_visible(!_convert_box->is_visible()); });
    _convert_send->pressed.connect(this, [this] { _send_convert_code(); });
    _convert_email->submitted.connect(this, [this](const std::string&) { _send_convert_code(); });
    _convert_confirm->pressed.connect(this, [this] { _confirm_convert_code(); });
    _convert_code->submitted.connect(this, [this](const std::string&) { _confirm_convert_code(); });
    _convert_box->set_visible(false);
    _convert_code_row->set_visible(false);
    _guest_banner->set_visible(false);
}

void CharacterMenu::build_language_picker() {
    auto row = make_row("LanguageRow");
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
        picker->add_item(Loc::LANGUAGES[i].second, static_cast<int>(i));
        if (Loc::LANGUAGES[i].first == current) picker->select(static_cast<int>(i));
    }
    engine::UiOptionButton* languages = row->add_child(std::move(picker));
    add_child(std::move(row));
    languages->item_selected.connect(this, [this](int index) { _on_language_chosen(index); });
}

// --- start -------------------------------------------------------------------------------

void CharacterMenu::on_ready() {
    if (!_setup.interactive) return;
    NetworkManager* nm = network();
    if (!nm) return;
    connect_signals();
    fill_creation_form();
    _sync_guest_button();
    refresh_character_list();
    if (nm->is_active() && nm->logged_in) {
        const std::string opening = _status_source;
        _on_login_succeeded();
        // A screen shown with a sentence of its own (a zone that could not be loaded) keeps it.
        if (opening != WELCOME_MESSAGE) set_status(opening);
        return;
    }
    if (!nm->last_disconnect_reason.empty()) {
        const std::string reason = std::exchange(nm->last_disconnect_reason, std::string());
        _on_server_connection_lost(reason, nm->last_disconnect_was_kick);
        return;
    }
    _auto_connect();
}

void CharacterMenu::connect_signals() {
    NetworkManager& nm = *network();
    nm.connection_succeeded.connect(this, [this] { _on_connection_succeeded(); });
    nm.connection_failed.connect(this, [this] { _on_connection_failed(); });
    nm.version_check_passed.connect(this, [this] {
        _version_check_pending = false;
        _version_ok = true;
        _on_queue_updated(network()->queue_position);
    });
    nm.version_check_failed.connect(this, [this](const std::string& reason) { _on_version_failed(reason); });
    nm.queue_updated.connect(this, [this](int position) { _on_queue_updated(position); });
    nm.login_succeeded.connect(this, [this] { _on_login_succeeded(); });
    nm.login_failed.connect(this, [this](const std::string& reason) {
        set_requests_open(false);
        set_status(reason);
        _password->clear();
    });
    nm.account_code_sent.connect(this, [this](const std::string& email) { _on_account_code_sent(email); });
    nm.account_creation_failed.connect(this,
                                       [this](const std::string& reason) { _on_account_creation_failed(reason); });
    nm.password_reset_code_sent.connect(this, [this](const std::string& email) {
        _reset_send->set_disabled(false);
        _reset_code_row->set_visible(true);
        _reset_code->take_focus();
        set_status(engine::format_text(
            "Si un compte utilise %s, un code vient d'y être envoyé (pense aux spams). Entre-le avec "
            "ton nouveau mot de passe.",
            email.c_str()));
    });
    nm.password_reset_failed.connect(this, [this](const std::string& reason) {
        _reset_send->set_disabled(false);
        _reset_confirm->set_disabled(false);
        set_status(reason);
    });
    nm.guest_login_done.connect(
        this, [this](const std::string& id, const std::string& token) { _on_guest_login_done(id, token); });
    nm.guest_credentials_invalid.connect(this, [this] { _forget_guest(); });
    nm.account_converted.connect(this, [this](const std::string& name) { _on_account_converted(name); });
    nm.server_connection_lost.connect(this, [this](const std::string& reason, bool kicked) {
        // Handled here: a screen built later must not show it again.
        network()->last_disconnect_reason.clear();
        _on_server_connection_lost(reason, kicked);
    });
    nm.hosted_character_list_received.connect(this, [this](const Variant& characters) {
        _hosted_characters = characters.is_array() ? characters : Variant::array();
        refresh_character_list();
    });
    nm.character_selection_rejected.connect(this, [this](const std::string& reason) {
        _play_pending = false;
        set_requests_open(false);
        refresh_character_list();
        set_status(reason);
    });
}

// --- connection and version ---------------------------------------------------------------

void CharacterMenu::_auto_connect() {
    const uint64_t attempt = ++_attempt;
    _version_check_pending = false;
    _version_ok = false;
    set_status("Connexion au serveur...");
    const int code = network()->join_game(_setup.server_address);
    if (code != 0) {
        set_status(engine::format_text("Connexion impossible (erreur %d). Nouvelle tentative...", code));
        after(RETRY_DELAY, [this, attempt] {
            if (attempt == _attempt) _auto_connect();
        });
    }
}

void CharacterMenu::retry_later() {
    const uint64_t attempt = _attempt;
    after(RETRY_DELAY, [this, attempt] {
        // "Se reconnecter" or another retry may have started a newer attempt meanwhile.
        if (attempt == _attempt) _auto_connect();
    });
}

void CharacterMenu::_on_connection_failed() {
    set_status("Connexion au serveur échouée. Nouvelle tentative...");
    _connected_as_client = false;
    hide_logged_in_half();
    retry_later();
}

void CharacterMenu::_on_connection_succeeded() {
    set_status("Vérification de la version du jeu...");
    _version_check_pending = true;
    network()->request_version_check();
    const uint64_t attempt = _attempt;
    after(VERSION_TIMEOUT, [this, attempt] {
        // Only the attempt that started this timer may be judged by it.
        if (attempt == _attempt && _version_check_pending) _on_version_failed(VERSION_TIMEOUT_MESSAGE);
    });
}

void CharacterMenu::_on_version_failed(const std::string& reason) {
    _version_check_pending = false;
    network()->leave_game();
    set_status(reason);
}

void CharacterMenu::_on_queue_updated(int position) {
    if (!_version_ok || _connected_as_client) return;
    if (position > 0) {
        set_status(
            engine::format_text("Serveur plein — file d'attente : position %d. Tu entreras automatiquement dès qu'une "
                                "place se libère.",
                                position));
        set_login_row_shown(false);
        hide_signup_box();
        return;
    }
    set_status("Connecté — identifie-toi ci-dessous.");
    set_login_row_shown(true);
}

// --- login, sign-up, reset ---------------------------------------------------------------

void CharacterMenu::set_requests_open(bool open) {
    _login_button->set_disabled(open);
    _guest_button->set_disabled(open);
}

void CharacterMenu::_on_login_pressed() {
    if (_login_button->is_disabled()) return;
    const std::string username = trimmed(_username->text());
    const std::string& password = _password->text();
    if (username.empty() || password.empty()) {
        set_status("Entre ton nom d'utilisateur et ton mot de passe.");
        return;
    }
    set_status("Connexion en cours...");
    set_requests_open(true);
    network()->request_login(username, password);
}

void CharacterMenu::_on_create_account_pressed() {
    if (trimmed(_username->text()).empty() || _password->text().empty()) {
        set_status("Choisis un nom d'utilisateur et un mot de passe, puis clique sur \"Créer un compte\".");
        return;
    }
    close_reset_box();
    _signup_box->set_visible(true);
    set_status("Entre ton adresse email : tu vas y recevoir un code pour confirmer ton compte.");
    _signup_email->take_focus();
}

void CharacterMenu::_send_account_code() {
    const std::string username = trimmed(_username->text());
    const std::string& password = _password->text();
    const std::string email = trimmed(_signup_email->text());
    if (username.empty() || password.empty()) return set_status("Choisis un nom d'utilisateur et un mot de passe.");
    if (email.empty()) return set_status("Entre ton adresse email.");
    _signup_send->set_disabled(true);
    _signup_resend->set_disabled(true);
    set_status("Envoi du code...");
    network()->request_account_code(username, password, email);
}

void CharacterMenu::_on_account_code_sent(const std::string& email) {
    const std::string sentence = engine::format_text(
        "Code envoyé à %s : vérifie ta boîte de réception (et les spams), puis entre-le ci-dessous.", email.c_str());
    if (_guest_banner->is_visible()) {
        _convert_send->set_disabled(false);
        _convert_code_row->set_visible(true);
        _convert_code->clear();
        _convert_code->take_focus();
    } else {
        _signup_send->set_disabled(false);
        _signup_resend->set_disabled(false);
        _signup_code_row->set_visible(true);
        _signup_code->clear();
        _signup_code->take_focus();
    }
    set_status(sentence);
}

bool CharacterMenu::is_login_code(std::string_view code) {
    if (code.size() != static_cast<size_t>(CODE_LENGTH)) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

void CharacterMenu::_confirm_account_code() {
    const std::string code = trimmed(_signup_code->text());
    if (!is_login_code(code)) return set_status("Le code fait 6 chiffres.");
    _signup_confirm->set_disabled(true);
    set_status("Vérification du code...");
    network()->request_confirm_account(code);
}

void CharacterMenu::_on_account_creation_failed(const std::string& reason) {
    _signup_send->set_disabled(false);
    _signup_resend->set_disabled(false);
    _signup_confirm->set_disabled(false);
    if (_guest_banner->is_visible()) {
        _convert_send->set_disabled(false);
        _convert_confirm->set_disabled(false);
    }
    set_status(reason);
}

void CharacterMenu::hide_signup_box() {
    _signup_box->set_visible(false);
    _signup_code_row->set_visible(false);
    _signup_email->clear();
    _signup_code->clear();
}

void CharacterMenu::_toggle_reset_box() {
    if (_reset_box->is_visible()) return close_reset_box();
    hide_signup_box();
    _reset_box->set_visible(true);
    set_status("Entre l'adresse email de ton compte : tu vas y recevoir un code pour choisir un nouveau mot de passe.");
    _reset_email->take_focus();
}

void CharacterMenu::close_reset_box() {
    _reset_box->set_visible(false);
    _reset_code_row->set_visible(false);
    _reset_email->clear();
    _reset_code->clear();
    _reset_password->clear();
    _reset_send->set_disabled(false);
    _reset_confirm->set_disabled(false);
}

void CharacterMenu::_send_reset_code() {
    const std::string email = trimmed(_reset_email->text());
    if (email.empty()) return set_status("Entre l'adresse email de ton compte.");
    _reset_send->set_disabled(true);
    set_status("Envoi du code...");
    network()->request_password_reset_code(email);
}

void CharacterMenu::_confirm_reset() {
    const std::string code = trimmed(_reset_code->text());
    const std::string& password = _reset_password->text();
    if (!is_login_code(code)) return set_status("Le code fait 6 chiffres.");
    if (engine::Utf8Text::length(password) < NetworkManager::ACCOUNT_PASSWORD_MIN)
        return set_status(engine::format_text("Le mot de passe doit faire au moins %d caractères.",
                                              NetworkManager::ACCOUNT_PASSWORD_MIN));
    _reset_confirm->set_disabled(true);
    set_status("Changement du mot de passe...");
    network()->request_password_reset(code, password);
}

void CharacterMenu::set_login_row_shown(bool shown) {
    _login_row->set_visible(shown);
    _forgot_link->set_visible(shown);
    _guest_button->set_visible(shown);
    if (!shown) close_reset_box();
}

// --- guests ------------------------------------------------------------------------------

void CharacterMenu::_sync_guest_button() {
    const auto guest = read_guest_file(guest_file_path());
    _guest_button->set_text(guest ? Loc::fill(Loc::t("Reprendre en invité (%s)"), {guest->id})
                                  : Loc::t("Jouer en invité"));
}

void CharacterMenu::_on_guest_pressed() {
    if (_guest_button->is_disabled()) return;
    const auto guest = read_guest_file(guest_file_path());
    hide_signup_box();
    set_status("Connexion en invité...");
    set_requests_open(true);
    network()->request_guest_login(guest ? guest->id : std::string(), guest ? guest->token : std::string());
}

void CharacterMenu::_on_guest_login_done(const std::string& guest_id, const std::string& token) {
    if (!token.empty()) {
        std::string error;
        // The file is the guest's only key: a failed write must be seen, not swallowed.
        if (!write_guest_file(guest_file_path(), {guest_id, token}, error)) {
            engine::log_error(
                engine::format_text("Écran de départ : %s impossible à écrire (%s).", GUEST_FILE, error.c_str()));
            // The login success that follows must not hide the warning.
            after(0.0, [this] {
                set_status(
                    engine::format_text("Compte invité non enregistré sur cet appareil (%s) : crée ton compte pour "
                                        "garder tes personnages.",
                                        GUEST_FILE));
            });
        }
    }
    _sync_guest_button();
}

void CharacterMenu::_forget_guest() {
    std::error_code ignored;
    std::filesystem::remove(guest_file_path(), ignored);
    _sync_guest_button();
}

void CharacterMenu::_send_convert_code() {
    const std::string username = trimmed(_convert_name->text());
    const std::string& password = _convert_password->text();
    const std::string email = trimmed(_convert_email->text());
    if (username.empty() || password.empty() || email.empty())
        return set_status("Choisis un nom d'utilisateur, un mot de passe, et entre ton adresse email.");
    _convert_send->set_disabled(true);
    set_status("Envoi du code...");
    network()->request_convert_account_code(username, password, email);
}

void CharacterMenu::_confirm_convert_code() {
    const std::string code = trimmed(_convert_code->text());
    if (!is_login_code(code)) return set_status("Le code fait 6 chiffres.");
    _convert_confirm->set_disabled(true);
    set_status("Vérification du code...");
    network()->request_confirm_account(code);
}

void CharacterMenu::_on_account_converted(const std::string& username) {
    _forget_guest();
    _guest_banner->set_visible(false);
    _convert_box->set_visible(false);
    _convert_code_row->set_visible(false);
    _convert_send->set_disabled(false);
    _convert_confirm->set_disabled(false);
    _username->set_text(username);
    set_status(
        engine::format_text("Compte créé ! Tes personnages sont gardés. La prochaine fois, connecte-toi avec « %s » et "
                            "ton mot de passe.",
                            username.c_str()));
}

// --- logged in, lost, language ------------------------------------------------------------

void CharacterMenu::hide_logged_in_half() {
    set_login_row_shown(false);
    hide_signup_box();
    _right_panel->set_visible(false);
    _separator->set_visible(false);
}

void CharacterMenu::_on_login_succeeded() {
    set_requests_open(false);
    set_status("Connecté — choisis un personnage.");
    set_login_row_shown(false);
    hide_signup_box();
    _signup_confirm->set_disabled(false);
    _right_panel->set_visible(true);
    _separator->set_visible(true);
    _connected_as_client = true;
    _guest_banner->set_visible(network()->is_guest);
    refresh_character_list();
    network()->request_hosted_characters();
}

void CharacterMenu::_on_server_connection_lost(const std::string& reason, bool was_kicked) {
    _guest_banner->set_visible(false);
    _version_ok = false;
    _version_check_pending = false;
    _connected_as_client = false;
    _play_pending = false;
    set_requests_open(false);
    hide_logged_in_half();
    // Nothing asked about the old connection may still be answered.
    _close_team_picker();
    _pending_delete_id.reset();
    _hosted_characters = Variant::array();
    refresh_character_list();
    if (was_kicked) {
        set_status(reason);
        _reconnect->set_visible(true);
        return;
    }
    set_status(reason + " Nouvelle tentative...");
    retry_later();
}

void CharacterMenu::_on_language_chosen(int index) {
    if (index < 0 || index >= static_cast<int>(Loc::LANGUAGES.size())) return;
    Loc* loc = Loc::current();
    if (!loc) return;
    loc->retranslate_tree(this);
    loc->set_language(Loc::LANGUAGES[static_cast<size_t>(index)].first);
    // The status line carries a filled sentence: it is translated again from its source.
    set_status(_status_source);
    _sync_guest_button();
    fill_creation_form();
    refresh_character_list();
}

}  // namespace velmora::game
