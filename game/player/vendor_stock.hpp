#pragma once
// VendorStock: what the inventory's purchase asks of the vendor it buys from: the rows of
// its stock, empty rows included (the purchase counts only the rows that hold an item). The
// vendor implements it beside its node class (the hud folder stands above this one); the
// server finds the vendor by class and node name and reads it through dynamic_cast. Main
// thread, the authority.
#include <vector>

#include "game/data/shop_entry.hpp"

namespace velmora::game {

class VendorStock {
public:
    static constexpr const char* CLASS_NAME = "Vendeuse";

    virtual ~VendorStock() = default;
    virtual const std::vector<ShopEntry>& shop_stock() const = 0;
};

}  // namespace velmora::game
