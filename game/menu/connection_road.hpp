#pragma once
// ConnectionRoad: the start screen's way to a server. It chooses the address (the command
// line's, the browser page's, or the public server), connects and retries, runs the version
// check with its time limit, follows the admission queue, and after a kick offers the
// reconnect button instead of retrying. Each connection attempt has a generation: a timer
// acts only for the attempt that started it. Owned by CharacterMenu, which hands it the
// network manager's signals and whose status line it speaks through; the login row it opens
// once the queue lets the player in is the account panel's. Main thread, clients that draw.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::engine {
class BrowserBridge;
class CommandLine;
class UiBox;
class UiButton;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterMenu;
class NetworkManager;

class ConnectionRoad {
public:
    // The game's public server, used when neither the command line nor the page names one;
    // the operator sets it (here the local server of scripts/run-server).
    static constexpr const char* VPS_IP = "127.0.0.1";
    static constexpr double RETRY_DELAY = 3.0;
    static constexpr double VERSION_TIMEOUT = 5.0;
    static constexpr const char* VERSION_TIMEOUT_MESSAGE =
        "Le serveur ne répond pas à la vérification de version (version du jeu trop ancienne ?).";

    explicit ConnectionRoad(CharacterMenu& menu) : _menu(menu) {}
    ConnectionRoad(const ConnectionRoad&) = delete;
    ConnectionRoad& operator=(const ConnectionRoad&) = delete;

    // The address of the start screen: a "--server=" option as given (a bare IPv6 address
    // bracketed); in a browser, the page's host ("wss://HOST/ws" under https, else
    // "ws://HOST:7777", a host that has its port keeping it); else VPS_IP. A plain ws://
    // to a host that is not this machine logs a warning: passwords would cross in clear.
    static std::string server_address(const engine::CommandLine& options, const engine::BrowserBridge& browser,
                                      bool web);

    // The hidden "ReconnectButton", under the status line.
    void build(engine::UiBox& column);
    void connect(NetworkManager& network);
    // A new connection attempt to the screen's address.
    void start();
    void on_logged_in() { _connected_as_client = true; }
    // The connection is gone: a kick waits for the reconnect button, anything else retries.
    void on_lost(const std::string& reason, bool was_kicked);

    bool connected_as_client() const { return _connected_as_client; }
    bool version_ok() const { return _version_ok; }
    uint64_t connection_attempt() const { return _attempt; }

private:
    void retry_later();
    void _on_connection_failed();
    void _on_connection_succeeded();
    void _on_version_failed(const std::string& reason);
    void _on_queue_updated(int position);

    CharacterMenu& _menu;
    engine::UiButton* _reconnect = nullptr;
    bool _version_check_pending = false;
    bool _version_ok = false;
    bool _connected_as_client = false;
    // Raised by every connection attempt; a timer started for an earlier one does nothing.
    uint64_t _attempt = 0;
};

}  // namespace velmora::game
