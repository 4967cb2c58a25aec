#pragma once
// GuestAccounts: the dedicated server's guest accounts: creating a guest (a generated name
// and a secret token that only the device keeps), resuming it, converting it into a full
// account once its e-mail code is confirmed, and renaming an account everywhere its name
// is used (the accounts table and its ignore lists, every connection logged into it, the
// hosted characters and their save owner, the bank file). Owned by the network manager,
// which calls it from its remote calls; the sign-up worker hands it confirmed conversions.
// Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "game/account/address_share.hpp"
#include "game/account/signup_service.hpp"

namespace velmora::game {

class AccountHost;

class GuestAccounts {
public:
    static constexpr int MAX_GUEST_CREATIONS_PER_HOUR = 60;
    // What one client address may take of the hourly cap.
    static constexpr int MAX_GUEST_CREATIONS_PER_CLIENT_HOUR = 10;

    explicit GuestAccounts(AccountHost& network);

    // The renaming's steps owned by other subsystems (the IP log, the auction house); run
    // after everything here succeeded.
    std::function<void(const std::string& old_name, const std::string& new_name)> rename_elsewhere;

    void try_guest_login(const std::string& guest_id, const std::string& token, int peer);
    // The conversion rule: the refusal, or "".
    std::string validate_conversion(int peer) const;
    // A conversion whose code was confirmed (the name and address were still free).
    void finish_conversion(const SignupService::PendingSignup& pending, int peer);
    // Moves the account to the new name everywhere. False, with nothing moved, when the
    // accounts file could not be written.
    bool rename_account(const std::string& old_name, const std::string& new_name);

private:
    void reply(int peer, bool ok, const std::string& reason, const std::string& guest_id, const std::string& token,
               bool forget);
    // Logs the connection into the guest account; a new token goes back with the reply.
    void log_in(int peer, const std::string& name, const std::string& new_token);

    AccountHost& _network;
    std::deque<int64_t> _guest_creation_times;
    // Connections whose new guest account is being written.
    std::set<int> _creating;
    AddressShare _client_share{MAX_GUEST_CREATIONS_PER_CLIENT_HOUR};
};

}  // namespace velmora::game
