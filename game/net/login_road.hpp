#pragma once
// LoginRoad: the server's first steps with a connection: the version check (a client of our
// version may then send whole frames), the password login with its guard against guessing,
// the checks running on the password workers and their verdicts (`finish_login`), and the
// version sentence that refuses the account requests of a connection that has not passed
// the check. Owned by the network manager, whose remote handlers check role and sender and
// hand the requests over; the common end of an authentication stays the host's. Main
// thread, server side (the offline game's own requests come as peer 1).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "game/account/login_guard.hpp"
#include "game/account/password_hasher.hpp"

namespace velmora::game {

class AccountHost;
class ServiceHost;

class LoginRoad {
public:
    LoginRoad(AccountHost& accounts, ServiceHost& host);

    // --- version check ------------------------------------------------------------------------
    void try_version_check(const std::string& client_version, int peer);
    bool version_passed(int peer) const { return _version_passed.count(peer) > 0; }
    // The version sentence for a connection that has not passed (with what it sent, or "?").
    std::string version_refusal(int peer) const;

    // --- login --------------------------------------------------------------------------------
    void try_login(const std::string& username, const std::string& password, int peer);
    // A verdict of the password workers; tickets that are not a login's are ignored.
    void finish_login(uint64_t ticket, const PasswordHasher::Verdict& verdict);
    // A password check of the connection is under way.
    bool checking(int peer) const { return _peers_logging_in.count(peer) > 0; }
    bool has_pending() const { return !_pending_logins.empty(); }

    LoginGuard& guard() { return _guard; }
    const LoginGuard& guard() const { return _guard; }
    // The connection left: its version, checks and guard counters go.
    void forget_peer(int peer);
    // The client left its server: nothing of the road is kept.
    void clear();

private:
    struct PendingLogin {
        int peer = 0;
        std::string account;
        StoredCredentials credentials;
        // Kept (and wiped once answered) so a check that raced a change of the stored
        // secret can run again against the new one.
        std::string secret;
        int retries = 0;
        // No account has the name: the check is the dummy derivation.
        bool unknown_name = false;
    };
    StoredCredentials unknown_name_credentials();

    AccountHost& _accounts;
    ServiceHost& _host;
    LoginGuard _guard;
    std::string _unknown_name_salt;
    std::unordered_map<uint64_t, PendingLogin> _pending_logins;
    std::unordered_set<int> _peers_logging_in;
    std::unordered_set<int> _version_passed;
    std::unordered_map<int, std::string> _version_sent;
};

}  // namespace velmora::game
