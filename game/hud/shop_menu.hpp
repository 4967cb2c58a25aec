#pragma once
// ShopMenu: the vendor's window. The left column lists the rows of the vendor's stock that
// hold an item (icon and price); a press selects one, whose detail shows its tooltip, its
// price against the purse and "Acheter", which asks the bag to buy the row by its place among
// the offered rows. The purchase shows as bought once the purse is down by the price and the
// bag holds one more of the item. Client main thread, a child of the zone's HUD.
#include <memory>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/data/shop_entry.hpp"
#include "game/hud/service_menu.hpp"

namespace velmora::game {

class ShopMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "ShopMenu";
    static constexpr const char* BUY_TEXT = "Acheter";
    static constexpr const char* BOUGHT_TEXT = "Acheté : %s.";

    ShopMenu();
    // The vendor's name, its stock as its record (rows of {"item", "price"}) and the vendor.
    void open(PlayerCharacter* avatar, const std::string& vendor_name, const engine::Variant& stock,
              engine::Node* vendor);
    // The offered rows, in the purchase's order.
    const std::vector<ShopEntry>& rows() const { return _rows; }
    void select(int index);
    void buy();

protected:
    void reset() override { _selected = -1; }
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    std::vector<ShopEntry> _rows;
    int _selected = -1;
};

}  // namespace velmora::game
