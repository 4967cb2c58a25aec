#pragma once
// JewelerMenu: the jeweler's window. The left column lists the bag's gem stacks, then the
// equipment that may carry a gem (worn items marked "E"). A gem stack selected alone offers
// its fusion ("Améliorer": three gems into one of the next rank); an item with a gem offers
// "Retirer la gemme"; an item without one and a gem stack offer "Enchâsser". Each shows its
// cost against the bag and asks the bag, naming the item by uid and the gem by its template
// path; it shows as done once the bag shows the new gem, or the item its new socket.
// Client main thread, a child of the zone's HUD.
#include <cstdint>
#include <string>

#include "game/hud/service_menu.hpp"

namespace velmora::game {

struct GemCost;

class JewelerMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "JewelerMenu";
    static constexpr const char* UPGRADE_TEXT = "Améliorer";
    static constexpr const char* SOCKET_TEXT = "Enchâsser";
    static constexpr const char* UNSOCKET_TEXT = "Retirer la gemme";
    static constexpr const char* UPGRADED_TEXT = "Gemme améliorée.";
    static constexpr const char* SOCKETED_TEXT = "Gemme enchâssée.";
    static constexpr const char* UNSOCKETED_TEXT = "Gemme retirée.";

    JewelerMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    void select_gem(const std::string& path);
    void select_item(int64_t uid);
    void upgrade();
    void socket();
    void unsocket();

protected:
    void reset() override;
    void resolve() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    void add_costs(engine::UiBox& detail, const GemCost& cost) const;
    bool can_pay(const GemCost& cost) const;

    std::string _gem;
    int64_t _item = 0;
};

}  // namespace velmora::game
