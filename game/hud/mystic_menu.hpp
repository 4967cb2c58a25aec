#pragma once
// MysticMenu: the mystic's reroll window. The left column lists the bag's equipment that
// may be rerolled; a press selects one, whose detail lists its rerollable lines. A line
// chosen shows the reroll's cost against the bag and "Régénérer", which asks twice (the first
// press arms it) and then asks the bag to reroll that line of the item named by uid. The
// result is announced once the item arrives changed. Client main thread, a child of the
// zone's HUD.
#include <cstdint>
#include <string>

#include "game/hud/service_menu.hpp"

namespace velmora::game {

class MysticMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "MysticMenu";
    static constexpr const char* REROLL_TEXT = "Régénérer";
    static constexpr const char* CONFIRM_TEXT = "Confirmer la régénération";
    static constexpr const char* REROLLED_TEXT = "Ligne régénérée.";

    MysticMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    void select_item(int64_t uid);
    void select_stat(const std::string& stat);
    void reroll();

protected:
    void reset() override;
    void resolve() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    int64_t _item = 0;
    std::string _stat;
    bool _armed = false;
};

}  // namespace velmora::game
