#pragma once
// HdvMenu: the client's window of the auction house (the HUD's child "HdvMenu"), opened by
// the auction-house character. Three tabs: buy (a search by text, category and slot kind,
// the summary one row per template in pages, then the offers or lots of the chosen template
// and a purchase that asks twice), sell (a bag item, its lot size and price, the fee, and a
// confirmation when the price is far under what is already on sale) and the player's own
// listings with their time left and their withdrawal. It keeps only the last replies of the
// server and shows every result from the server's answer, never before. The sale item is
// named by uid; connections to the auction house and the bag are owner-bound. Main thread,
// clients.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

class AuctionHouse;
class ItemFilterBar;
class PlayerCharacter;
class PlayerInventory;

class HdvMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "HdvMenu";
    static constexpr int TAB_BUY = 0;
    static constexpr int TAB_SELL = 1;
    static constexpr int TAB_MINE = 2;
    // Summary rows per page: 400 groups in one list would rebuild slowly on every reply.
    static constexpr size_t SUMMARY_PAGE = 40;
    // A little over the server's query interval, so a query sent on time is never dropped.
    static constexpr int64_t PACE_MS = 1050;

    static constexpr const char* TITLE = "Hôtel de vente";
    static constexpr const char* SUBTITLE = "Achète et vends des objets aux autres joueurs";
    static constexpr const char* TAB_BUY_TEXT = "Acheter";
    static constexpr const char* TAB_SELL_TEXT = "Vendre";
    static constexpr const char* TAB_MINE_TEXT = "Mes ventes (%d/%d)";
    static constexpr const char* CARRIED_TIP = "Sivres sur toi";
    static constexpr const char* SEARCH_PLACEHOLDER = "Rechercher un objet...";
    static constexpr const char* ALL_TYPES = "Tous les types";
    static constexpr const char* SEARCH = "Rechercher";
    static constexpr const char* ON_SALE = "Objets en vente (%d)";
    static constexpr const char* NO_GROUP = "Aucun objet ne correspond pour l'instant.";
    static constexpr const char* PAGE = "Page %d/%d";
    static constexpr const char* GROUP_TIP = "%d en vente, dès %s sivres";
    static constexpr const char* PICK_TEMPLATE = "Choisis un objet dans la liste à gauche pour voir toutes ses offres.";
    static constexpr const char* LOTS_TITLE = "Lots en vente (le moins cher de chaque taille)";
    static constexpr const char* OFFERS_TITLE = "Offres (%d), les moins chères d'abord";
    static constexpr const char* LOTS_ON_SALE = "%d lot%s en vente";
    static constexpr const char* NO_LOT = "Aucun lot en vente";
    static constexpr const char* PER_UNIT = "%s l'unité";
    static constexpr const char* YOUR_OFFER = "Ton offre";
    static constexpr const char* BY_SELLER = "par %s";
    static constexpr const char* REQUIRED_LEVEL = "Niv. %d";
    static constexpr const char* WITHDRAWN_IN = "Retirée dans %s";
    static constexpr const char* PICK_OFFER = "Clique sur une offre en dessous pour voir son jet et l'acheter.";
    static constexpr const char* PICK_FIRST =
        "Choisis un objet à gauche, puis une de ses offres en dessous.\nLes sivres sont pris sur toi ; le vendeur les "
        "reçoit dans sa banque.";
    static constexpr const char* PRICE = "Prix";
    static constexpr const char* SO_PER_UNIT = "soit %s l'unité";
    static constexpr const char* SOLD_BY = "Vendu par %s";
    static constexpr const char* YOU_HAVE = "Tu as %s sivres";
    static constexpr const char* OWN_HINT = "C'est ton offre : retire-la depuis « Mes ventes ».";
    static constexpr const char* BUY = "Acheter";
    static constexpr const char* CONFIRM_BUY = "Confirmer (%s)";
    static constexpr const char* KIND_POTION = "Potion";
    static constexpr const char* KIND_RESOURCE = "Ressource";
    static constexpr const char* KIND_EQUIPMENT = "Équipement";
    static constexpr const char* KIND_COSMETIC = "Cosmétique (%s)";
    static constexpr const char* KIND_LEVEL = "%s - niveau %d";
    static constexpr const char* COSMETIC_LINE = "Cosmétique : change seulement l'apparence, aucun bonus.";
    static constexpr const char* BAG_TITLE = "Ton sac";
    static constexpr const char* NOTHING_TO_SELL =
        "Rien à vendre dans ton sac (les objets portés et les objets de quête ne se vendent pas).";
    static constexpr const char* NO_MATCH = "Aucun objet ne correspond à \"%s\".";
    static constexpr const char* SELL_HELP =
        "Clique sur un objet de ton sac pour le mettre en vente.\nTaxe de mise en vente : %d %% du prix, jamais "
        "rendue. %d offres au plus en même temps.\nUne offre reste %d jours : sans acheteur, l'objet est déposé dans "
        "ta banque.";
    static constexpr const char* LOT_SIZE = "Taille du lot";
    static constexpr const char* LOWEST_LOT = "Lot de %d le moins cher en vente : %s sivres";
    static constexpr const char* NO_LOWEST_LOT = "Aucun lot de %d en vente en ce moment.";
    static constexpr const char* LOWEST_UNIT = "Moins cher actuellement en vente : %s sivres l'unité";
    static constexpr const char* NOBODY_SELLS = "Personne ne vend cet objet en ce moment.";
    static constexpr const char* LOT_PRICE = "Prix du lot de %d (sivres)";
    static constexpr const char* QUANTITY = "Quantité";
    static constexpr const char* TOTAL_PRICE = "Prix total (sivres)";
    static constexpr const char* FEE = "Taxe de mise en vente : %s sivres (payée maintenant, jamais rendue)";
    static constexpr const char* SELL_LOT = "Mettre en vente un lot de %d";
    static constexpr const char* SELL = "Mettre en vente";
    static constexpr const char* LOW_PRICE =
        "%s sivres, c'est moins d'un dixième de l'offre la moins chère (%s sivres). Mettre en vente quand même ?";
    static constexpr const char* CONFIRM = "Confirmer";
    static constexpr const char* CANCEL = "Annuler";
    static constexpr const char* MINE_TITLE = "Tes offres en cours";
    static constexpr const char* NOTHING_MINE =
        "Tu n'as rien en vente. Va dans l'onglet « Vendre » pour proposer un objet.";
    static constexpr const char* MINE_HELP =
        "Quand un joueur achète un de tes objets, les sivres arrivent dans ta banque et tu es prévenu dans le chat "
        "(même si tu n'étais pas connecté).\nSans acheteur au bout de %d jours, l'objet est retiré et déposé dans ta "
        "banque.";
    static constexpr const char* FOR_SALE_AT = "En vente pour %s sivres";
    static constexpr const char* AUTO_WITHDRAW = "Retirée automatiquement dans %s (l'objet ira dans ta banque)";
    static constexpr const char* WITHDRAW = "Retirer de la vente";
    static constexpr const char* DAYS = "%d jour%s";
    static constexpr const char* HOURS = "%d h";
    static constexpr const char* UNDER_AN_HOUR = "moins d'une heure";

    HdvMenu();
    ~HdvMenu() override;

    // Opens on the buy tab for the player's bag; the search is kept from the last opening.
    void open(PlayerCharacter* player);

    // What the window's controls do (tests use them too).
    void select_tab(int tab);
    void set_search_text(const std::string& text);
    void choose_category(size_t index);  // in AuctionHouse::CATEGORIES
    void choose_slot(int slot);          // a slot kind number, -1 for all
    void search();
    void select_template(const std::string& path);
    void show_page(size_t page);
    void select_lot(int64_t size);
    void select_listing(int64_t id);
    void press_buy();
    void choose_sell_item(int64_t uid);
    void choose_lot_size(int64_t size);
    void press_sell();
    void confirm_sell();
    void cancel_sell();
    void press_withdraw();

    // "60 jours", "24 h", "moins d'une heure": days and hours rounded up.
    static std::string duration_text(int64_t seconds);
    // A summary row's tooltip: the lowest unit price rounded up, since nothing sells for less.
    static std::string group_tooltip(int64_t count, double min_price);

    int tab() const { return _tab; }
    const engine::Variant& summary() const { return _summary; }
    const engine::Variant& mine() const { return _mine; }
    const engine::Variant& results() const { return _results; }
    const std::string& selected_template() const { return _selected_template; }
    int64_t selected_lot() const { return _selected_lot; }
    int64_t selected_listing_id() const;
    bool buy_armed() const { return _confirm_buy; }
    int64_t sell_uid() const { return _sell_uid; }
    int64_t sell_lot() const { return _sell_lot; }
    int64_t lowest_unit_price() const { return _lowest_unit_price; }
    bool sell_confirm_open() const { return _confirm_sale; }
    size_t page() const { return _page; }
    std::string mine_tab_label() const;
    std::string message() const;
    std::string fee_text() const;
    engine::UiNumberField* price_field() const { return _price_field; }
    engine::UiNumberField* quantity_field() const { return _quantity_field; }
    engine::UiButton* buy_button() const { return _buy_button; }
    // The lot sizes the buy tab lists for the chosen template, in order.
    const std::vector<int64_t>& shown_lots() const { return _shown_lots; }

