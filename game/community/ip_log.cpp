/*
 * Logs which accounts were seen at which address and when, and refuses play to a second account on
 * an address already in play, apart from excepted accounts. The log maps address to account to
 * unix seconds; loading drops what does not fit that shape, since the other methods read the times
 * without checking them. Log changes wait in memory behind a dirty flag until save_if_dirty. The
 * exceptions are read at first use and written at once, with the same save as their retry. The
 * admin methods answer through the command context.
 */
#include "game/community/ip_log.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <ctime>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/community/command_context.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

IpLog::IpLog(CommandContext& context, std::filesystem::path folder) : _context(context), _folder(std::move(folder)) {}

// A read that gives nothing, or something other than an object, starts an empty log. Addresses
// left without an account are dropped too.
void IpLog::load_ip_log() {
    const std::filesystem::path folder = _folder.empty() ? engine::user_dir() : _folder;
    std::optional<Variant> read = engine::read_json(folder / IP_LOG_FILE, true);
    _log = read && read->is_object() ? *read : Variant::object();
    // Only whole-number times under each address are kept; anything else is dropped now.
    for (auto it = _log.begin(); it != _log.end();) {
        if (!it->is_object()) {
            it = _log.erase(it);
            continue;
        }
        for (auto inner = it->begin(); inner != it->end();)
            inner = inner->is_number_integer() ? std::next(inner) : it->erase(inner);
        it = it->empty() ? _log.erase(it) : std::next(it);
    }
}

// True means that nothing is left waiting to be written. The exceptions become dirty when a write
// of them fails, so this is their second try; another failure there does not keep the log from
// being saved, but the result is still false.
bool IpLog::save_if_dirty() {
    const std::filesystem::path folder = _folder.empty() ? engine::user_dir() : _folder;
    if (_exceptions_dirty) write_exceptions();
    if (!_log_dirty) return !_exceptions_dirty;
    if (!engine::write_text_atomic(folder / IP_LOG_FILE, engine::dump_json(_log))) {
        engine::log_error("Serveur dédié : écriture du journal des adresses IP impossible.");
        return false;
    }
    _log_dirty = false;
    return !_exceptions_dirty;
}

bool IpLog::valid_ip(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    // 16 bytes hold an IPv6 address, the larger of the two results inet_pton can write. The bytes
    // themselves go unused.
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Empty when there is no usable address, which the callers take as nothing to log or compare. When
// address_of is set, it replaces the network's own lookup.
std::string IpLog::peer_ip(int peer) const {
    if (peer <= 1) return {};
    std::string address = address_of ? address_of(peer) : _context.network.peer_address(peer);
    return valid_ip(address) ? address : std::string();
}

std::string IpLog::utc_date(int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &parts);
    return text;
}

void IpLog::prune(int64_t now) {
    // The cutoff in seconds. A time equal to it stays: with a retention of 2 days and now at
    // 200000, the cutoff is 27200, so 27200 is kept and 27199 goes.
    const int64_t oldest = now - IP_LOG_RETENTION_DAYS * 86'400;
    for (auto it = _log.begin(); it != _log.end();) {
        for (auto inner = it->begin(); inner != it->end();)
            inner = inner->get<int64_t>() < oldest ? it->erase(inner) : std::next(inner);
        it = it->empty() ? _log.erase(it) : std::next(it);
    }
}

void IpLog::log_account_ip(const std::string& account, int peer) {
    const std::string address = peer_ip(peer);
    if (address.empty() || account.empty()) return;
    const int64_t now = _context.network.unix_now();
    Variant& accounts = _log[address];
    if (!accounts.is_object()) accounts = Variant::object();
    // An account already listed is just refreshed and pushes nobody out. At the cap, a new one
    // takes the place of the account seen longest ago.
    if (!accounts.contains(account) && accounts.size() >= MAX_ACCOUNTS_PER_ADDRESS) {
        auto oldest = accounts.begin();
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            if (it->get<int64_t>() < oldest->get<int64_t>()) oldest = it;
        accounts.erase(oldest);
    }
    accounts[account] = now;
    // Pruning comes after the write, so the address just logged holds a current time and keeps its
    // entry. It can erase elements of the log, so the accounts reference should not be used past
    // this point.
    prune(now);
    _log_dirty = true;
}

