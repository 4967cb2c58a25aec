#pragma once
// TradeMenu: the window of an open trade (the HUD's child "TradeMenu"), bound to the local
// player's bag. It opens by itself when the server starts a trade and closes when the trade
// completes or ends (then the dialogue box tells why). It shows the bag by category, the
// own offer of up to OFFER_SLOT_COUNT entries and its sivres, the partner's offer as the
// server last sent it, both ready states, and the cancel and ready buttons. It decides
// nothing: each change goes to the server as a whole new offer. Main thread, clients.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class Timer;
class UiBox;
class UiButton;
class UiLabel;
class UiNumberField;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;
class TradeManager;

class TradeMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "TradeMenu";
    static constexpr size_t OFFER_SLOT_COUNT = 8;
    static constexpr const char* TITLE = "Échange";
    static constexpr const char* SUBTITLE = "avec %s";
    static constexpr const char* BAG_SECTION = "Ton sac";
    static constexpr const char* BAG_HINT = "Clique sur un objet pour le proposer.";
    static constexpr double SIVRES_TYPING_DELAY = 0.6;
    static constexpr const char* QUANTITY_TITLE = "Quantité : %s";
    static constexpr const char* OWN_CARD = "Ta proposition";
    static constexpr const char* PARTNER_CARD = "Proposition de %s";
    static constexpr const char* READY_LINE = "✓ Prêt";
    static constexpr const char* NOT_READY_LINE = "Pas encore prêt";
    static constexpr const char* READY_BUTTON = "Je suis prêt";
    static constexpr const char* UNREADY_BUTTON = "Prêt ✓ — cliquer pour annuler";
    static constexpr const char* CANCEL_BUTTON = "Annuler l'échange";
    static constexpr const char* FULL_OFFER = "%d objets au plus par échange.";
    static constexpr const char* NOTHING_TO_OFFER = "Rien à proposer dans cette catégorie.";
    static constexpr const char* CARRIED = "sur %s";
    static constexpr const char* HINT =
        "Quand les deux propositions te conviennent, déclare-toi prêt : l'échange se fait dès que vous l'êtes tous "
        "les deux. Changer une proposition annule le prêt des deux côtés.";

    TradeMenu();
    ~TradeMenu() override;

    // Binds the window to the local avatar's bag and to the trade manager's signals.
    void setup(PlayerCharacter* player);
    // A trade the server started: the window opens on it (the HUD makes the window at the
    // first trade of its zone, then the window follows the signals itself).
    void show_trade(int trade_id, int partner, const std::string& name);

    int trade_id() const { return _trade_id; }
    // Digits grouped by three with a space: 1234567 -> "1 234 567".
    static std::string format_amount(int64_t amount);

    // What the window's controls do, by hand (tests and the headless bot use them too).
    // A stack larger than one opens the quantity prompt; `add_entry` offers a quantity at once.
    void offer_item(int64_t uid);
    void add_entry(int64_t uid, int64_t quantity);
    // The prompt's "Proposer": the typed quantity, if the item is still in the bag.
    void confirm_quantity();
    bool quantity_prompt_open() const;
    // The currency field's text as typed: sent after a quiet SIVRES_TYPING_DELAY.
    void type_sivres(const std::string& text);
    bool typing_pending() const;
    void withdraw_item(size_t index);
    void set_sivres(int64_t amount);
    void press_ready();
    void press_cancel();

protected:
    void build_frame() override;

private:
    struct Entry {
        int64_t uid = 0;
        int64_t quantity = 1;
    };

    void redraw();
    void send_offer();
    void close_trade();
    void on_bag_changed();
    void _send_typed_sivres();
    const ItemData* bag_item(int64_t uid) const;

    engine::NodeRef<PlayerCharacter> _player;
    engine::NodeRef<TradeManager> _trades;
    engine::UiLabel* _title = nullptr;
    engine::UiLabel* _subtitle = nullptr;
    engine::UiBox* _tabs = nullptr;
    engine::UiBox* _bag = nullptr;
    engine::UiBox* _own = nullptr;
    engine::UiBox* _theirs = nullptr;
    engine::UiLabel* _own_status = nullptr;
    engine::UiLabel* _their_status = nullptr;
    engine::UiLabel* _their_title = nullptr;
    engine::UiLabel* _own_sivres = nullptr;
    engine::UiLabel* _their_sivres = nullptr;
    engine::UiLabel* _message = nullptr;
    engine::UiButton* _ready = nullptr;
    engine::UiNumberField* _sivres_field = nullptr;
    engine::Timer* _typing = nullptr;
    engine::UiPanel* _prompt = nullptr;
    engine::UiLabel* _prompt_title = nullptr;
    engine::UiNumberField* _prompt_field = nullptr;
    int64_t _prompt_uid = 0;
    int _trade_id = -1;
    int _partner = -1;
    std::string _partner_name;
    std::vector<Entry> _offer;
    int64_t _sivres = 0;
    std::vector<ItemData> _their_items;
    int64_t _their_amount = 0;
    bool _own_ready = false;
    bool _their_ready = false;
    ItemData::Category _category = ItemData::Category::EQUIPMENT;
};

}  // namespace velmora::game
