/*
 * Shares a limited number of places among connections and keeps the rest in a first-come line. An
 * arrival is admitted, queued or refused; admit_from_queue later moves the head of the line into
 * free places, and the two check methods return verdicts for the caller to carry out. The tables
 * are keyed by peer and must agree with one another, so on_disconnected clears a peer from them
 * together. The caller passes in the time, in milliseconds.
 */
#include "game/net/admission_control.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace velmora::game {

using engine::format_text;

AdmissionControl::ArrivalResult AdmissionControl::on_connected(int peer, int64_t now, const std::string& address) {
    // Both refusals return before any table is written, so a refused peer leaves nothing behind.
    // An empty address is not counted towards any share.
    if (!address.empty() && slots_of_address(address) >= MAX_SLOTS_PER_ADDRESS) return {Arrival::AddressFull, 0};
    // A slot freed this frame goes to the line's head, not to whoever connects next.
    const bool room = static_cast<int>(_admitted.size()) < MAX_PLAYERS && _queue.empty();
    int gave_way = 0;
    if (!room && static_cast<int>(_queue.size()) >= MAX_QUEUE) {
        // The search starts at the head, so the silent peer that has waited longest gives way. If
        // everyone in line has been heard, the newcomer is refused instead.
        auto silent = std::find_if(_queue.begin(), _queue.end(), [this](int p) { return _heard.count(p) == 0; });
        if (silent == _queue.end()) return {Arrival::Refused, 0};
        // Its address share and tables go when its disconnection comes back.
        gave_way = *silent;
        _queue.erase(silent);
        _queued_since.erase(gave_way);
    }
    // The share is counted only once the peer is sure to be kept, because on_disconnected takes
    // back exactly one slot per recorded address.
    if (!address.empty()) {
        _address_of[peer] = address;
        ++_slots_by_address[address];
    }
    if (room) {
        admit(peer, now);
        return {Arrival::Admitted, 0};
    }
    _queue.push_back(peer);
    _queued_since[peer] = now;
    // The size after the push is the newcomer's place, counted from 1. A gave_way other than 0
    // names the peer that lost its place in line to it.
    return {Arrival::Queued, static_cast<int>(_queue.size()), gave_way};
}

// The idle clock starts here, so time spent in line never counts as inactivity. The peer must
// already be out of _queue, which this method leaves alone.
void AdmissionControl::admit(int peer, int64_t now) {
    _admitted[peer] = now;
    _last_activity[peer] = now;
    _queued_since.erase(peer);
}

// Works for a peer that has already lost its place or its spot in line: the erasures find nothing,
// but its address share is still released. A second call cannot release that share twice, since
// the first removed the address record.
bool AdmissionControl::on_disconnected(int peer) {
    bool freed = _admitted.erase(peer) != 0;
    auto it = std::find(_queue.begin(), _queue.end(), peer);
    if (it != _queue.end()) {
        _queue.erase(it);
        freed = true;
    }
    _queued_since.erase(peer);
    _last_activity.erase(peer);
    _congested_since.erase(peer);
    _heard.erase(peer);
    if (auto address = _address_of.find(peer); address != _address_of.end()) {
        auto slots = _slots_by_address.find(address->second);
        if (slots != _slots_by_address.end() && --slots->second <= 0) _slots_by_address.erase(slots);
        _address_of.erase(address);
    }
    return freed;
}

int AdmissionControl::slots_of_address(const std::string& address) const {
    auto it = _slots_by_address.find(address);
    return it == _slots_by_address.end() ? 0 : it->second;
}

std::vector<int> AdmissionControl::admit_from_queue(int64_t now, const std::function<bool(int)>& still_connected) {
    std::vector<int> admitted;
    while (static_cast<int>(_admitted.size()) < MAX_PLAYERS && !_queue.empty()) {
        int peer = _queue.front();
        _queue.pop_front();
        if (!still_connected(peer)) {
            // The peer has already left the line, so this call is for its remaining tables and its
            // address share.
            on_disconnected(peer);
            continue;
        }
        admit(peer, now);
        admitted.push_back(peer);
    }
    return admitted;
}

std::vector<AdmissionControl::QueuePlace> AdmissionControl::queue_places() const {
    std::vector<QueuePlace> places;
    places.reserve(_queue.size());
    for (size_t i = 0; i < _queue.size(); ++i) places.push_back({_queue[i], static_cast<int>(i + 1)});
    return places;
}

bool AdmissionControl::is_queued(int peer) const {
    return std::find(_queue.begin(), _queue.end(), peer) != _queue.end();
}

// Without the test, a peer still in line would get an activity entry before it holds a place.
void AdmissionControl::mark_active(int peer, int64_t now) {
    if (is_admitted(peer)) _last_activity[peer] = now;
}

