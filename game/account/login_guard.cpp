/*
 * Limits password guessing with tallies held in memory per account name, per connection and per
 * address. throttle_refusal turns away a sender that is over its limits, begin_check reserves one
 * of the name's remaining tries, and end_check gives that reservation back. The outcome goes to
 * clear_name or to one of the record methods, which feed the tallies that the next attempt is
 * tested against. Times come from the caller and must share one clock, and nothing here locks, so
 * calls must not overlap.
 */
#include "game/account/login_guard.hpp"

#include "engine/core/log.hpp"

namespace velmora::game {

namespace {
// Adding 59,999 before the integer division rounds up: 1 ms gives 1, 60,000 ms gives 1 and 60,001
// ms gives 2, so a wait still running is never shown as 0 minutes.
int minutes_rounded_up(int64_t ms) { return static_cast<int>((ms + 59'999) / 60'000); }
}  // namespace

int LoginGuard::lock_minutes_left(std::string_view name, int64_t now) const {
    const Failure* f = failure_of(name);
    if (!f || f->locked_until <= now) return 0;
    return minutes_rounded_up(f->locked_until - now);
}

int LoginGuard::address_failures(const std::string& address, int64_t now) {
    auto it = _address_failures.find(address);
    if (it == _address_failures.end()) return 0;
    // Stamps are appended in time order, so expired ones sit at the front. One exactly
    // ADDRESS_WINDOW_MS old already counts as expired.
    auto& stamps = it->second;
    while (!stamps.empty() && stamps.front() <= now - ADDRESS_WINDOW_MS) stamps.pop_front();
    return static_cast<int>(stamps.size());
}

std::string LoginGuard::throttle_refusal(int peer, std::string_view address, int64_t now) {
    // This count has no time window: it lasts until forget_peer, so waiting does not lift the
    // refusal.
    auto p = _peer_failures.find(peer);
    if (p != _peer_failures.end() && p->second >= CONNECTION_MAX_FAILURES)
        return "Trop de mots de passe faux sur cette connexion : reconnecte-toi pour réessayer.";
    std::string key(address);
    // Reaching the limit also means the deque is not empty, so front() below is valid. An oldest
    // failure at minute 0, seen at minute 10, gives 20 min.
    if (address_failures(key, now) >= ADDRESS_MAX_FAILURES) {
        // The address may try again once its oldest failure leaves the window.
        int64_t free_at = _address_failures[key].front() + ADDRESS_WINDOW_MS;
        return engine::format_text("Trop de mots de passe faux depuis ton adresse : réessaie dans %d min.",
                                   minutes_rounded_up(free_at - now));
    }
    return {};
}

bool LoginGuard::begin_check(const std::string& name, int64_t now) {
    Failure& f = _login_failures[name];
    // A lock that has run out starts the count again.
    if (f.locked_until != 0 && f.locked_until <= now) {
        f.count = 0;
        f.locked_until = 0;
    }
    // Recorded failures and running checks share the five tries: count 3 with checking 1 makes 4
    // and may start, while checking 2 makes 5 and is refused.
    if (f.locked_until > now || f.count + f.checking >= LOGIN_MAX_FAILURES) return false;
    ++f.checking;
    return true;
}

void LoginGuard::end_check(const std::string& name) {
    auto it = _login_failures.find(name);
    // clear_name may have erased the record while the check ran, or a new one may have taken its
    // place; the test keeps checking from going below zero.
    if (it != _login_failures.end() && it->second.checking > 0) --it->second.checking;
}

void LoginGuard::count_for_sender(int peer, const std::string& address, int64_t now) {
    ++_peer_failures[peer];
    auto& stamps = _address_failures[address];
    stamps.push_back(now);
    while (stamps.size() > static_cast<size_t>(ADDRESS_MAX_FAILURES)) stamps.pop_front();
}

void LoginGuard::record_unknown_name(int peer, const std::string& address, int64_t now) {
    count_for_sender(peer, address, now);
}

std::string LoginGuard::record_wrong_password(const std::string& name, int peer, const std::string& address,
                                              int64_t now, bool& locked) {
    // The sender is charged before the lock is looked at, so guesses at an already locked name
    // still use up its own limits.
    count_for_sender(peer, address, now);
    Failure& f = _login_failures[name];
    locked = false;
    if (f.locked_until > now)
        return engine::format_text("Trop de tentatives : compte bloqué, réessaie dans %d min.",
                                   lock_minutes_left(name, now));
    // A lock that has run out starts the count again.
    if (f.locked_until != 0) {
        f.count = 0;
        f.locked_until = 0;
    }
    f.count += 1;
    if (f.count >= LOGIN_MAX_FAILURES) {
        // The lock now stands in for the count; at zero, prune can drop the record once the lock
        // has run out.
        f.count = 0;
        f.locked_until = now + LOGIN_LOCK_MS;
        locked = true;
        return engine::format_text("Mot de passe incorrect. Trop de tentatives : compte bloqué %d min.",
                                   static_cast<int>(LOGIN_LOCK_MS / 60'000));
    }
    int left = LOGIN_MAX_FAILURES - f.count;
    if (left > 1) return engine::format_text("Mot de passe incorrect (%d essais restants).", left);
    return engine::format_text("Mot de passe incorrect (%d essai restant).", left);
}

void LoginGuard::clear_name(std::string_view name) {
    auto it = _login_failures.find(name);
    if (it != _login_failures.end()) _login_failures.erase(it);
}

void LoginGuard::forget_peer(int peer) { _peer_failures.erase(peer); }

void LoginGuard::prune(int64_t now) {
    for (auto it = _address_failures.begin(); it != _address_failures.end();) {
        auto& stamps = it->second;
        while (!stamps.empty() && stamps.front() <= now - ADDRESS_WINDOW_MS) stamps.pop_front();
        it = stamps.empty() ? _address_failures.erase(it) : std::next(it);
    }
    for (auto it = _login_failures.begin(); it != _login_failures.end();) {
        const Failure& f = it->second;
        // A record that only remembers a lock long gone carries nothing; partial counts
        // stay until a right password, as they always did.
        bool spent = f.count == 0 && f.locked_until <= now && f.checking == 0;
        // A record with checks under way is kept, otherwise their reservations would be lost.
        // erase returns the next iterator, which keeps the loop valid.
        it = spent ? _login_failures.erase(it) : std::next(it);
    }
}

// The pointer leads into the map: it stays valid while other names are added, but not after
// clear_name or prune erases this record.
const LoginGuard::Failure* LoginGuard::failure_of(std::string_view name) const {
    auto it = _login_failures.find(name);
    return it == _login_failures.end() ? nullptr : &it->second;
}

}  // namespace velmora::game
