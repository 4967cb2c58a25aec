/*
 * Keeps account-wide paragon progress inside the account records and gets it onto disk. Reading
 * goes through paragon_state, which converts an older curve's data in place; a gain starts from
 * that reading, replaces the stored entry, marks a change and asks flush_paragon for a write. The
 * change counters tell whether a write is due, and the save callback moves the saved one forward
 * on success.
 */
#include "game/account/paragon_ledger.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_store.hpp"
#include "game/data/paragon_system.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// A real is cut towards zero, so 12.7 gives 12, while -3.0 gives the fallback. A stored integer
// comes back as it is, even negative, which is why paragon_state clamps its results with max.
int64_t whole(const Variant& state, const char* key, int64_t fallback) {
    auto it = state.find(key);
    if (it == state.end() || !it->is_number()) return fallback;
    if (it->is_number_integer()) return it->get<int64_t>();
    const double value = it->get<double>();
    // A real out of range (or NaN) never reaches the cast.
    if (!(value >= 0.0) || value > 9.0e18) return fallback;
    return static_cast<int64_t>(value);
}

}  // namespace

Variant ParagonLedger::paragon_state(const std::string& username) {
    Variant* record = _host.account_store().record(username);
    if (!record || !record->is_object()) return Variant{{"level", 0}, {"xp", 0}, {"v", ParagonSystem::CURVE_VERSION}};
    auto it = record->find("paragon");
    if (it == record->end() || !it->is_object())
        return Variant{{"level", 0}, {"xp", 0}, {"v", ParagonSystem::CURVE_VERSION}};
    Variant& stored = *it;
    // A state without `v` counts as version 1. The conversion changes the entry inside the record
    // itself, so it has to be marked for saving.
    if (whole(stored, "v", 1) < ParagonSystem::CURVE_VERSION && ParagonSystem::migrate_state(stored)) {
        mark_changed();
        engine::log_info(engine::format_text("Parangon : compte %s converti vers la courbe v%d (parangon %lld)",
                                             username.c_str(), ParagonSystem::CURVE_VERSION,
                                             static_cast<long long>(whole(stored, "level", 0))));
    }
    return Variant{{"level", std::max<int64_t>(0, whole(stored, "level", 0))},
                   {"xp", std::max<int64_t>(0, whole(stored, "xp", 0))},
                   {"v", ParagonSystem::CURVE_VERSION}};
}

int64_t ParagonLedger::paragon_level(const std::string& username) { return whole(paragon_state(username), "level", 0); }

int64_t ParagonLedger::server_add_paragon_xp(const std::string& username, int64_t amount, int64_t levels) {
    if (!_host.is_host() || !_host.hosts_accounts()) return 0;
    Variant* record = _host.account_store().record(username);
    // A negative part is ignored when the other is positive: amount -50 with levels 2 gives two
    // levels and no experience.
    if (!record || !record->is_object() || (amount <= 0 && levels <= 0)) return 0;
    Variant state = paragon_state(username);
    const int64_t given = std::max<int64_t>(0, levels);
    const int64_t level = whole(state, "level", 0);
    // Neither term is negative here, so the subtraction can't overflow and the level stops at
    // INT64_MAX.
    state["level"] = level > INT64_MAX - given ? INT64_MAX : level + given;
    const int64_t gained = given + (amount > 0 ? ParagonSystem::add_xp(state, amount) : 0);
    (*record)["paragon"] = state;
    mark_changed();
    flush_paragon(gained > 0);
    if (gained > 0) {
        const std::string line =
            engine::format_text(LEVEL_MESSAGE, static_cast<int>(whole(state, "level", 0)), static_cast<int>(gained));
        for (int peer : _host.peers_of_account(username)) {
            if (private_stats_changed) private_stats_changed(peer);
            _host.send_reply(peer, "_receive_chat_message", Variant::array({"system", "", line}));
        }
    }
    return gained;
}

void ParagonLedger::flush_paragon(bool force) {
    if (!paragon_dirty()) return;
    // One write at a time; a forced flush asked meanwhile runs at the next call.
    if (_writing) {
        _force_waiting = _force_waiting || force;
        return;
    }
    force = force || _force_waiting;
    _force_waiting = false;
    const int64_t now = _host.now_msec();
    if (!force && now - _saved_msec < static_cast<int64_t>(PARAGON_SAVE_INTERVAL * 1000.0)) return;
    // The interval runs from the start of a write, even one that fails, so an unforced retry waits
    // for it too.
    _saved_msec = now;
    _writing = true;
    // With 5 changes taken and a sixth made during the write, success sets the saved count to 5
    // and the ledger stays dirty.
    const uint64_t taken = _changes;
    _host.account_store().save_in_background([this, taken](bool written) {
        _writing = false;
        // A failed write leaves the changes marked: the next flush writes them again.
        if (written) _saved_changes = std::max(_saved_changes, taken);
    });
}

}  // namespace velmora::game
