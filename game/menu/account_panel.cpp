/*
 * Runs the start screen's account forms: login, sign-up by emailed code, password reset, guest
 * play and turning a guest into a full account. The build methods create the widgets inside a
 * column and must run before anything else here, since the other methods use the stored widget
 * pointers directly. Each form checks its input, disables its button, shows a status and sends a
 * request through the menu's network manager. The answers arrive as signals wired in connect,
 * which enable the buttons again or move the form to its next step. A guest's identity is kept in
 * a small file in the user folder, read again whenever it is needed.
 */
#include "game/menu/account_panel.hpp"

#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "engine/ui/utf8_text.hpp"
#include "game/menu/character_menu.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiLabel;
using engine::UiTextField;
using engine::Variant;

namespace {

// Cuts blanks from both ends and keeps inner ones: "  bob \n" becomes "bob". Text made only of
// blanks returns early, because substr would throw on the not-found position.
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

// The row takes ownership, and the returned pointer is only borrowed: it stays valid as long as
// the row keeps the field. A maximum length of 0 sets no limit here, which is how the password
// fields are made.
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

// --- building ----------------------------------------------------------------------------

void AccountPanel::build_login(UiBox& column) {
    // Children appear in the order they are added, so the sign-up box sits under the login row,
    // and the reset box between its link and the guest button. Moving a row into the column moves
    // only its ownership, so the field and button pointers taken before stay valid.
    auto login = make_row("LoginRow");
    _username = add_field(*login, "UsernameInput", "Nom d'utilisateur", NetworkManager::ACCOUNT_NAME_MAX);
    _password = add_field(*login, "PasswordInput", "Mot de passe", 0, true);
    _login_button = add_button(*login, "LoginButton", "Se connecter");
    UiButton* create = add_button(*login, "CreateAccountButton", "Créer un compte");
    _login_row = column.add_child(std::move(login));
    // The connections are tied to the menu while the callbacks capture this panel, so the panel
    // must still exist whenever one of these signals fires.
    _login_button->pressed.connect(&_menu, [this] { _on_login_pressed(); });
    // Submitting the password field takes the same path as the button, including the check that
    // refuses a second request while one is pending.
    _password->submitted.connect(&_menu, [this](const std::string&) { _on_login_pressed(); });
    create->pressed.connect(&_menu, [this] { _on_create_account_pressed(); });

    build_signup_box(column);
    auto forgot = std::make_unique<UiButton>("Mot de passe oublié ?", "ForgotPasswordLink");
    forgot->set_h_flags(engine::UiControl::CELL_START);
    _forgot_link = column.add_child(std::move(forgot));
    _forgot_link->pressed.connect(&_menu, [this] { _toggle_reset_box(); });
    build_reset_box(column);
    auto guest = std::make_unique<UiButton>("Jouer en invité", "GuestButton");
    guest->set_h_flags(engine::UiControl::CELL_START);
    // Its text carries the guest's name: it is translated here, not by the button.
    guest->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    guest->set_tooltip(
        "Sans email ni mot de passe. Tes personnages restent sur cet appareil : tu pourras en faire un vrai compte "
        "plus tard.");
    _guest_button = column.add_child(std::move(guest));
    _guest_button->pressed.connect(&_menu, [this] { _on_guest_pressed(); });
}

void AccountPanel::build_signup_box(UiBox& column) {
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

    _signup_send->pressed.connect(&_menu, [this] { _send_account_code(); });
    _signup_resend->pressed.connect(&_menu, [this] { _send_account_code(); });
    _signup_email->submitted.connect(&_menu, [this](const std::string&) { _send_account_code(); });
    _signup_confirm->pressed.connect(&_menu, [this] { _confirm_account_code(); });
    _signup_code->submitted.connect(&_menu, [this](const std::string&) { _confirm_account_code(); });
    // Comes last, since it clears and hides widgets that are created above.
    hide_signup_box();
}

void AccountPanel::build_reset_box(UiBox& column) {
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

    _reset_send->pressed.connect(&_menu, [this] { _send_reset_code(); });
    _reset_email->submitted.connect(&_menu, [this](const std::string&) { _send_reset_code(); });
    _reset_confirm->pressed.connect(&_menu, [this] { _confirm_reset(); });
    _reset_password->submitted.connect(&_menu, [this](const std::string&) { _confirm_reset(); });
    // Puts the finished box in its closed state. It needs each of the reset widgets, so it cannot
    // run earlier.
    close_reset_box();
}

// Builds the notice shown to a guest and, inside it, the form that turns the guest into an
// account. Its fields are separate from those of the login row, which is hidden once someone is
// logged in.
void AccountPanel::build_guest_banner(UiBox& column) {
    auto banner = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "GuestBanner");
    auto text = std::make_unique<UiLabel>(
        "Tu joues en invité : tes personnages ne sont gardés que sur cet appareil (et ce navigateur). Crée ton compte "
        "pour les retrouver partout et ne pas les perdre.",
        "GuestBannerText");
    text->set_wrapping(true);
    banner->add_child(std::move(text));
    auto open = std::make_unique<UiButton>("Créer mon compte (personnages gardés)", "ConvertOpenButton");
    open->set_h_flags(engine::UiControl::CELL_START);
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

