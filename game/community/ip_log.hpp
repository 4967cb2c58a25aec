#pragma once
// IpLog: the addresses accounts authenticate from (`ip_log.json`: address -> account ->
// unix seconds of its latest authentication there), the accounts allowed to play beside
// another account of their address (`ip_exceptions.json`), the one-account-in-play-per-
// address rule, and the administrators' commands that read and change them (/ip, /multi,
// /ipok). Both files live in the server's user folder. The log is kept in memory, bounded
// per address, and written by the save tick; the exceptions are written at each change.
// Owned by Moderation, which logs every authentication here first; server, main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CommandContext;

class IpLog {
public:
    static constexpr const char* IP_LOG_FILE = "ip_log.json";
    static constexpr const char* IP_EXCEPTIONS_FILE = "ip_exceptions.json";
    static constexpr int64_t IP_LOG_RETENTION_DAYS = 90;
    static constexpr size_t IP_LIST_MAX_LINES = 20;
    // Accounts remembered under one address: a client that makes guest after guest from one
    // address pushes out its own oldest entries, never grows the file without end.
    static constexpr size_t MAX_ACCOUNTS_PER_ADDRESS = 32;
    static constexpr const char* PLAY_REFUSAL =
        "Un autre compte joue déjà depuis cette adresse IP : un seul compte en jeu par connexion. Si vous jouez à "
        "plusieurs sur la même box, demande une exception à un administrateur.";

    // `folder` empty: the user folder.
    explicit IpLog(CommandContext& context, std::filesystem::path folder = {});

    // At start: a missing file or one that is not an object leaves the log empty.
    void load_ip_log();
    // Written whole when something changed since the last write (the save tick).
    bool save_if_dirty();
    bool dirty() const { return _log_dirty || _exceptions_dirty; }

    // The address a peer plays from, when it is a valid IPv4 or IPv6 address; else "".
    std::string peer_ip(int peer) const;
    // Where a peer's address is read (the network manager's by default; tests set their own).
    std::function<std::string(int peer)> address_of;
    // Every authentication, refused or not: the account's time under the peer's address.
    void log_account_ip(const std::string& account, int peer);
    // "" when the peer may play, else the refusal.
    std::string ip_play_refusal(const std::string& account, int peer);
    const std::vector<std::string>& ip_exception_list();
    bool excepted(const std::string& account);
    // An account took a new name: its entries follow.
    void rename_account(const std::string& old_name, const std::string& new_name);

    // The commands (the dispatcher checked the administrator right).
    void admin_ip(const std::string& target_name, int sender);
    void admin_multi(int sender);
    void admin_ip_exception(const std::string& target_name, int sender);

    const engine::Variant& log() const { return _log; }
    static bool valid_ip(const std::string& text);
    static std::string utc_date(int64_t unix_seconds);

private:
    std::string describe_accounts(const std::vector<std::string>& accounts) const;
    void prune(int64_t now);
    bool write_exceptions();

    CommandContext& _context;
    std::filesystem::path _folder;
    engine::Variant _log = engine::Variant::object();
    bool _log_dirty = false;
    std::vector<std::string> _exceptions;
    bool _exceptions_loaded = false;
    bool _exceptions_dirty = false;
};

}  // namespace velmora::game
