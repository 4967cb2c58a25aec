#pragma once
// AccountHost: what the server's account services (sign-up, guests, hosted characters)
// ask of the node that holds the connections: who is logged in as what, admission and
// kicks, the common end of an authentication, replies to a peer, the clock, and the other
// account services. The network manager implements it; the account services never see
// more of it, so they run in tests over a real manager without reaching its insides.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

class AccountStore;
class HeroCompanions;
class ModerationGate;
class GuestAccounts;
class HostedCharacters;
class PasswordHasher;
class SaveManager;
class SignupService;

class AccountHost {
public:
    // The refusal of an account request from a connection still waiting in the queue.
    static constexpr const char* QUEUE_WAIT_MESSAGE =
        "Serveur plein : tu es dans la file d'attente, patiente encore un peu.";
    // The refusal of a login, a sign-up or a reset from a connection already logged in.
    static constexpr const char* ALREADY_LOGGED_IN_MESSAGE = "Tu es déjà connecté à un compte.";

    virtual ~AccountHost() = default;

    // --- role -------------------------------------------------------------------------------
    virtual bool is_host() const = 0;
    // The dedicated server, as opposed to a client or the offline game.
    virtual bool hosts_accounts() const = 0;

    // --- peers ------------------------------------------------------------------------------
    // The account a peer is logged into, or "".
    virtual std::string peer_username(int peer_id) const = 0;
    // Where the peer connects from, as the operator's log lines name it.
    virtual std::string peer_address(int peer_id) const = 0;
    // The address a per-address share counts a peer under; "" for none.
    virtual std::string share_address(int peer_id) const = 0;
    // Logged in, or a password check running: no other login may start on the connection.
    virtual bool login_taken(int peer) const = 0;
    virtual bool is_admitted(int peer_id) const = 0;
    virtual void mark_active(int peer_id) = 0;
    virtual bool peer_connected(int peer) const = 0;
    virtual void kick_peer(int peer_id, const std::string& reason) = 0;
    // Whether the peer's avatar is in the world.
    virtual bool player_in_world(int peer) const = 0;
    virtual std::vector<int> playing_peers() const = 0;
    virtual std::vector<int> peers_of_account(const std::string& account) const = 0;
    // The connection is no longer logged in (a take-over).
    virtual void forget_peer_account(int peer) = 0;
    // Every connection logged into `old_name` is now logged into `new_name`.
    virtual void rename_logged_in(const std::string& old_name, const std::string& new_name) = 0;
    // The peer's character id, or "" when it plays none; the claim sets it, the release clears it.
    virtual std::string peer_character_id(int peer_id) const = 0;
    virtual void set_peer_character(int peer_id, const std::string& character_id) = 0;
    virtual bool character_locked(const std::string& id) const = 0;

    // --- the login road -----------------------------------------------------------------------
    // The common end of every successful authentication. `reply` sends the path's own
    // answer once the account is recorded; it is not called on a refusal.
    virtual void complete_authentication(int sender, const std::string& account,
                                         const std::function<void()>& reply) = 0;
    virtual void release_character(int peer_id) = 0;
    virtual void reply_login(int peer, bool success, const std::string& reason) = 0;
    // Failed logins counted against an account are forgotten (its secret changed).
    virtual void forget_login_failures(const std::string& account) = 0;
    // Sends a client-bound call to one peer, or runs it here when the peer is this process.
    virtual void send_reply(int peer, const char* method, const engine::Variant& args) = 0;

    // --- clock and services -------------------------------------------------------------------
    virtual int64_t now_msec() const = 0;
    virtual int64_t unix_now() const = 0;
    virtual AccountStore& account_store() = 0;
    virtual PasswordHasher& password_hasher() = 0;
    virtual SaveManager& save_manager() = 0;
    virtual SignupService& signup() = 0;
    virtual GuestAccounts& guests() = 0;
    virtual HostedCharacters& characters() = 0;
    // The doors of the subsystems the account services consult (neutral until they exist).
    virtual HeroCompanions& heroes() = 0;
    virtual ModerationGate& moderation() = 0;
};

}  // namespace velmora::game
