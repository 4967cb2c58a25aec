#pragma once
// AddressShare: one address's part of a server-wide hourly cap (codes sent, guest accounts
// made), so that a single client using up its share leaves the rest of the cap to
// everyone else. Kept by CodeLimits and GuestAccounts on the dedicated server; memory only;
// times are millisecond ticks. An empty address (a process asking itself) has no share.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace velmora::game {

class AddressShare {
public:
    static constexpr int64_t WINDOW_MS = 3'600'000;

    explicit AddressShare(int per_address) : _per_address(per_address) {}

    // Whether the address has used its share within the last hour.
    bool spent(const std::string& address, int64_t now);
    void note(const std::string& address, int64_t now);

private:
    void prune(int64_t now);

    int _per_address;
    std::map<std::string, std::deque<int64_t>> _times;
};

}  // namespace velmora::game
