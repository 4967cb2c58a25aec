#pragma once
// CharacterMenu: the client's start scene, and the scene every lost connection, every
// leave of a character and every zone that could not be loaded returns to. It leads the
// player from the network connection to a logged-in account (server address, connection
// and retries, the version check, the admission queue, password login, sign-up and
// password reset by e-mailed code, guest play backed by `compte_invite.json`, the guest's
// conversion into a full account, the language picker, the reconnect button after a
// kick), then shows the account's characters (CharacterMenuRow), the creation form with
// its live preview (CharacterPreview), the hero team picker and the deletion question.
//
// Every decision is the server's: the screen sends the network manager's requests and
// shows the answers in one status line. Its timers and signal connections are owned by
// the screen, so nothing fires once it is freed; each connection attempt has a
// generation, and a timer acts only for the attempt that started it.
//
// The game assembly installs it (`install`) with what the process knows (whether a window
// draws, the server address); a process that draws nothing gets a passive screen that only
// carries the status line. Main thread, clients only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class BrowserBridge;
class UiBox;
class UiButton;
class UiColorPicker;
class UiLabel;
class UiOptionButton;
class UiTextField;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterPreview;
class NetworkManager;

class CharacterMenu : public engine::UiControl {
public:
    static constexpr std::string_view NODE_NAME = "CharacterMenu";
    // What a passive screen says before anything happened.
    static constexpr const char* WELCOME_MESSAGE = "Choisis ton personnage.";
    // The game's public server, used when neither the command line nor the page names one;
    // the operator sets it (here the local server of scripts/run-server).
    static constexpr const char* VPS_IP = "127.0.0.1";
    static constexpr const char* GUEST_FILE = "compte_invite.json";
    static constexpr double RETRY_DELAY = 3.0;
    static constexpr double VERSION_TIMEOUT = 5.0;
    static constexpr int CODE_LENGTH = 6;
    static constexpr engine::Vec2 PREVIEW_BOX_SIZE{140, 160};
    static constexpr engine::Vec2 REFERENCE_SCREEN_SIZE{93 * 1.2086957, 109 * 1.2};

    static constexpr const char* VERSION_TIMEOUT_MESSAGE =
        "Le serveur ne répond pas à la vérification de version (version du jeu trop ancienne ?).";

    // What the assembly tells every screen of a tree.
    struct Setup {
        // A window draws this process: the screen builds its controls and runs the road.
        bool interactive = false;
        // The address given to join_game (see server_address).
        std::string server_address = VPS_IP;
    };
    // Kept on the tree's root, so every screen of that tree (and only of it) reads it.
    static void install(engine::NodeTree& tree, const Setup& setup);
    static Setup setup_of(const engine::NodeTree& tree);

    // A passive screen, and one built as `setup` says.
    CharacterMenu();
    explicit CharacterMenu(Setup setup);

    // Makes a character screen the current scene of the tree, saying `sentence`; returns it.
    static CharacterMenu* show(engine::NodeTree& tree, const std::string& sentence = WELCOME_MESSAGE);

    // A French sentence (a server's, with its values filled in), shown translated.
    void set_status(const std::string& sentence);
    // The French sentence, and what the player reads.
    const std::string& status_source() const { return _status_source; }
    std::string status_shown() const;

    // --- pure rules --------------------------------------------------------------------------
    // The address of the start screen: a "--server=" option as given (a bare IPv6 address
    // bracketed); in a browser, the page's host ("wss://HOST/ws" under https, else
    // "ws://HOST:7777", a host that has its port keeping it); else VPS_IP. A plain ws://
    // to a host that is not this machine logs a warning: passwords would cross in clear.
    static std::string server_address(const engine::CommandLine& options, const engine::BrowserBridge& browser,
                                      bool web);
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

