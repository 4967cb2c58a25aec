#pragma once
// CharacterMenu: the client's start scene, and the scene every lost connection, every
// leave of a character and every zone that could not be loaded returns to. It leads the
// player from the network connection to a logged-in account, then to a character, through
// three owned parts: the connection road (ConnectionRoad: server address, connection and
// retries, the version check, the admission queue, the reconnect button after a kick), the
// account panel (AccountPanel: password login, sign-up and password reset by e-mailed code,
// guest play backed by `compte_invite.json`, the guest's conversion into a full account)
// and the character list panel (CharacterListPanel: the account's characters, the creation
// form with its live preview, the hero team picker and the deletion question). The screen
// keeps the node, the status line every part speaks through, the language picker, and what
// happens across parts when a login succeeds or the connection is lost.
//
// Every decision is the server's: the screen sends the network manager's requests and
// shows the answers in one status line. Its timers and signal connections are owned by
// the screen, so nothing fires once it is freed.
//
// The game assembly installs it (`install`) with what the process knows (whether a window
// draws, the server address); a process that draws nothing gets a passive screen that only
// carries the status line. Main thread, clients only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/character_list_panel.hpp"
#include "game/menu/connection_road.hpp"

namespace velmora::engine {
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class NetworkManager;

class CharacterMenu : public engine::UiControl {
public:
    static constexpr std::string_view NODE_NAME = "CharacterMenu";
    // What a passive screen says before anything happened.
    static constexpr const char* WELCOME_MESSAGE = "Choisis ton personnage.";

    // What the assembly tells every screen of a tree.
    struct Setup {
        // A window draws this process: the screen builds its controls and runs the road.
        bool interactive = false;
        // The address given to join_game (see ConnectionRoad::server_address).
        std::string server_address = ConnectionRoad::VPS_IP;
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

    ConnectionRoad& road() { return *_road; }
    const ConnectionRoad& road() const { return *_road; }
    AccountPanel& account() { return *_account; }
    CharacterListPanel& characters() { return *_characters; }
    const CharacterListPanel& characters() const { return *_characters; }

    // A control of the screen by name (the layout's names: "LoginRow", "UsernameInput"...).
    engine::UiControl* control(std::string_view name) const;
    template <class T>
    T* control_as(std::string_view name) const {
        return dynamic_cast<T*>(control(name));
    }

protected:
    void on_ready() override;

private:
    friend class AccountPanel;
    friend class CharacterListPanel;
    friend class ConnectionRoad;

    void build_controls();
    void build_language_picker();
    void _on_login_succeeded();
    void _on_server_connection_lost(const std::string& reason, bool was_kicked);
    void _on_language_chosen(int index);
    void hide_logged_in_half();

    NetworkManager* network() const;
    // Runs `fn` after `seconds`; the timer's connection is the screen's, so a timer that
    // outlives it calls nothing.
    void after(double seconds, std::function<void()> fn);

    Setup _setup;
    std::unique_ptr<ConnectionRoad> _road;
    std::unique_ptr<AccountPanel> _account;
    std::unique_ptr<CharacterListPanel> _characters;
    engine::UiLabel* _status = nullptr;
    std::string _status_source;
    engine::UiControl* _separator = nullptr;
};

}  // namespace velmora::game
