// CharacterMenu: the server address it connects to and the device's guest file.
#include "game/menu/character_menu.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/browser_bridge.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// An address with two colons or more and no brackets is a bare IPv6 address.
bool bare_ipv6(std::string_view host) {
    return std::count(host.begin(), host.end(), ':') >= 2 && host.find('[') == std::string_view::npos &&
           host.find("://") == std::string_view::npos;
}

// The host of "scheme://host[:port]/path...", brackets kept.
std::string host_with_port(std::string_view url) {
    const size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    return std::string(rest);
}

// "host" of "host:port", "[v6]:port", "[v6]"; the text itself otherwise.
std::string host_only(const std::string& host_port) {
    if (host_port.starts_with('[')) {
        const size_t close = host_port.find(']');
        return close == std::string::npos ? host_port : host_port.substr(1, close - 1);
    }
    if (bare_ipv6(host_port)) return host_port;
    return host_port.substr(0, host_port.find(':'));
}

bool has_port(const std::string& host_port) {
    if (host_port.starts_with('[')) return host_port.find("]:") != std::string::npos;
    return !bare_ipv6(host_port) && host_port.find(':') != std::string::npos;
}

bool is_loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

}  // namespace

std::string CharacterMenu::server_address(const engine::CommandLine& options, const engine::BrowserBridge& browser,
                                          bool web) {
    std::string address;
    for (const std::string& option : options.user_args())
        if (option.starts_with("--server=")) {
            address = option.substr(9);
            break;
        }
    if (address.empty() && web) {
        const std::string page = browser.page_url();
        std::string host = host_with_port(page);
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

std::filesystem::path CharacterMenu::guest_file_path() { return engine::user_dir() / GUEST_FILE; }

std::optional<CharacterMenu::SavedGuest> CharacterMenu::read_guest_file(const std::filesystem::path& path) {
    const auto text = engine::read_text(path);
    if (!text) return std::nullopt;
    const Variant data = Variant::parse(*text, nullptr, false);
    if (!data.is_object()) return std::nullopt;
    SavedGuest guest{engine::variant_string(data, "id"), engine::variant_string(data, "token")};
    if (guest.id.empty() || guest.token.empty()) return std::nullopt;
    return guest;
}

bool CharacterMenu::write_guest_file(const std::filesystem::path& path, const SavedGuest& guest, std::string& error) {
    Variant data = Variant::object();
    data["id"] = guest.id;
    data["token"] = guest.token;
    const engine::WriteResult result = engine::write_text_atomic(path, data.dump());
    if (result) return true;
    error = std::error_code(result.error_code, std::generic_category()).message();
    return false;
}

}  // namespace velmora::game