// Admitted and queued peers stay in place here; they leave when on_disconnected is called. Until
// then an idle or unidentified peer gets its verdict again at each call.
std::vector<AdmissionControl::Verdict> AdmissionControl::check(int64_t now,
                                                               const std::function<std::string(int)>& account_of,
                                                               const std::function<bool(int)>& waits_for_code,
                                                               const std::function<int64_t(int)>& bytes_waiting) {
    std::vector<Verdict> verdicts;
    std::unordered_set<int> dropped;

    // Stalls first, over every connection we know of.
    std::vector<int> peers;
    for (const auto& [peer, since] : _admitted) peers.push_back(peer);
    peers.insert(peers.end(), _queue.begin(), _queue.end());
    // Sorting makes the order of the verdicts independent of the order in which the tables are
    // walked.
    std::sort(peers.begin(), peers.end());
    for (int peer : peers) {
        if (bytes_waiting(peer) <= CONGESTION_BYTES) {
            _congested_since.erase(peer);
            continue;
        }
        // try_emplace keeps the time of the first congested check, so the wait runs from there.
        // One check that finds the backlog at or below the limit removes the entry and the count
        // starts over.
        auto [it, fresh] = _congested_since.try_emplace(peer, now);
        if (!fresh && now - it->second > STALLED_KICK_MS) {
            _congested_since.erase(it);
            dropped.insert(peer);
            verdicts.push_back({peer,
                                Action::Drop,
                                {},
                                format_text("Serveur dédié : pair %d coupé (ne lit plus ses messages depuis %d s).",
                                            peer, static_cast<int>(STALLED_KICK_MS / 1000))});
        }
    }

    std::vector<std::pair<int, int64_t>> admitted(_admitted.begin(), _admitted.end());
    std::sort(admitted.begin(), admitted.end());
    for (const auto& [peer, since] : admitted) {
        // A peer already dropped for stalling gets no second verdict in the same call.
        if (dropped.count(peer)) continue;
        const std::string account = account_of(peer);
        if (account.empty()) {
            // The time runs from admission, not from connection, so a long wait in line does not
            // use up the time for identifying.
            if (waits_for_code(peer) || now - since <= UNAUTHENTICATED_TIMEOUT_MS) continue;
            verdicts.push_back({peer, Action::Kick,
                                format_text("Déconnecté : tu ne t'es pas identifié dans les %d minutes.",
                                            static_cast<int>(UNAUTHENTICATED_TIMEOUT_MS / 60'000)),
                                format_text("Serveur dédié : pair %d coupé (non identifié depuis %d s).", peer,
                                            static_cast<int>(UNAUTHENTICATED_TIMEOUT_MS / 1000))});
            continue;
        }
        auto act = _last_activity.find(peer);
        int64_t last = act == _last_activity.end() ? since : act->second;
        if (now - last <= IDLE_TIMEOUT_MS) continue;
        verdicts.push_back({peer, Action::Kick,
                            format_text("Déconnecté pour inactivité (%d minutes sans action).",
                                        static_cast<int>(IDLE_TIMEOUT_MS / 60'000)),
                            format_text("Serveur dédié : pair %d (%s) coupé pour inactivité.", peer, account.c_str())});
    }

    return verdicts;
}

// Unlike check, this takes the peers out of the line or their places at once, so the places are
// free for admit_from_queue right after. Their address shares stay counted until on_disconnected.
std::vector<AdmissionControl::Verdict> AdmissionControl::check_silent(int64_t now) {
    std::vector<Verdict> verdicts;
    const int seconds = static_cast<int>(SILENT_QUEUED_TIMEOUT_MS / 1000);
    // A waiting connection that never said a word is a stray socket, not a player in line.
    for (int peer : _queue) {
        if (_heard.count(peer)) continue;
        auto since = _queued_since.find(peer);
        if (since == _queued_since.end() || now - since->second <= SILENT_QUEUED_TIMEOUT_MS) continue;
        verdicts.push_back(
            {peer,
             Action::Drop,
             {},
             format_text("Serveur dédié : pair %d coupé (file d'attente, muet depuis %d s).", peer, seconds)});
    }
    // Removal waits until the loop above is done, because erasing from _queue while walking it
    // would invalidate the iterators.
    for (const auto& v : verdicts) {
        std::erase(_queue, v.peer);
        _queued_since.erase(v.peer);
    }
    // Silent peers that hold a place lose it only when someone is waiting. The test comes after
    // the removal above, so a line made up only of timed-out silent peers costs nobody a place.
    if (_queue.empty()) return verdicts;
    // Walking a sorted copy lets the loop erase from _admitted as it goes.
    std::vector<std::pair<int, int64_t>> admitted(_admitted.begin(), _admitted.end());
    std::sort(admitted.begin(), admitted.end());
    for (const auto& [peer, since] : admitted) {
        if (_heard.count(peer) || now - since <= SILENT_QUEUED_TIMEOUT_MS) continue;
        verdicts.push_back(
            {peer,
             Action::Drop,
             {},
             format_text("Serveur dédié : pair %d coupé (muet depuis %d s, sa place est attendue).", peer, seconds)});
        _admitted.erase(peer);
    }
    return verdicts;
}

// The tables are emptied together, since a leftover address count would go on using up that
// address's share with no peer left to release it.
void AdmissionControl::clear() {
    _admitted.clear();
    _queue.clear();
    _queued_since.clear();
    _last_activity.clear();
    _congested_since.clear();
    _heard.clear();
    _address_of.clear();
    _slots_by_address.clear();
}

}  // namespace velmora::game