    // Only the visibility is toggled, so text already typed is still there when the form opens
    // again.
    open_button->pressed.connect(&_menu, [this] { _convert_box->set_visible(!_convert_box->is_visible()); });
    _convert_send->pressed.connect(&_menu, [this] { _send_convert_code(); });
    _convert_email->submitted.connect(&_menu, [this](const std::string&) { _send_convert_code(); });
    _convert_confirm->pressed.connect(&_menu, [this] { _confirm_convert_code(); });
    _convert_code->submitted.connect(&_menu, [this](const std::string&) { _confirm_convert_code(); });
    _convert_box->set_visible(false);
    _convert_code_row->set_visible(false);
    // The banner starts hidden and is shown by on_logged_in for a guest. Its visibility also tells
    // the code handlers which form an answer belongs to.
    _guest_banner->set_visible(false);
}

// Here open means that a login request is waiting for its answer. Account and guest login are
// blocked together, so one cannot be sent on top of the other.
void AccountPanel::set_requests_open(bool open) {
    _login_button->set_disabled(open);
    _guest_button->set_disabled(open);
}

void AccountPanel::_on_login_pressed() {
    // Submitting the password field gets here even when the button is disabled, so the button's
    // state is checked by hand.
    if (_login_button->is_disabled()) return;
    const std::string username = trimmed(_username->text());
    // Unlike the name, the password is not trimmed: blanks at its ends are part of it.
    const std::string& password = _password->text();
    if (username.empty() || password.empty()) {
        _menu.set_status("Entre ton nom d'utilisateur et ton mot de passe.");
        return;
    }
    _menu.set_status("Connexion en cours...");
    // The buttons stay blocked until login_failed, on_logged_in or on_lost opens them again. An
    // outcome that calls none of these would leave the player unable to retry.
    set_requests_open(true);
    _menu.network()->request_login(username, password);
}

// Sends nothing yet. It checks that the login row holds a name and a password, then opens the
// email step, which reads that row again when the code is requested.
void AccountPanel::_on_create_account_pressed() {
    if (trimmed(_username->text()).empty() || _password->text().empty()) {
        _menu.set_status("Choisis un nom d'utilisateur et un mot de passe, puis clique sur \"Créer un compte\".");
        return;
    }
    // The sign-up and reset boxes are never left open together: each one closes the other before
    // it is shown.
    close_reset_box();
    _signup_box->set_visible(true);
    _menu.set_status("Entre ton adresse email : tu vas y recevoir un code pour confirmer ton compte.");
    _signup_email->take_focus();
}

// Serves both the first request and the resend button. The name and password are read from the
// login row at this moment, so an edit made after the box opened is taken into account.
void AccountPanel::_send_account_code() {
    const std::string username = trimmed(_username->text());
    const std::string& password = _password->text();
    const std::string email = trimmed(_signup_email->text());
    if (username.empty() || password.empty())
        return _menu.set_status("Choisis un nom d'utilisateur et un mot de passe.");
    if (email.empty()) return _menu.set_status("Entre ton adresse email.");
    // Both buttons are disabled only after the input has passed, so a refused form can be
    // corrected and sent at once. The code-sent and creation-failed answers enable them again.
    _signup_send->set_disabled(true);
    _signup_resend->set_disabled(true);
    _menu.set_status("Envoi du code...");
    _menu.network()->request_account_code(username, password, email);
}

