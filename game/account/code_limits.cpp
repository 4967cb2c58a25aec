/*
 * Keeps the question apart from the count: the refusal methods return a message or an empty string
 * and add nothing, while the note methods record the event. A caller therefore asks
 * request_refusal, then reset_refusal for a reset, and notes what it lets through. Old times are
 * dropped when a limit is next asked about, so no timer is needed.
 */
#include "game/account/code_limits.hpp"

namespace velmora::game {

// Times are pushed in arrival order, so the scan can stop at the first one still inside the
// window. An entry exactly `window` old is dropped: with an hour, 0 is gone at 3'600'000.
void CodeLimits::prune(std::deque<int64_t>& times, int64_t now, int64_t window) {
    while (!times.empty() && now - times.front() >= window) times.pop_front();
}

std::string CodeLimits::request_refusal(int peer, const std::string& email, int64_t now, const std::string& client) {
    auto peer_it = _codes_by_peer.find(peer);
    if (peer_it != _codes_by_peer.end() && peer_it->second >= MAX_CODES_PER_PEER) return PEER_LIMIT;
    auto last = _last_code_by_email.find(email);
    if (last != _last_code_by_email.end() && now - last->second < RESEND_COOLDOWN_MS) return COOLDOWN;
    prune(_code_times, now, HOUR_MS);
    if (static_cast<int>(_code_times.size()) >= MAX_CODES_PER_HOUR || _client_share.spent(client, now))
        return SERVER_LIMIT;
    return {};
}

std::string CodeLimits::reset_refusal(const std::string& email, int64_t now) {
    auto it = _reset_times.find(email);
    if (it == _reset_times.end()) return {};
    prune(it->second, now, DAY_MS);
    // The list spans a day, so the last hour is counted apart: 5 recent resets refuse even when
    // the day holds fewer than 10.
    int last_hour = 0;
    for (int64_t t : it->second)
        if (now - t < HOUR_MS) ++last_hour;
    if (last_hour >= MAX_RESETS_PER_ADDRESS_HOUR || static_cast<int>(it->second.size()) >= MAX_RESETS_PER_ADDRESS_DAY)
        return ADDRESS_LIMIT;
    return {};
}

void CodeLimits::note_request(int peer, const std::string& email, int64_t now, const std::string& client) {
    ++_codes_by_peer[peer];
    _client_share.note(client, now);
    _last_code_by_email[email] = now;
    _code_times.push_back(now);
}

void CodeLimits::note_reset(const std::string& email, int64_t now) { _reset_times[email].push_back(now); }

bool CodeLimits::note_wrong_reset(const std::string& email, int64_t now) {
    auto& times = _wrong_resets[email];
    prune(times, now, HOUR_MS);
    times.push_back(now);
    return static_cast<int>(times.size()) >= MAX_WRONG_RESET_CODES;
}

bool CodeLimits::reset_guesses_spent(const std::string& email, int64_t now) {
    auto it = _wrong_resets.find(email);
    if (it == _wrong_resets.end()) return false;
    prune(it->second, now, HOUR_MS);
    return static_cast<int>(it->second.size()) >= MAX_WRONG_RESET_CODES;
}

}  // namespace velmora::game
