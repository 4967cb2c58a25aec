#pragma once
// ParagonLedger: the account-wide paragon state, past level 100, kept under the key
// `paragon` of each account record ({level, xp, v}). It converts states made under an older
// experience curve, adds experience and levels, tells every connection of the account when a
// level is reached, and writes the accounts file at a bounded rate: a change without a level
// waits for the next flush at most PARAGON_SAVE_INTERVAL later, a level or a character's
// release writes at once. The mark of unsaved changes is cleared only once a write of them
// succeeded, so a failed write is tried again. Owned by the network manager; the players'
// characters, the save tick and the character release call it. Dedicated server, main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class AccountHost;

class ParagonLedger {
public:
    static constexpr double PARAGON_SAVE_INTERVAL = 20.0;
    static constexpr const char* LEVEL_MESSAGE =
        "Parangon %d atteint : +%d point(s) de statistique à répartir (fiche de personnage, onglet Parangon).";

    explicit ParagonLedger(AccountHost& host) : _host(host) {}

    // A new {level, xp, v}, never the stored object; an old curve's state is converted (and
    // marked for saving) on its first reading.
    engine::Variant paragon_state(const std::string& username);
    int64_t paragon_level(const std::string& username);
    // Adds experience and whole levels (server only); returns the levels gained.
    int64_t server_add_paragon_xp(const std::string& username, int64_t amount, int64_t levels = 0);
    // Writes the accounts file when paragon data changed: unforced at most once per
    // PARAGON_SAVE_INTERVAL, forced at once. A write already under way counts as the flush.
    void flush_paragon(bool force = false);
    // Unsaved paragon changes (a write under way still counts as unsaved).
    bool paragon_dirty() const { return _changes != _saved_changes; }

    // Run for each connection of an account that gained a level, once its state changed:
    // the avatar's private stats push.
    std::function<void(int peer)> private_stats_changed;

private:
    void mark_changed() { ++_changes; }

    AccountHost& _host;
    // Changes made and changes known written; a write carries the count it was taken at.
    uint64_t _changes = 0;
    uint64_t _saved_changes = 0;
    bool _writing = false;
    bool _force_waiting = false;
    int64_t _saved_msec = 0;
};

}  // namespace velmora::game