void AccountPanel::_on_account_code_sent(const std::string& email) {
    const std::string sentence = engine::format_text(
        "Code envoyé à %s : vérifie ta boîte de réception (et les spams), puis entre-le ci-dessous.", email.c_str());
    // The same signal answers sign-up and guest conversion. A visible guest banner means the
    // player is already in as a guest, so the conversion form gets the code row; otherwise the
    // sign-up form does.
    if (_guest_banner->is_visible()) {
        _convert_send->set_disabled(false);
        _convert_code_row->set_visible(true);
        _convert_code->clear();
        _convert_code->take_focus();
    } else {
        _signup_send->set_disabled(false);
        _signup_resend->set_disabled(false);
        _signup_code_row->set_visible(true);
        // A code left from an earlier request is wiped, so the player types the new one into an
        // empty, focused field.
        _signup_code->clear();
        _signup_code->take_focus();
    }
    _menu.set_status(sentence);
}

// Accepts exactly CODE_LENGTH ASCII digits. The code stays text, so leading zeros count: with a
// length of six, "012345" passes while "12345" and "+12345" do not.
bool AccountPanel::is_login_code(std::string_view code) {
    if (code.size() != static_cast<size_t>(CODE_LENGTH)) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

void AccountPanel::_confirm_account_code() {
    const std::string code = trimmed(_signup_code->text());
    if (!is_login_code(code)) return _menu.set_status("Le code fait 6 chiffres.");
    // The button stays disabled while the code is checked. A failure enables it in
    // _on_account_creation_failed, and a success in on_logged_in.
    _signup_confirm->set_disabled(true);
    _menu.set_status("Vérification du code...");
    _menu.network()->request_confirm_account(code);
}

void AccountPanel::_on_account_creation_failed(const std::string& reason) {
    // The failure may concern the sending of the code or its confirmation, and the reason does not
    // say which. The buttons of both steps are therefore enabled again.
    _signup_send->set_disabled(false);
    _signup_resend->set_disabled(false);
    _signup_confirm->set_disabled(false);
    if (_guest_banner->is_visible()) {
        _convert_send->set_disabled(false);
        _convert_confirm->set_disabled(false);
    }
    _menu.set_status(reason);
}

// Returns the box to its first step: the code row is hidden and the email and code are wiped. The
// name and password stay, since they belong to the login row.
void AccountPanel::hide_signup_box() {
    _signup_box->set_visible(false);
    _signup_code_row->set_visible(false);
    _signup_email->clear();
    _signup_code->clear();
}

void AccountPanel::_toggle_reset_box() {
    // The link works as a switch, and closing also wipes what was typed. Opening closes the
    // sign-up box first.
    if (_reset_box->is_visible()) return close_reset_box();
    hide_signup_box();
    _reset_box->set_visible(true);
    _menu.set_status(
        "Entre l'adresse email de ton compte : tu vas y recevoir un code pour choisir un nouveau mot de passe.");
    _reset_email->take_focus();
}

// Besides hiding and wiping the form, it enables both buttons, because the box can be closed while
// a request is still unanswered. Without that, it could reopen with a dead button.
void AccountPanel::close_reset_box() {
    _reset_box->set_visible(false);
    _reset_code_row->set_visible(false);
    _reset_email->clear();
    _reset_code->clear();
    _reset_password->clear();
    _reset_send->set_disabled(false);
    _reset_confirm->set_disabled(false);
}

void AccountPanel::_send_reset_code() {
    const std::string email = trimmed(_reset_email->text());
    if (email.empty()) return _menu.set_status("Entre l'adresse email de ton compte.");
    // Stays disabled until the code is sent, the request fails or the box is closed.
    _reset_send->set_disabled(true);
    _menu.set_status("Envoi du code...");
    _menu.network()->request_password_reset_code(email);
}

void AccountPanel::_confirm_reset() {
    const std::string code = trimmed(_reset_code->text());
    const std::string& password = _reset_password->text();
    if (!is_login_code(code)) return _menu.set_status("Le code fait 6 chiffres.");
    // The length is counted in characters, not bytes: "é" counts once although it takes two bytes
    // in UTF-8. The code is checked first, so when both are wrong the message is about the code.
    if (engine::Utf8Text::length(password) < NetworkManager::ACCOUNT_PASSWORD_MIN)
        return _menu.set_status(engine::format_text("Le mot de passe doit faire au moins %d caractères.",
                                                    NetworkManager::ACCOUNT_PASSWORD_MIN));
    _reset_confirm->set_disabled(true);
    _menu.set_status("Changement du mot de passe...");
    _menu.network()->request_password_reset(code, password);
}

void AccountPanel::set_login_row_shown(bool shown) {
    _login_row->set_visible(shown);
    _forgot_link->set_visible(shown);
    _guest_button->set_visible(shown);
    // Hiding the row takes the reset link away, so the box it controls is closed as well. Showing
    // the row does not open it again. The sign-up box is not touched here; on_logged_in hides it
    // separately.
    if (!shown) close_reset_box();
}

// The label follows the file on disk, not a remembered state, so this must be called after each
// write or removal of that file. A readable guest gives a resume label with the guest's id.
void AccountPanel::sync_guest_button() {
    const auto guest = read_guest_file(guest_file_path());
    _guest_button->set_text(guest ? Loc::fill(Loc::t("Reprendre en invité (%s)"), {guest->id})
                                  : Loc::t("Jouer en invité"));
}

void AccountPanel::_on_guest_pressed() {
    if (_guest_button->is_disabled()) return;
    // The file is read at the moment of the press, so the request carries what is stored now. With
    // no usable file, the id and token are both sent empty.
    const auto guest = read_guest_file(guest_file_path());
    hide_signup_box();
    _menu.set_status("Connexion en invité...");
    set_requests_open(true);
    _menu.network()->request_guest_login(guest ? guest->id : std::string(), guest ? guest->token : std::string());
}

void AccountPanel::_on_guest_login_done(const std::string& guest_id, const std::string& token) {
    // An empty token means there is nothing new to store, so the file already on disk is left
    // alone.
    if (!token.empty()) {
        std::string error;
        // The file is the guest's only key: a failed write must be seen, not swallowed.
        if (!write_guest_file(guest_file_path(), {guest_id, token}, error)) {
            engine::log_error(
                engine::format_text("Écran de départ : %s impossible à écrire (%s).", GUEST_FILE, error.c_str()));
            // The login success that follows must not hide the warning.
            _menu.after(0.0, [this] {
                _menu.set_status(
                    engine::format_text("Compte invité non enregistré sur cet appareil (%s) : crée ton compte pour "
                                        "garder tes personnages.",
                                        GUEST_FILE));
            });
        }
    }
    // Runs whether or not the write worked. After a failed write, the label shows whatever guest
    // the file still holds, or none.
    sync_guest_button();
}

void AccountPanel::_forget_guest() {
    std::error_code ignored;
    // The error-code overload does not throw, and a file that is already gone is no problem. The
    // label is then set from the disk, so it still names the guest if the removal did not succeed.
    std::filesystem::remove(guest_file_path(), ignored);
    sync_guest_button();
}

void AccountPanel::_send_convert_code() {
    const std::string username = trimmed(_convert_name->text());
    const std::string& password = _convert_password->text();
    const std::string email = trimmed(_convert_email->text());
    // Conversion needs its three fields at once, as they travel in one request; a missing one
    // stops it before the button is disabled.
    if (username.empty() || password.empty() || email.empty())
        return _menu.set_status("Choisis un nom d'utilisateur, un mot de passe, et entre ton adresse email.");
    _convert_send->set_disabled(true);
    _menu.set_status("Envoi du code...");
    _menu.network()->request_convert_account_code(username, password, email);
}

void AccountPanel::_confirm_convert_code() {
    const std::string code = trimmed(_convert_code->text());
    if (!is_login_code(code)) return _menu.set_status("Le code fait 6 chiffres.");
    _convert_confirm->set_disabled(true);
    _menu.set_status("Vérification du code...");
    // Uses the same confirmation request as sign-up, and only the code is sent. A failure comes
    // back through the shared creation-failed signal, while a success arrives as
    // account_converted.
    _menu.network()->request_confirm_account(code);
}

void AccountPanel::_on_account_converted(const std::string& username) {
    // The saved guest is dropped once the account has taken over its characters, so the guest
    // button goes back to its plain label.
    _forget_guest();
    _guest_banner->set_visible(false);
    _convert_box->set_visible(false);
    _convert_code_row->set_visible(false);
    // The confirm button was disabled when the code was sent for checking, and success is its only
    // outcome that does not pass through the failure handler. Both buttons are restored here for a
    // later conversion.
    _convert_send->set_disabled(false);
    _convert_confirm->set_disabled(false);
    // Fills the login row with the new name, so at the next login only the password is left to
    // type.
    _username->set_text(username);
    _menu.set_status(
        engine::format_text("Compte créé ! Tes personnages sont gardés. La prochaine fois, connecte-toi avec « %s » et "
                            "ton mot de passe.",
                            username.c_str()));
}

std::filesystem::path AccountPanel::guest_file_path() { return engine::user_dir() / GUEST_FILE; }

// Gives a guest only when the file exists, parses as an object and holds both an id and a token.
// Anything less counts as no guest at all, because the two are sent together as one identity.
std::optional<AccountPanel::SavedGuest> AccountPanel::read_guest_file(const std::filesystem::path& path) {
    const auto text = engine::read_text(path);
    if (!text) return std::nullopt;
    const Variant data = Variant::parse(*text, nullptr, false);
    if (!data.is_object()) return std::nullopt;
    SavedGuest guest{engine::variant_string(data, "id"), engine::variant_string(data, "token")};
    if (guest.id.empty() || guest.token.empty()) return std::nullopt;
    return guest;
}

bool AccountPanel::write_guest_file(const std::filesystem::path& path, const SavedGuest& guest, std::string& error) {
    Variant data = Variant::object();
    data["id"] = guest.id;
    data["token"] = guest.token;
    // The atomic write means a failure partway leaves the earlier file readable instead of a
    // truncated one. The error text is filled in only on failure, from the system's message for
    // the code.
    const engine::WriteResult result = engine::write_text_atomic(path, data.dump());
    if (result) return true;
    error = std::error_code(result.error_code, std::generic_category()).message();
    return false;
}

// Wires the answers of the network manager to the forms. The handlers use the widgets directly, so
// the build methods must have run before any of these signals can fire.
void AccountPanel::connect(NetworkManager& nm) {
    nm.login_failed.connect(&_menu, [this](const std::string& reason) {
        set_requests_open(false);
        _menu.set_status(reason);
        // Only the password is wiped after a refusal; the name stays for another try.
        _password->clear();
    });
    nm.account_code_sent.connect(&_menu, [this](const std::string& email) { _on_account_code_sent(email); });
    nm.account_creation_failed.connect(&_menu,
                                       [this](const std::string& reason) { _on_account_creation_failed(reason); });
    nm.password_reset_code_sent.connect(&_menu, [this](const std::string& email) {
        // The send button comes back at once, so another code can be requested while the code row
        // is open. The new password, if already typed, is kept.
        _reset_send->set_disabled(false);
        _reset_code_row->set_visible(true);
        _reset_code->take_focus();
        _menu.set_status(engine::format_text(
            "Si un compte utilise %s, un code vient d'y être envoyé (pense aux spams). Entre-le avec "
            "ton nouveau mot de passe.",
            email.c_str()));
    });
    nm.password_reset_failed.connect(&_menu, [this](const std::string& reason) {
        // One signal covers a refused code request and a refused password change, so both buttons
        // are enabled again.
        _reset_send->set_disabled(false);
        _reset_confirm->set_disabled(false);
        _menu.set_status(reason);
    });
    nm.guest_login_done.connect(
        &_menu, [this](const std::string& id, const std::string& token) { _on_guest_login_done(id, token); });
    // Refused guest credentials are deleted, otherwise each press on the guest button would send
    // the same refused pair again.
    nm.guest_credentials_invalid.connect(&_menu, [this] { _forget_guest(); });
    nm.account_converted.connect(&_menu, [this](const std::string& name) { _on_account_converted(name); });
}

// Leaves the forms ready for a later return to the login screen: the login buttons work again, the
// boxes are closed and the sign-up confirm button, disabled since the code was sent, is restored.
void AccountPanel::on_logged_in(bool guest) {
    set_requests_open(false);
    set_login_row_shown(false);
    hide_signup_box();
    _signup_confirm->set_disabled(false);
    // Must be set on each login, also to hide it for a full account, since a banner left visible
    // would send the next sign-up code to the conversion form.
    _guest_banner->set_visible(guest);
}

// After a lost connection no answer will come for a pending login, so its buttons are freed here.
// Hiding the banner makes later code answers go to the sign-up form again.
void AccountPanel::on_lost() {
    _guest_banner->set_visible(false);
    set_requests_open(false);
}

}  // namespace velmora::game
