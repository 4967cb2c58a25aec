#pragma once
// AccountPanel: the account half of the start screen, in its left column: the login row
// (name, password, "Se connecter", "Créer un compte"), sign-up by e-mailed code, password
// reset by e-mailed code, guest play backed by the device's guest file `compte_invite.json`,
// and the banner that converts a guest into a full account. It sends the network manager's
// account requests and shows their answers in the screen's status line; every decision is
// the server's. Owned by CharacterMenu, which opens the login row through the connection
// road and tells it when a login succeeded or the connection was lost. Main thread, clients
// that draw.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {
class UiBox;
class UiButton;
class UiTextField;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterMenu;
class NetworkManager;

class AccountPanel {
public:
    static constexpr const char* GUEST_FILE = "compte_invite.json";
    static constexpr int CODE_LENGTH = 6;

    explicit AccountPanel(CharacterMenu& menu) : _menu(menu) {}
    AccountPanel(const AccountPanel&) = delete;
    AccountPanel& operator=(const AccountPanel&) = delete;

    // --- pure rules --------------------------------------------------------------------------
    // Exactly six ASCII digits.
    static bool is_login_code(std::string_view code);
    struct SavedGuest {
        std::string id;
        std::string token;
    };
    // The device's guest, when the file holds an object with non-empty `id` and `token`.
    static std::optional<SavedGuest> read_guest_file(const std::filesystem::path& path);
    // Compact {"id","token"}, written atomically; false with the reason when it failed.
    static bool write_guest_file(const std::filesystem::path& path, const SavedGuest& guest, std::string& error);
    static std::filesystem::path guest_file_path();

    // --- building ----------------------------------------------------------------------------
    // The login row, the sign-up box, "Mot de passe oublié ?", the reset box and the guest
    // button, in that order.
    void build_login(engine::UiBox& column);
    // The guest's banner with its conversion form, hidden.
    void build_guest_banner(engine::UiBox& column);
    void connect(NetworkManager& network);

    // --- what the screen asks ----------------------------------------------------------------
    void set_login_row_shown(bool shown);
    void hide_signup_box();
    // While a login or a guest login is under way, its buttons wait.
    void set_requests_open(bool open);
    // "Jouer en invité", or "Reprendre en invité (%s)" with the device's guest.
    void sync_guest_button();
    void on_logged_in(bool guest);
    void on_lost();

private:
    void build_signup_box(engine::UiBox& column);
    void build_reset_box(engine::UiBox& column);
    void close_reset_box();
    void _on_login_pressed();
    void _on_create_account_pressed();
    void _send_account_code();
    void _on_account_code_sent(const std::string& email);
    void _confirm_account_code();
    void _on_account_creation_failed(const std::string& reason);
    void _toggle_reset_box();
    void _send_reset_code();
    void _confirm_reset();
    void _on_guest_pressed();
    void _on_guest_login_done(const std::string& guest_id, const std::string& token);
    void _forget_guest();
    void _send_convert_code();
    void _confirm_convert_code();
    void _on_account_converted(const std::string& username);

    CharacterMenu& _menu;
    engine::UiBox* _login_row = nullptr;
    engine::UiTextField* _username = nullptr;
    engine::UiTextField* _password = nullptr;
    engine::UiButton* _login_button = nullptr;
    engine::UiButton* _guest_button = nullptr;
    engine::UiButton* _forgot_link = nullptr;
    engine::UiBox* _signup_box = nullptr;
    engine::UiBox* _signup_code_row = nullptr;
    engine::UiTextField* _signup_email = nullptr;
    engine::UiTextField* _signup_code = nullptr;
    engine::UiButton* _signup_send = nullptr;
    engine::UiButton* _signup_resend = nullptr;
    engine::UiButton* _signup_confirm = nullptr;
    engine::UiBox* _reset_box = nullptr;
    engine::UiBox* _reset_code_row = nullptr;
    engine::UiTextField* _reset_email = nullptr;
    engine::UiTextField* _reset_code = nullptr;
    engine::UiTextField* _reset_password = nullptr;
    engine::UiButton* _reset_send = nullptr;
    engine::UiButton* _reset_confirm = nullptr;
    engine::UiBox* _guest_banner = nullptr;
    engine::UiBox* _convert_box = nullptr;
    engine::UiBox* _convert_code_row = nullptr;
    engine::UiTextField* _convert_name = nullptr;
    engine::UiTextField* _convert_password = nullptr;
    engine::UiTextField* _convert_email = nullptr;
    engine::UiTextField* _convert_code = nullptr;
    engine::UiButton* _convert_send = nullptr;
    engine::UiButton* _convert_confirm = nullptr;
};

}  // namespace velmora::game
