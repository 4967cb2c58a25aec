/*
 * Sends the dedicated server's messages and runs its maintenance mode, which operators steer
 * through two files in the game folder or by an admin command. The announcement file is a one-time
 * order, removed once read, whereas the maintenance file is a lasting state: while it exists,
 * maintenance is on. File contents go through one reader and one cleaner. Start-up, the periodic
 * check and the command all end in apply_maintenance, which holds the current message; an empty
 * message means that maintenance is off.
 */
#include "game/community/server_broadcasts.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/community/command_context.hpp"
#include "game/data/reserved_names.hpp"
#include "game/data/server_broadcast_texts.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

using engine::format_text;
namespace fs = std::filesystem;

ServerBroadcasts::ServerBroadcasts(CommandContext& context, fs::path game_folder)
    : _context(context), _game_folder(std::move(game_folder)) {}

// An empty game folder means the executable's own. The path is made absolute so that the log shows
// the operator exactly where to put the file.
fs::path ServerBroadcasts::announce_path() const {
    const fs::path folder = _game_folder.empty() ? engine::executable_dir() : _game_folder;
    return fs::absolute(folder / ANNOUNCE_FILE).lexically_normal();
}

fs::path ServerBroadcasts::maintenance_path() const {
    const fs::path folder = _game_folder.empty() ? engine::executable_dir() : _game_folder;
    return fs::absolute(folder / MAINTENANCE_FILE).lexically_normal();
}

void ServerBroadcasts::start() {
    engine::log_info(format_text("Serveur dédié : fichier d'annonce : %s", announce_path().string().c_str()));
    engine::log_info(format_text("Serveur dédié : fichier de maintenance : %s", maintenance_path().string().c_str()));
    // At start the file is taken at once, however recent it is, so that maintenance is in force
    // from the beginning. A missing file gives an empty message, an empty file the default one.
    std::optional<std::string> text = read_settled(maintenance_path(), true);
    apply_maintenance(text ? (text->empty() ? std::string(MAINTENANCE_MESSAGE) : *text) : std::string());
}

