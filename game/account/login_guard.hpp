#pragma once
// LoginGuard: the server's memory of wrong passwords. Per account name it keeps the lock
// that follows five wrong passwords (whoever sent them); per connection and per address it
// keeps a count of wrong passwords, so one client can neither spray guesses across many
// names nor keep someone else's account locked on its own. Owned by the network manager on
// the dedicated server and used only by the login worker; nothing here is saved, so a
// restart forgets every count and every lock. Times are millisecond ticks of the tree's
// Clock.
//
// Checks run on worker threads, so many can be under way for one name at once: a check
// counts against the name when it is submitted (begin_check), which refuses more checks
// than there are tries left, and the lock is looked at again when it finishes.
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
        int checking = 0;  // checks submitted and not finished
    };

    // Minutes left on the name's lock, rounded up; 0 when it is not locked.
    int lock_minutes_left(std::string_view name, int64_t now) const;
    // The refusal for a connection or an address that sent too many wrong passwords, or ""
    // when it may try. Tested before any hashing.
    std::string throttle_refusal(int peer, std::string_view address, int64_t now);

    // A check of the name may start: false when it is locked or when the checks under way
    // already cover every try it has left. A true must be matched by end_check.
    bool begin_check(const std::string& name, int64_t now);
    void end_check(const std::string& name);
    // A name no account has: counts for the connection and the address like a wrong password.
    void record_unknown_name(int peer, const std::string& address, int64_t now);

    // Counts one wrong password for the name, the connection and the address. Returns the
    // reply; `locked` tells whether this one locked the name. While the name is locked
    // (checks that finish after the lock) the lock's count stays as it is.
    std::string record_wrong_password(const std::string& name, int peer, const std::string& address, int64_t now,
                                      bool& locked);
    // A right password (or a password reset) clears the name's record.
    void clear_name(std::string_view name);
    // A connection's count goes with the connection.
    void forget_peer(int peer);
    // Drops address entries whose failures all left the window (the idle check calls it).
    void prune(int64_t now);

    const Failure* failure_of(std::string_view name) const;
    size_t address_entries() const { return _address_failures.size(); }

private:
    void count_for_sender(int peer, const std::string& address, int64_t now);
    int address_failures(const std::string& address, int64_t now);

    std::map<std::string, Failure, std::less<>> _login_failures;
    std::unordered_map<int, int> _peer_failures;
    std::map<std::string, std::deque<int64_t>, std::less<>> _address_failures;
};

}  // namespace velmora::game
