/*
 * Picks the server address and drives the connection from the first attempt to the open login row.
 * start() joins, a successful connection asks for the version check, and a passed check lets the
 * queue position decide whether the login row is shown. Failures and losses other than kicks come
 * back to start() through a delayed retry. The attempt counter and the version and login flags are
 * shared by these steps, and the counter lets timers of older attempts expire without effect.
 * build() has to run before a kick can be handled, since on_lost() shows the button it makes.
 */
#include "game/menu/connection_road.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/browser_bridge.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/character_menu.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

// An address with two colons or more and no brackets is a bare IPv6 address.
bool bare_ipv6(std::string_view host) {
    // Two colons tell IPv6 from "host:port", which has one: "::1" is bare, "localhost:7777" is
    // not.
    return std::count(host.begin(), host.end(), ':') >= 2 && host.find('[') == std::string_view::npos &&
           host.find("://") == std::string_view::npos;
}

// The host of "scheme://host[:port]/path...", brackets kept.
std::string host_with_port(std::string_view url) {
    const size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // The path is cut before the '@' is searched, so an '@' in a path or query is not taken for
    // the end of the user part.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    return std::string(rest);
}

// "host" of "host:port", "[v6]:port", "[v6]"; the text itself otherwise.
std::string host_only(const std::string& host_port) {
    if (host_port.starts_with('[')) {
        const size_t close = host_port.find(']');
        // For "[::1]:7777" the bracket closes at 4, so three characters from index 1 give "::1".
        return close == std::string::npos ? host_port : host_port.substr(1, close - 1);
    }
    if (bare_ipv6(host_port)) return host_port;
    return host_port.substr(0, host_port.find(':'));
}

// In brackets only a colon right after the closing one marks a port, as those inside belong to the
// IPv6 address.
bool has_port(const std::string& host_port) {
    if (host_port.starts_with('[')) return host_port.find("]:") != std::string::npos;
    return !bare_ipv6(host_port) && host_port.find(':') != std::string::npos;
}

bool is_loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

}  // namespace

std::string ConnectionRoad::server_address(const engine::CommandLine& options, const engine::BrowserBridge& browser,
                                           bool web) {
    std::string address;
    for (const std::string& option : options.user_args())
        if (option.starts_with("--server=")) {
            // 9 is the length of "--server=". The first such option wins; if its value is empty,
            // the address is chosen as if it were absent.
            address = option.substr(9);
            break;
        }
    if (address.empty() && web) {
        const std::string page = browser.page_url();
        std::string host = host_with_port(page);
        // A page URL without a host falls back to this machine.
        if (host.empty()) host = "127.0.0.1";
        if (page.starts_with("https:"))
            address = "wss://" + host + "/ws";
        else if (has_port(host))
            address = "ws://" + host;  // the page's port is the server's: no second one
        else
            address =
                "ws://" + (bare_ipv6(host) ? "[" + host + "]" : host) + ":" + std::to_string(NetworkManager::PORT);
    }
    if (address.empty()) address = VPS_IP;
    // The network manager adds ws:// and the port to a bare address; an IPv6 one needs its
    // brackets first, or its port would read as part of it.
    if (bare_ipv6(address)) address = "ws://[" + address + "]:" + std::to_string(NetworkManager::PORT);
    // Anything but wss:// travels in clear (a bare host becomes ws:// in the network manager).
    if (!address.starts_with("wss://") && !is_loopback(host_only(host_with_port(address))))
        engine::log_warn("Écran de départ : connexion non chiffrée (ws://) à " + address +
                         " : le mot de passe y passera en clair.");
    return address;
}

// Must run once before start() can lead to a kick. The column owns the button and _reconnect only
// points to it.
void ConnectionRoad::build(engine::UiBox& column) {
    auto reconnect = std::make_unique<engine::UiButton>("Se reconnecter", "ReconnectButton");
    reconnect->set_h_flags(engine::UiControl::CELL_START);
    _reconnect = column.add_child(std::move(reconnect));
    _reconnect->set_visible(false);
    _reconnect->pressed.connect(&_menu, [this] {
        // Hidden before the new attempt, so that one kick offers one press.
        _reconnect->set_visible(false);
        start();
    });
}