// Makes text from any editor valid UTF-8, then drops control characters and outer blanks. Each
// byte that does not begin a valid sequence becomes one replacement character and the scan moves
// on by a single byte, so the readable text after it survives.
std::string ServerBroadcasts::clean_operator_text(std::string_view raw) {
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    std::string valid;
    valid.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const auto lead = static_cast<unsigned char>(raw[i]);
        // The lead byte announces the length of the sequence. A sequence cut off at the end of the
        // text yields a shorter piece and fails the size test below.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::string_view piece = raw.substr(i, length);
        if (piece.size() == length && engine::is_valid_utf8(piece)) {
            valid.append(piece);
            i += length;
        } else {
            valid += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return ChatText::strip(ChatText::without_controls(valid));
}

// No value means that there is nothing to act on yet: no regular file, no readable date, or a
// write too recent. An empty string means that the file is there but blank or impossible to open,
// which the maintenance callers turn into the default message.
std::optional<std::string> ServerBroadcasts::read_settled(const fs::path& path, bool ready_now) const {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    const fs::file_time_type stamp = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(fs::file_time_type::clock::now() - stamp);
    // The file must have been left unchanged for a whole check interval, so that a text still
    // being saved is not read half written.
    if (!ready_now && still.count() < static_cast<int64_t>(ANNOUNCE_CHECK_INTERVAL * 1000)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    // Reads up to a fixed number of bytes and then shrinks to what was received, so a huge file
    // cannot fill the memory.
    std::string raw(OPERATOR_FILE_MAX_BYTES, '\0');
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    raw.resize(static_cast<size_t>(in.gcount()));
    return clean_operator_text(raw);
}

// --- timed broadcasts ------------------------------------------------------------------------

void ServerBroadcasts::broadcast_server_tip() {
    const auto& tips = ServerBroadcastTexts::SERVER_TIPS;
    if (tips.empty()) return;
    // The counter wraps over the list: with three tips, counts 0, 1, 2, 3 send tips 0, 1, 2 and
    // then 0 again.
    _context.network.broadcast_global(tips[static_cast<size_t>(_next_server_tip) % tips.size()]);
    ++_next_server_tip;
}

void ServerBroadcasts::broadcast_discord() {
    _context.network.broadcast_global(ServerBroadcastTexts::discord_message());
}

void ServerBroadcasts::broadcast_group_help() {
    _context.network.broadcast_global(ServerBroadcastTexts::GROUP_HELP_MESSAGE);
}

void ServerBroadcasts::broadcast_rule() { _context.network.broadcast_global(ServerBroadcastTexts::RULE_MESSAGE); }

// --- the announcement ----------------------------------------------------------------------------

void ServerBroadcasts::check_announce_file() {
    const fs::path path = announce_path();
    std::error_code error;
    if (!fs::exists(path, error)) {
        // Once the file is gone its date is forgotten, so a later file is judged afresh.
        _undeletable_announce.reset();
        return;
    }
    const fs::file_time_type stamp = fs::last_write_time(path, error);
    // A file that could not be deleted is skipped while its date stays the same; saving it again
    // changes the date and makes it a new announcement.
    if (_undeletable_announce && !error && stamp == *_undeletable_announce) return;
    std::optional<std::string> text = read_settled(path, false);
    if (!text) return;
    // The deletion comes before the sending. If it fails, the date is remembered and the text
    // still goes out this one time.
    if (!fs::remove(path, error) || error) {
        // Sent this once; the same file is neither sent nor reported again.
        _undeletable_announce = stamp;
        engine::log_error(
            format_text("Serveur dédié : impossible de supprimer le fichier d'annonce %s (%s) : "
                        "l'annonce ne sera pas renvoyée.",
                        path.string().c_str(), error.message().c_str()));
    }
    // A blank file is removed but nothing is sent.
    if (text->empty()) return;
    engine::log_info(format_text("Serveur dédié : annonce diffusée : %s", text->c_str()));
    const std::string sent = ChatText::cut(*text, ANNOUNCE_MAX_LENGTH);
    _context.network.chat_logged.emit("announce", std::string(ReservedNames::SERVER_TIP_SENDER), sent, "");
    _context.network.broadcast_global(sent);
}

// --- maintenance ---------------------------------------------------------------------------------

void ServerBroadcasts::check_maintenance_file() {
    const fs::path path = maintenance_path();
    std::error_code error;
    // Deleting the file is how an operator lifts maintenance by hand.
    if (!fs::exists(path, error)) return apply_maintenance("");
    std::optional<std::string> text = read_settled(path, false);
    if (!text) return;  // still being written: the state waits for the next check
    apply_maintenance(text->empty() ? std::string(MAINTENANCE_MESSAGE) : *text);
}

void ServerBroadcasts::apply_maintenance(const std::string& message_in) {
    // Cut before the comparison: the stored message is the cut one, so an overlong text would
    // otherwise look changed at each check and kick players again.
    const std::string message = ChatText::cut(message_in, MAINTENANCE_MAX_LENGTH);
    if (message == _maintenance_message) return;
    const bool was_on = !_maintenance_message.empty();
    _maintenance_message = message;
    if (message.empty()) {
        engine::log_info("Serveur dédié : maintenance levée, connexions ouvertes à tous.");
        return;
    }
    engine::log_info(format_text("Serveur dédié : maintenance %s (admins seulement) : %s",
                                 was_on ? "modifiée" : "activée", message.c_str()));
    NetworkManager& network = _context.network;
    engine::MultiplayerSession* session = network.session();
    if (!session) return;
    for (int peer : session->peers()) {
        // Peers without a user name are left connected, and admins stay. A changed message runs
        // through this loop as well as a first activation.
        if (network.peer_username(peer).empty() || _context.is_admin(peer)) continue;
        network.kick_peer(peer, message);
    }
}

// Returns the message to show to a refused account, or an empty string when it may enter. It goes
// by the account's name and its admin flag, so it needs no peer.
std::string ServerBroadcasts::maintenance_refusal(const std::string& account) {
    if (_maintenance_message.empty() || _context.account_flag(account, "admin")) return {};
    engine::log_info(format_text("Serveur dédié : connexion de \"%s\" refusée (maintenance).", account.c_str()));
    return _maintenance_message;
}

// The first word is the mode, in any ASCII case, and the rest is the message: "ON retour bientôt"
// gives "on" and "retour bientôt". An empty argument changes nothing and just reports the state,
// which a successful on or off also does at the end.
void ServerBroadcasts::admin_maintenance(const std::string& rest, int sender) {
    const std::string stripped = ChatText::strip(rest);
    const size_t space = stripped.find(' ');
    std::string mode = stripped.substr(0, space);
    for (char& c : mode)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string message =
        space == std::string::npos ? std::string() : clean_operator_text(stripped.substr(space));
    const fs::path path = maintenance_path();
    const std::string admin = _context.account_of(sender);
    if (mode == "on") {
        // The file is written before the state changes, because the next check follows the file
        // and would lift a maintenance held in memory alone. An empty message leaves an empty
        // file, which the check reads as the same default text.
        if (!engine::write_text_atomic(path, message))
            return _context.refuse(sender, "Impossible d'écrire le fichier de maintenance.");
        engine::log_info(format_text("[ADMIN] %s : maintenance activée (%s).", admin.c_str(), message.c_str()));
        apply_maintenance(message.empty() ? std::string(MAINTENANCE_MESSAGE) : message);
    } else if (mode == "off") {
        std::error_code error;
        fs::remove(path, error);
        // If the file is still there the state is kept, since the next check would switch
        // maintenance on again. Removing a file that does not exist is no error, so "off" also
        // succeeds when maintenance is already off.
        if (error || fs::exists(path, error))
            return _context.refuse(sender,
                                   "Impossible de supprimer le fichier de maintenance : la maintenance reste "
                                   "active.");
        engine::log_info(format_text("[ADMIN] %s : maintenance levée.", admin.c_str()));
        apply_maintenance("");
    } else if (!mode.empty()) {
        return _context.refuse(sender, "Utilisation : /maintenance on [message]  |  /maintenance off  |  /maintenance");
    }
    const std::string state = _maintenance_message.empty()
                                  ? std::string("aucune, connexions ouvertes à tous")
                                  : format_text("active (admins seulement) — « %s »", _maintenance_message.c_str());
    _context.tell(sender, format_text("Maintenance : %s", state.c_str()));
}

}  // namespace velmora::game