    // --- what tests and the end-to-end driver read -------------------------------------------
    bool connected_as_client() const { return _connected_as_client; }
    bool version_ok() const { return _version_ok; }
    const engine::Variant& hosted_characters() const { return _hosted_characters; }
    uint64_t connection_attempt() const { return _attempt; }
    bool team_picker_open() const { return _team_overlay.valid(); }
    bool delete_pending() const { return _pending_delete_id.has_value(); }
    // A control of the screen by name (the layout's names: "LoginRow", "UsernameInput"...).
    engine::UiControl* control(std::string_view name) const;
    template <class T>
    T* control_as(std::string_view name) const {
        return dynamic_cast<T*>(control(name));
    }
    const CharacterPreview* preview() const { return _preview; }
    // The ids of the classes in the order of ClassOption.
    const std::vector<std::string>& class_ids() const { return _class_ids; }

    // Steps of the road, public for the options menu and the tests.
    void refresh_character_list();
    void confirm_delete(bool confirmed);

protected:
    void on_ready() override;

private:
    // --- building (character_menu.cpp) -------------------------------------------------------
    void build_controls();
    void build_login_column(engine::UiBox& column);
    void build_signup_box(engine::UiBox& column);
    void build_reset_box(engine::UiBox& column);
    void build_guest_banner(engine::UiBox& column);
    void build_language_picker();
    void connect_signals();
    // --- the road ----------------------------------------------------------------------------
    void _auto_connect();
    void retry_later();
    void _on_connection_failed();
    void _on_connection_succeeded();
    void _on_version_failed(const std::string& reason);
    void _on_queue_updated(int position);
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
    void _sync_guest_button();
    void _send_convert_code();
    void _confirm_convert_code();
    void _on_account_converted(const std::string& username);
    void _on_login_succeeded();
    void _on_server_connection_lost(const std::string& reason, bool was_kicked);
    void _on_language_chosen(int index);
    void set_login_row_shown(bool shown);
    void hide_signup_box();
    void close_reset_box();
    void hide_logged_in_half();
    void set_requests_open(bool open);
    // --- the character half (character_menu_look.cpp) ----------------------------------------
    void build_creation_panel();
    void fill_creation_form();
    void _ensure_valid_gender_for_class();
    void _update_preview();
    void _on_create_pressed();
    void _on_play_pressed(const engine::Variant& record);
    void _play_with_team(const std::string& id, const std::vector<std::string>& hero_ids);
    void _open_team_picker(const engine::Variant& leader);
    void _close_team_picker();
    void _on_delete_pressed(const engine::Variant& record);
    std::string selected_class() const;
    std::string selected_gender() const;

    NetworkManager* network() const;
    void after(double seconds, std::function<void()> fn);

    Setup _setup;
    bool _version_check_pending = false;
    bool _version_ok = false;
    bool _connected_as_client = false;
    bool _play_pending = false;
    engine::Variant _hosted_characters = engine::Variant::array();
    // Raised by every connection attempt; a timer started for an earlier one does nothing.
    uint64_t _attempt = 0;

    engine::UiLabel* _status = nullptr;
    std::string _status_source;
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
    engine::UiButton* _reconnect = nullptr;
    engine::UiBox* _guest_banner = nullptr;
    engine::UiBox* _convert_box = nullptr;
    engine::UiBox* _convert_code_row = nullptr;
    engine::UiTextField* _convert_name = nullptr;
    engine::UiTextField* _convert_password = nullptr;
    engine::UiTextField* _convert_email = nullptr;
    engine::UiTextField* _convert_code = nullptr;
    engine::UiButton* _convert_send = nullptr;
    engine::UiButton* _convert_confirm = nullptr;
    engine::UiBox* _character_list = nullptr;
    engine::UiControl* _right_panel = nullptr;
    engine::UiControl* _separator = nullptr;
    engine::UiTextField* _name_input = nullptr;
    engine::UiOptionButton* _class_option = nullptr;
    engine::UiOptionButton* _gender_option = nullptr;
    std::vector<engine::UiColorPicker*> _pickers;
    CharacterPreview* _preview = nullptr;
    engine::UiLabel* _error_label = nullptr;
    engine::UiButton* _create_button = nullptr;
    std::vector<std::string> _class_ids;

    engine::NodeRef<engine::UiControl> _team_overlay;
    engine::Variant _team_leader;
    std::vector<std::string> _team_selection;
    std::optional<std::string> _pending_delete_id;
};

}  // namespace velmora::game
