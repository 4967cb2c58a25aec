#pragma once
// PartyContextMenu: the small window of another player that a click on its name plate opens
// (the HUD's child "PartyContextMenu"): the player's name, "Inviter dans le groupe" (the
// party request, through PartyManager) and "Proposer un échange" (through the hook the
// assembly fills with the trade manager's request). Built once, hidden; each opening names
// the player it is for. Main thread, clients.
#include <functional>
#include <string>

#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class PartyContextMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "PartyContextMenu";
    static constexpr const char* INVITE_TEXT = "Inviter dans le groupe";
    static constexpr const char* TRADE_TEXT = "Proposer un échange";
    static constexpr const char* IN_GROUP_TIP = "Ce joueur est déjà dans ton groupe.";
    static constexpr const char* INVITE_SENT = "Invitation envoyée à %s.";
    static constexpr const char* TRADE_SENT = "Demande d'échange envoyée à %s.";

    struct Hooks {
        // Proposes a trade to the player of `peer` (TradeManager::request_trade).
        std::function<void(engine::Node& from, int peer)> propose_trade;
    };
    static Hooks& hooks();

    PartyContextMenu();
    ~PartyContextMenu() override;

    void open(int peer, const std::string& name);
    int peer() const { return _peer; }
    engine::UiButton* invite_button() const { return _invite; }
    engine::UiButton* trade_button() const { return _trade; }

protected:
    void build_frame() override;

private:
    engine::UiLabel* _title = nullptr;
    engine::UiButton* _invite = nullptr;
    engine::UiButton* _trade = nullptr;
    int _peer = -1;
    std::string _name;
};

}  // namespace velmora::game
