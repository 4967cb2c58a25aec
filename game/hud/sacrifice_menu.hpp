#pragma once
// SacrificeMenu: the librarian's window. The left column lists the bag's equipment; the
// first press picks the item to raise (a pet only once it reached its feeding cap), and then
// only the copies of its template that may be sacrificed to it (never the target, never more
// than SACRIFICE_SLOT_COUNT) are offered; a press stages one. The detail shows the target,
// its five places (a staged copy leaves on a press), the preview of every stat line before
// and after with its cap, "Changer d'objet" and "Sacrifier", which asks the bag to sacrifice
// those uids to the target's uid; it shows as done once none of the copies is left in the
// bag. Online the window then returns to the choice of a target; offline the improved target
// stays chosen. Client main thread, a child of the zone's HUD.
#include <cstdint>
#include <vector>

#include "game/hud/service_menu.hpp"

namespace velmora::game {

class SacrificeMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "SacrificeMenu";
    static constexpr int SACRIFICE_SLOT_COUNT = 5;
    static constexpr const char* SACRIFICE_TEXT = "Sacrifier";
    static constexpr const char* SACRIFICED_TEXT = "%d objet(s) sacrifié(s) : %s amélioré !";
    static constexpr const char* SLOTS_FULL_TEXT = "Emplacements de sacrifice pleins.";
    static constexpr const char* PET_NOT_MAXED_TEXT =
        "Ce familier doit d'abord atteindre son plafond de nourrissage (%d / %d) pour être overmax.";
    static constexpr const char* PREVIEW_LINE = "%s → %s  (plafond %s)";

    SacrificeMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    // The target when none is chosen, else a copy staged.
    void press_item(int64_t uid);
    void remove_sacrifice(int64_t uid);
    void change_target();
    void sacrifice();
    int64_t target() const { return _target; }
    const std::vector<int64_t>& staged() const { return _copies; }

protected:
    void reset() override;
    void resolve() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    void add_preview(engine::UiBox& detail, const ItemData& target) const;

    int64_t _target = 0;
    std::vector<int64_t> _copies;
};

}  // namespace velmora::game