protected:
    void build_frame() override;

private:
    PlayerInventory* _bag() const;
    AuctionHouse* _house() const;
    bool _is_mine(const engine::Variant& listing) const;
    void _refresh();
    void _build_buy(engine::UiBox& content);
    void _build_summary(engine::UiBox& column);
    void _build_offers(engine::UiBox& column);
    void _build_detail(engine::UiBox& column);
    void _build_sell(engine::UiBox& content);
    // Rebuilds after the event being handled (a list choosing rebuilds its own row).
    void _refresh_later();
    void _rebuild_sell_grid();
    void _build_sell_form(engine::UiBox& column, const ItemData& item);
    void _build_mine(engine::UiBox& content);
    void _update_fee();
    // The lowest price already on sale that a sale of this quantity competes with; -1: none.
    int64_t _competing_price(const ItemData& item, int64_t quantity) const;
    void _send_sale(int64_t quantity, int64_t price);
    // One query of a kind per interval, as the server takes them; a later one waits.
    struct Pace {
        int64_t last_ms = -1;
        engine::Variant pending;
        bool waiting = false;
    };
    void _ask(Pace& pace, const engine::Variant& filters);
    void _on_summary(const engine::Variant& summary, const engine::Variant& mine);
    void _on_listings(const engine::Variant& results, const engine::Variant& mine);
    void _on_result(bool ok, const std::string& text);
    void _on_bag_changed();
    void _say(const std::string& text, bool ok);
    const ItemData* _sell_item() const;

    engine::NodeRef<PlayerCharacter> _player;
    int _tab = TAB_BUY;
    engine::Variant _summary = engine::Variant::array();
    engine::Variant _mine = engine::Variant::array();
    engine::Variant _results = engine::Variant::array();
    std::string _selected_template;
    int64_t _selected_lot = 0;
    engine::Variant _selected_listing;
    bool _confirm_buy = false;
    std::string _search_text;
    std::string _search_category;
    int _search_slot = -1;
    size_t _page = 0;
    int64_t _sell_uid = 0;
    std::string _price_check_template;
    int64_t _lowest_unit_price = -1;
    double _lowest_unit_exact = -1;
    std::map<int64_t, int64_t> _lowest_lot_price;
    int64_t _sell_lot = 1;
    std::vector<int64_t> _shown_lots;
    Pace _browse_pace;
    Pace _summary_pace;
    std::string _message_text;
    bool _message_ok = true;
    // A sale far under the lowest offer, waiting for its confirming press.
    bool _confirm_sale = false;
    int64_t _pending_quantity = 0;
    int64_t _pending_price = 0;
    // A price or quantity the player typed, kept over the rebuilds of the same form.
    struct TypedForm {
        int64_t uid = 0;
        int64_t lot = 0;
        int64_t preset = 0;
        std::string price;
        std::string quantity;
    };
    TypedForm _typed;
    // The sell filter bar while the content is rebuilt (it keeps its search and sort).
    std::unique_ptr<engine::Node> _filter_holder;

    engine::UiLabel* _carried = nullptr;
    std::vector<engine::UiButton*> _tabs;
    engine::UiBox* _content = nullptr;
    engine::UiLabel* _message = nullptr;
    ItemFilterBar* _sell_filter = nullptr;
    engine::UiBox* _sell_grid = nullptr;
    engine::UiNumberField* _price_field = nullptr;
    engine::UiNumberField* _quantity_field = nullptr;
    engine::UiLabel* _fee_label = nullptr;
    engine::UiButton* _buy_button = nullptr;
};

}  // namespace velmora::game
