#pragma once
// Currency: sums of sivres, the game's one currency, as purses, banks, sales and costs do
// them. Amounts come from files and from requests, so a sum never wraps around: it stops
// at the largest amount a purse can hold, and a purse never goes below 0. Pure arithmetic,
// used on the server (and offline) by the inventory, the bank and the auction house.
#include <cstdint>
#include <limits>

namespace velmora::game {

class Currency {
public:
    static constexpr int64_t MAX_AMOUNT = std::numeric_limits<int64_t>::max();

    // held + amount, floored at 0 and stopped at MAX_AMOUNT (amount may be negative).
    static constexpr int64_t add(int64_t held, int64_t amount) {
        if (held < 0) held = 0;
        if (amount > 0 && held > MAX_AMOUNT - amount) return MAX_AMOUNT;
        // held >= 0, so held + amount cannot fall below the int64 range for any amount.
        int64_t sum = held + amount;
        return sum < 0 ? 0 : sum;
    }
    // amount × count for prices by the piece, stopped at MAX_AMOUNT; 0 for a count or an
    // amount of 0 or below.
    static constexpr int64_t times(int64_t amount, int64_t count) {
        if (amount <= 0 || count <= 0) return 0;
        if (amount > MAX_AMOUNT / count) return MAX_AMOUNT;
        return amount * count;
    }
};

}  // namespace velmora::game
