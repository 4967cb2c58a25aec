/*
 * Keeps a queue of recent times per address and compares its length with the allowed share.
 */
#include "game/account/address_share.hpp"

namespace velmora::game {

// Stops at the first recent time, so times must be noted in ascending order. Addresses left
// without times are dropped, which bounds the map.
void AddressShare::prune(int64_t now) {
    for (auto it = _times.begin(); it != _times.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= WINDOW_MS) times.pop_front();
        it = times.empty() ? _times.erase(it) : std::next(it);
    }
}

bool AddressShare::spent(const std::string& address, int64_t now) {
    if (address.empty()) return false;
    prune(now);
    auto it = _times.find(address);
    return it != _times.end() && static_cast<int>(it->second.size()) >= _per_address;
}

void AddressShare::note(const std::string& address, int64_t now) {
    if (!address.empty()) _times[address].push_back(now);
}

}  // namespace velmora::game