const std::vector<std::string>& IpLog::ip_exception_list() {
    if (_exceptions_loaded) return _exceptions;
    // Set before the read, so a missing file gives an empty list once instead of a new read at
    // each call.
    _exceptions_loaded = true;
    const std::filesystem::path folder = _folder.empty() ? engine::user_dir() : _folder;
    std::optional<Variant> read = engine::read_json(folder / IP_EXCEPTIONS_FILE, true);
    if (read && read->is_array())
        for (const Variant& name : *read)
            if (name.is_string()) _exceptions.push_back(name.get<std::string>());
    return _exceptions;
}

bool IpLog::excepted(const std::string& account) {
    const auto& list = ip_exception_list();
    return std::find(list.begin(), list.end(), account) != list.end();
}

// An empty result lets the peer play. Unknown addresses, loopback and excepted accounts pass
// without a look at the other peers.
std::string IpLog::ip_play_refusal(const std::string& account, int peer) {
    const std::string address = peer_ip(peer);
    if (address.empty() || address == "127.0.0.1" || address == "::1" || excepted(account)) return {};
    NetworkManager& network = _context.network;
    for (int other : network.playing_peers()) {
        if (other == peer || network.peer_character_id(other).empty()) continue;
        const std::string other_account = network.peer_username(other);
        // The same account on another peer is no second account. The exception works both ways: an
        // excepted account already in play does not block a newcomer either.
        if (other_account == account || excepted(other_account)) continue;
        if (peer_ip(other) == address) return PLAY_REFUSAL;
    }
    return {};
}

void IpLog::rename_account(const std::string& old_name, const std::string& new_name) {
    for (auto& [address, accounts] : _log.items()) {
        auto it = accounts.find(old_name);
        if (it == accounts.end()) continue;
        // Read before the erase, which invalidates the iterator. When the new name already has an
        // entry at this address the later time wins: 500 under the old name and 300 under the new
        // one leave 500.
        const int64_t when = it->get<int64_t>();
        accounts.erase(it);
        accounts[new_name] = std::max<int64_t>(when, engine::variant_int(accounts, new_name, 0));
        _log_dirty = true;
    }
}

bool IpLog::write_exceptions() {
    const std::filesystem::path folder = _folder.empty() ? engine::user_dir() : _folder;
    Variant list = Variant::array();
    for (const std::string& name : _exceptions) list.push_back(name);
    if (!engine::write_text_atomic(folder / IP_EXCEPTIONS_FILE, engine::dump_json(list))) {
        _exceptions_dirty = true;
        engine::log_error("Serveur dédié : écriture des exceptions d'adresse IP impossible.");
        return false;
    }
    _exceptions_dirty = false;
    return true;
}

// Gives "account (name, name)" items joined by commas. The summaries are fetched once for the
// whole list; an account without a hosted character, or a server without a roster index, leaves
// the parentheses empty.
std::string IpLog::describe_accounts(const std::vector<std::string>& accounts) const {
    std::string out;
    CharacterRosterIndex* roster = _context.network.roster_index();
    const std::vector<Variant> entries = roster ? roster->roster_summaries() : std::vector<Variant>{};
    for (const std::string& account : accounts) {
        std::string names;
        for (const Variant& entry : entries)
            if (engine::variant_string(entry, "owner") == account)
                names += (names.empty() ? "" : ", ") + engine::variant_string(entry, "character_name");
        out += (out.empty() ? "" : ", ") + format_text("%s (%s)", account.c_str(), names.c_str());
    }
    return out;
}

