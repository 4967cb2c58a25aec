#pragma once
// SocialMenu: the social window the HUD's social button opens (the HUD's child
// "SocialMenu"): the players online as the server's social list names them (name, level,
// zone, whether in the own group), each with "Inviter" (the party request) and "Échanger"
// (through the party menu's trade hook). It asks the server for the list when it opens and
// on its refresh button, no more often than the server answers. Main thread, clients.
#include "engine/core/variant.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class SocialMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "SocialMenu";
    static constexpr const char* TITLE = "Social";
    static constexpr const char* SUBTITLE = "Joueurs connectés";
    static constexpr const char* REFRESH = "Actualiser";
    static constexpr const char* INVITE = "Inviter";
    static constexpr const char* TRADE = "Échanger";
    static constexpr const char* IN_GROUP = "Dans ton groupe";
    static constexpr const char* NOBODY = "Personne d'autre n'est connecté.";
    // Rows drawn at most, whatever the list holds.
    static constexpr size_t MAX_ROWS = 50;

    SocialMenu();
    ~SocialMenu() override;

    void open();
    void show_list(const engine::Variant& players);

protected:
    void build_frame() override;

private:
    engine::UiBox* _rows = nullptr;
};

}  // namespace velmora::game
