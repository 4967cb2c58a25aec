#pragma once
// BankMenu: the client's window of the account bank (the HUD's child "BankMenu"), opened by
// the banker. It shows the bound bag and the bank side by side, each by category with its
// filter bar and its transfer button, and a currency bar above them, and moves items and
// sivres through BankManager's requests. It decides nothing: it shows a success only once a
// bank state from the server shows the change, and follows the bank states (asked for or
// pushed by the auction house) and the bag's changes. Bag items are named by uid, bank
// entries by index with their template and quantity. Main thread, clients.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
class UiNumberField;
}  // namespace velmora::engine

namespace velmora::game {

class BankManager;
class ItemFilterBar;
class PlayerCharacter;
class PlayerInventory;

class BankMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "BankMenu";
    static constexpr const char* TITLE = "Banque";
    static constexpr const char* SUBTITLE = "Tes objets et tes sivres, accessibles depuis tous tes personnages";
    static constexpr const char* CARRIED = "Sur toi : %d";
    static constexpr const char* BANKED = "En banque : %d";
    static constexpr const char* DEPOSIT = "Déposer →";
    static constexpr const char* WITHDRAW = "← Retirer";
    static constexpr const char* BAG_TITLE = "Ton sac";
    static constexpr const char* BANK_TITLE = "Ta banque";
    static constexpr const char* DEPOSIT_ALL = "Tout déposer (%d) →";
    static constexpr const char* DEPOSIT_ALL_TIP =
        "Dépose en banque tous les objets affichés (onglet et recherche en cours), piles entières.";
    static constexpr const char* WITHDRAW_ALL = "← Tout retirer (%d)";
    static constexpr const char* WITHDRAW_ALL_TIP =
        "Remet dans ton sac tous les objets affichés (onglet et recherche en cours), piles entières.";
    static constexpr const char* NO_MATCH = "Aucun objet ne correspond à \"%s\" dans cette catégorie.";
    static constexpr const char* EMPTY = "Rien dans cette catégorie.";
    static constexpr const char* ASK_DEPOSIT = "Déposer combien de \"%s\" ?";
    static constexpr const char* ASK_WITHDRAW = "Retirer combien de \"%s\" ?";
    static constexpr const char* DEPOSITED = "%s déposé en banque.";
    static constexpr const char* WITHDRAWN = "%s retiré de la banque.";
    static constexpr const char* DEPOSITED_MANY = "%d objet(s) déposé(s) en banque.";
    static constexpr const char* WITHDRAWN_MANY = "%d objet(s) retiré(s) de la banque.";
    static constexpr const char* SIVRES_DEPOSITED = "%d sivres déposés en banque.";
    static constexpr const char* SIVRES_WITHDRAWN = "%d sivres retirés de la banque.";
    static constexpr const char* WAITING = "Demande envoyée…";
    static constexpr const char* UNCHANGED = "La banque n'a rien changé : la demande a été refusée.";
    static constexpr const char* CONFIRM = "Confirmer";
    static constexpr const char* CANCEL = "Annuler";

    BankMenu();
    ~BankMenu() override;

    // Binds the player's bag, shows the window at once with the last bank state and asks
    // the server for the current one.
    void open(PlayerCharacter* player);

    // What the window's controls do, by hand (tests use them too).
    void choose_bag_category(ItemData::Category category);
    void choose_bank_category(ItemData::Category category);
    void press_bag_item(int64_t uid);
    void press_bank_entry(size_t index);
    void press_deposit_all();
    void press_withdraw_all();
    void press_deposit_sivres();
    void press_withdraw_sivres();
    void confirm_quantity();
    void cancel_quantity();

    // The whole number a French player means by what is typed: spaces and dots group the
    // thousands ("1.000" is a thousand, "1 500 000" a million and a half), a comma starts the
    // fraction, which is dropped. Clamped to the field's range; no number gives its value.
    static int64_t typed_whole(const engine::UiNumberField& field);
    // Keeps what the player typed in the field: the field rewrites its text as it reads it
    // when the focus leaves (a press on the button beside it), and "1.000" would come back
    // as 1. `typed_whole` reads the kept text while the rewrite is all that changed it.
    static void keep_typed(engine::UiNumberField& field);

    // Last bank state received, and the tiles last drawn (bag uids, bank indices).
    const engine::Variant& bank_items() const { return _items; }
    int64_t banked_sivres() const { return _sivres; }
    const std::vector<int64_t>& shown_bag() const { return _shown_bag; }
    const std::vector<size_t>& shown_bank() const { return _shown_bank; }
    bool prompt_open() const;
    engine::UiNumberField* prompt_field() const { return _prompt_field; }
    engine::UiNumberField* deposit_field() const { return _deposit_field; }
    engine::UiNumberField* withdraw_field() const { return _withdraw_field; }
    std::string message() const;

protected:
    void build_frame() override;

private:
    struct Row {
        std::shared_ptr<ItemData> item;  // null when the entry cannot be built
        std::string tooltip;
    };
    PlayerInventory* _bag() const;
    void _on_bank_state(const engine::Variant& items, int64_t sivres);
    void _rebuild_rows();
    void _draw_purse();
    void _draw_bag();
    void _draw_bank();
    void _ask_quantity(const std::string& title, int64_t maximum, std::function<void(int64_t)> action);
    // A request went out: its success text shows once a bank state differs from this one.
    void _sent(const std::string& success);
    void _say(const std::string& text, bool ok);

    engine::NodeRef<PlayerCharacter> _player;
    BankManager* _bank = nullptr;
    engine::Variant _items = engine::Variant::array();
    int64_t _sivres = 0;
    std::vector<Row> _rows;
    std::unordered_map<std::string, Row> _bank_cache;
    ItemData::Category _bag_category = ItemData::Category::EQUIPMENT;
    ItemData::Category _bank_category = ItemData::Category::EQUIPMENT;
    std::vector<int64_t> _shown_bag;
    std::vector<size_t> _shown_bank;
    std::function<void(int64_t)> _prompt_action;
    std::string _pending;
    engine::Variant _pending_from;

    engine::UiLabel* _carried = nullptr;
    engine::UiLabel* _banked = nullptr;
    engine::UiNumberField* _deposit_field = nullptr;
    engine::UiNumberField* _withdraw_field = nullptr;
    engine::UiBox* _bag_tabs = nullptr;
    engine::UiBox* _bank_tabs = nullptr;
    ItemFilterBar* _bag_filter = nullptr;
    ItemFilterBar* _bank_filter = nullptr;
    engine::UiButton* _deposit_all = nullptr;
    engine::UiButton* _withdraw_all = nullptr;
    engine::UiBox* _bag_list = nullptr;
    engine::UiBox* _bank_list = nullptr;
    engine::UiBox* _prompt = nullptr;
    engine::UiLabel* _prompt_title = nullptr;
    engine::UiNumberField* _prompt_field = nullptr;
    engine::UiLabel* _message = nullptr;
};

}  // namespace velmora::game