void IpLog::admin_ip(const std::string& target_name, int sender) {
    if (target_name.empty()) return _context.refuse(sender, "Utilisation : /ip Nom");
    const std::string account = _context.account_of_name(target_name, sender);
    if (account.empty()) return;
    std::vector<std::string> addresses;
    for (auto it = _log.begin(); it != _log.end(); ++it)
        if (it->contains(account)) addresses.push_back(it.key());
    if (addresses.empty())
        return _context.tell(sender, format_text("Aucune adresse connue pour le compte %s.", account.c_str()));
    _context.tell(sender, format_text("Adresses du compte %s :", account.c_str()));
    for (size_t i = 0; i < addresses.size() && i < IP_LIST_MAX_LINES; ++i) {
        const Variant& accounts = _log[addresses[i]];
        std::vector<std::string> others;
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            if (it.key() != account) others.push_back(it.key());
        const std::string described = others.empty() ? "aucun autre compte" : describe_accounts(others);
        // Indexing a const object needs a key that exists; it does here, because the addresses
        // collected above are those that contain this account.
        _context.tell(sender, format_text("%s (%s) : %s", addresses[i].c_str(),
                                          utc_date(accounts[account].get<int64_t>()).c_str(), described.c_str()));
    }
}

void IpLog::admin_multi(int sender) {
    std::vector<std::pair<std::string, std::vector<std::string>>> shared;
    for (auto it = _log.begin(); it != _log.end(); ++it) {
        if (it->size() < 2) continue;
        std::vector<std::string> accounts;
        for (auto inner = it->begin(); inner != it->end(); ++inner) accounts.push_back(inner.key());
        shared.emplace_back(it.key(), std::move(accounts));
    }
    if (shared.empty()) return _context.tell(sender, "Aucune adresse utilisée par plusieurs comptes.");
    // Most accounts first. The stable sort keeps the log's order among equals, so sizes 2, 5, 2
    // come out as 5, then the two pairs as they stood.
    std::stable_sort(shared.begin(), shared.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    for (size_t i = 0; i < shared.size() && i < IP_LIST_MAX_LINES; ++i)
        _context.tell(sender,
                      format_text("%s : %s", shared[i].first.c_str(), describe_accounts(shared[i].second).c_str()));
    // The subtraction is unsigned and would wrap on a shorter list, so it is done only past this
    // test.
    if (shared.size() > IP_LIST_MAX_LINES)
        _context.tell(sender,
                      format_text("... et %d autres adresses.", static_cast<int>(shared.size() - IP_LIST_MAX_LINES)));
}

void IpLog::admin_ip_exception(const std::string& target_name, int sender) {
    // Loaded before the list is shown or changed: a write puts out the whole list in memory, and
    // without this it would replace the file's names with the new one alone.
    ip_exception_list();
    if (target_name.empty()) {
        std::string names;
        for (const std::string& name : _exceptions) names += (names.empty() ? "" : ", ") + name;
        return _context.tell(
            sender, format_text("Exceptions « un compte par IP » : %s", names.empty() ? "aucune" : names.c_str()));
    }
    const std::string account = _context.account_of_name(target_name, sender, "Compte introuvable : %s");
    if (account.empty()) return;
    auto it = std::find(_exceptions.begin(), _exceptions.end(), account);
    // The command is a toggle. The outcome is noted before the erase, after which the iterator can
    // no longer be compared, and it picks the words of the log line and the answer.
    const bool removed = it != _exceptions.end();
    if (removed)
        _exceptions.erase(it);
    else
        _exceptions.push_back(account);
    engine::log_info(format_text("[ADMIN] %s : exception d'adresse IP %s pour \"%s\".",
                                 _context.account_of(sender).c_str(), removed ? "retirée" : "accordée",
                                 account.c_str()));
    if (!write_exceptions())
        return _context.refuse(sender,
                               "Le fichier des exceptions d'adresse IP n'a pas pu être écrit : la modification reste "
                               "en mémoire et sera réécrite à la prochaine sauvegarde.");
    _context.tell(sender, format_text(removed ? "%s doit de nouveau être seul sur son adresse IP."
                                              : "%s peut jouer depuis une adresse IP déjà en jeu.",
                                      account.c_str()));
}

}  // namespace velmora::game