void ConnectionRoad::connect(NetworkManager& nm) {
    nm.connection_succeeded.connect(&_menu, [this] { _on_connection_succeeded(); });
    nm.connection_failed.connect(&_menu, [this] { _on_connection_failed(); });
    nm.version_check_passed.connect(&_menu, [this] {
        // Cleared first, so the pending time limit finds nothing to judge.
        _version_check_pending = false;
        _version_ok = true;
        // Queue updates that came before the check passed were ignored by _on_queue_updated(), so
        // the network manager's current position is replayed here.
        _on_queue_updated(_menu.network()->queue_position);
    });
    nm.version_check_failed.connect(&_menu, [this](const std::string& reason) { _on_version_failed(reason); });
    nm.queue_updated.connect(&_menu, [this](int position) { _on_queue_updated(position); });
}

void ConnectionRoad::start() {
    // Raising the counter cancels the timers of earlier attempts: one that captured 4 finds 5 and
    // does nothing.
    const uint64_t attempt = ++_attempt;
    _version_check_pending = false;
    _version_ok = false;
    _menu.set_status("Connexion au serveur...");
    const int code = _menu.network()->join_game(_menu._setup.server_address);
    // A non-zero code means the join failed at once, so the retry is planned here. With 0 the
    // outcome arrives through the connection signals.
    if (code != 0) {
        _menu.set_status(engine::format_text("Connexion impossible (erreur %d). Nouvelle tentative...", code));
        _menu.after(RETRY_DELAY, [this, attempt] {
            if (attempt == _attempt) start();
        });
    }
}

void ConnectionRoad::retry_later() {
    // Captured without being raised; start() raises it. If two retries wait for the same attempt,
    // the first to fire makes the second stale.
    const uint64_t attempt = _attempt;
    _menu.after(RETRY_DELAY, [this, attempt] {
        // "Se reconnecter" or another retry may have started a newer attempt meanwhile.
        if (attempt == _attempt) start();
    });
}

void ConnectionRoad::_on_connection_failed() {
    _menu.set_status("Connexion au serveur échouée. Nouvelle tentative...");
    _connected_as_client = false;
    _menu.hide_logged_in_half();
    retry_later();
}

void ConnectionRoad::_on_connection_succeeded() {
    _menu.set_status("Vérification de la version du jeu...");
    _version_check_pending = true;
    _menu.network()->request_version_check();
    const uint64_t attempt = _attempt;
    _menu.after(VERSION_TIMEOUT, [this, attempt] {
        // Only the attempt that started this timer may be judged by it.
        if (attempt == _attempt && _version_check_pending) _on_version_failed(VERSION_TIMEOUT_MESSAGE);
    });
}

// Reached by a refused check or by the time limit. It leaves the server and shows the reason
// without planning a retry itself.
void ConnectionRoad::_on_version_failed(const std::string& reason) {
    _version_check_pending = false;
    _menu.network()->leave_game();
    _menu.set_status(reason);
}

void ConnectionRoad::_on_queue_updated(int position) {
    // Before the version check the login row must stay closed, and after login a queue update must
    // not bring it back.
    if (!_version_ok || _connected_as_client) return;
    AccountPanel& account = _menu.account();
    if (position > 0) {
        _menu.set_status(
            engine::format_text("Serveur plein — file d'attente : position %d. Tu entreras automatiquement dès qu'une "
                                "place se libère.",
                                position));
        // While waiting, neither login nor signup is offered: position 3 hides both, and a later
        // update to 0 opens the login row.
        account.set_login_row_shown(false);
        account.hide_signup_box();
        return;
    }
    _menu.set_status("Connecté — identifie-toi ci-dessous.");
    account.set_login_row_shown(true);
}

void ConnectionRoad::on_lost(const std::string& reason, bool was_kicked) {
    _version_ok = false;
    _version_check_pending = false;
    // Without this reset, the next connection's queue updates would be ignored and the login row
    // would not open again.
    _connected_as_client = false;
    if (was_kicked) {
        _menu.set_status(reason);
        // No timer is started after a kick, so the player has to press the button to come back.
        _reconnect->set_visible(true);
        return;
    }
    _menu.set_status(reason + " Nouvelle tentative...");
    retry_later();
}

}  // namespace velmora::game
