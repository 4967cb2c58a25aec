#pragma once
// LoginGuard: the server's memory of wrong passwords. Per account name it keeps the lock
// that follows five wrong passwords (whoever sent them); per connection and per address it
// keeps a count of wrong passwords, so one client can neither spray guesses across many
// names nor keep someone else's account locked on its own. Owned by the network manager on
// the dedicated server and used only by the login worker; nothing here is saved, so a
// restart forgets every count and every lock. Times are millisecond ticks of the tree's
// Clock.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::game {

class LoginGuard {
public:
    static constexpr int LOGIN_MAX_FAILURES = 5;
    static constexpr int64_t LOGIN_LOCK_MS = 5 * 60 * 1000;
    // Wrong passwords one connection may send, whatever the names; it must reconnect.
    static constexpr int CONNECTION_MAX_FAILURES = 5;
    // Wrong passwords one address may send within the window. Ten in half an hour lets an
    // address lock a name twice, for ten minutes out of thirty: never for good on its own.
    static constexpr int ADDRESS_MAX_FAILURES = 10;
    static constexpr int64_t ADDRESS_WINDOW_MS = 30 * 60 * 1000;

    struct Failure {
        int count = 0;
        int64_t locked_until = 0;
    };

    // Minutes left on the name's lock, rounded up; 0 when it is not locked.
    int lock_minutes_left(std::string_view name, int64_t now) const;
    // The refusal for a connection or an address that sent too many wrong passwords, or ""
    // when it may try. Tested before any hashing.
    std::string throttle_refusal(int peer, std::string_view address, int64_t now);

    // Counts one wrong password for the name, the connection and the address. Returns the
    // reply; `locked` tells whether this one locked the name.
    std::string record_wrong_password(const std::string& name, int peer, const std::string& address,
                                      int64_t now, bool& locked);
    // A right password (or a password reset) clears the name's record.
    void clear_name(std::string_view name);
    // A connection's count goes with the connection.
    void forget_peer(int peer);
    // Drops address entries whose failures all left the window (the idle check calls it).
    void prune(int64_t now);

    const Failure* failure_of(std::string_view name) const;
    size_t address_entries() const { return _address_failures.size(); }

private:
    int address_failures(const std::string& address, int64_t now);

    std::map<std::string, Failure, std::less<>> _login_failures;
    std::unordered_map<int, int> _peer_failures;
    std::map<std::string, std::deque<int64_t>, std::less<>> _address_failures;
};

}  // namespace velmora::game
