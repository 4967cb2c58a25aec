#pragma once
// AuctionHouse: the child "AuctionHouse" of the network manager on every peer, where players
// list bag items for a price in sivres, buy what others listed and withdraw their own
// listings. All state lives on the server in the auction file (AuctionFile), kept in memory
// once read; every change that also touches a character or a bank file goes through the
// commit journal together with the auction file, so that an item or a sivre is never both
// sold and kept, nor paid and lost. Sales are paid into the seller's account bank, and
// unsold items go back there after LISTING_DURATION; sellers hear of both by a chat line,
// at once or at their next world entry. The queries are AuctionQueries. On a client it sends
// the requests and turns the replies into signals for the auction window. Main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/save/commit_journal.hpp"
#include "game/trade/auction_file.hpp"

namespace velmora::game {

class ItemData;
class PlayerInventory;

class AuctionHouse : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "AuctionHouse";
    static constexpr int MAX_LISTINGS_PER_ACCOUNT = 20;
    static constexpr int64_t MAX_PRICE = 100000000;
    static constexpr int64_t NOTICE_DELAY_MS = 4000;
    static constexpr int LISTING_DURATION_DAYS = 60;
    static constexpr int64_t LISTING_DURATION = int64_t{LISTING_DURATION_DAYS} * 24 * 3600;
    static constexpr double EXPIRY_CHECK_INTERVAL = 60.0;
    // Per-peer intervals: a change (sale, purchase, withdrawal), a query.
    static constexpr int64_t CHANGE_INTERVAL_MS = 250;
    static constexpr int64_t QUERY_INTERVAL_MS = 1000;
    static constexpr const char* TRADER_CLASS = "HotelDeVente";
    static constexpr double LISTING_FEE_PERCENT = 2.0;
    // The only quantities a stackable item is listed in.
    static constexpr std::array<int64_t, 3> LOT_SIZES = {1, 10, 100};
    struct Category {
        const char* key;  // the search filter's `category`
        const char* label;
    };
    static constexpr std::array<Category, 5> CATEGORIES = {{{"", "Tout"},
                                                            {"equipment", "Équipements"},
                                                            {"cosmetic", "Cosmétiques"},
                                                            {"potion", "Potions"},
                                                            {"resource", "Ressources"}}};

    static constexpr const char* CANNOT_SELL = "Cet objet ne peut pas être mis en vente.";
    static constexpr const char* BAD_PRICE = "Prix invalide (entre 1 et %s sivres).";
    static constexpr const char* BAD_QUANTITY = "Quantité invalide.";
    static constexpr const char* BAD_LOT = "Les ressources et les potions se vendent par lots de 1, 10 ou 100.";
    static constexpr const char* TOO_MANY =
        "Tu as déjà %d objets en vente : retires-en un ou attends qu'il soit vendu.";
    static constexpr const char* NO_FEE = "Il te faut %s sivres sur toi pour la taxe de mise en vente.";
    static constexpr const char* NOT_IN_BAG = "Cet objet n'est plus dans ton sac.";
    static constexpr const char* SOLD = "%s mis en vente pour %s sivres (taxe : %s sivres).";
    static constexpr const char* GONE = "Cet objet n'est plus en vente.";
    static constexpr const char* OWN =
        "Tu ne peux pas acheter ton propre objet : retire-le de la vente depuis « Mes ventes ».";
    static constexpr const char* PRICE_CHANGED = "Le prix de cet objet a changé, recharge la liste.";
    static constexpr const char* SHORT = "Il te manque %s sivres sur toi.";
    static constexpr const char* NO_ITEM = "Cet objet n'existe plus.";
    static constexpr const char* BOUGHT = "Tu as acheté %s pour %s sivres.";
    static constexpr const char* SELLER_FULL = "Le vendeur ne peut plus rien recevoir en banque : achat impossible.";
    static constexpr const char* NO_LISTING = "Cette vente n'existe plus.";
    static constexpr const char* CANCELLED = "%s retiré de la vente et rendu dans ton sac.";
    static constexpr const char* UNAVAILABLE = "L'hôtel de vente est indisponible pour le moment, réessaie plus tard.";
    static constexpr const char* SALE_NOTICE =
        "Hôtel de vente : %s a acheté ton objet %s pour %s sivres, versés dans ta banque.";
    static constexpr const char* EXPIRY_NOTICE =
        "Hôtel de vente : personne n'a acheté ton objet %s en %d jours, il a été déposé dans ta banque.";
    static constexpr const char* ABSENT_SUFFIX = " (pendant ton absence)";

    struct ServerHooks {
        std::function<PlayerInventory*(int peer)> bag_of;
        std::function<std::string(int peer)> account_of;
        std::function<std::string(int peer)> name_of;
        // An auction-house NPC stands within reach of the peer's avatar, in its zone.
        std::function<bool(int peer)> near_trader;
        std::function<void(int peer)> mark_active;
        std::function<std::optional<CommitJournal::FileChange>(int peer)> character_file;
        std::function<void(int peer)> saved;
        // The first connected peer playing a character of the account (0 for none).
        std::function<int(const std::string& account)> online_peer;
        std::function<void(int peer, const std::string& text)> system_message;
        // The account's new bank, to its online player's bank window.
        std::function<void(int peer, const engine::Variant& bank)> push_bank;
        std::function<void(int peer, const std::string& method, const engine::Variant& args)> outbox;
        std::function<int64_t()> now_ms;
        std::function<int64_t()> unix_now;
        // A seller's bank (empty: as SaveManager reads it).
        std::function<std::optional<engine::Variant>(const std::string& account)> read_bank;
        // The account a former guest name became; empty when it names no conversion.
        std::function<std::string(const std::string& account)> renamed_to;
    };

    AuctionHouse();
    explicit AuctionHouse(AuctionFile file);
    ~AuctionHouse() override;

    ServerHooks& server_hooks() { return _hooks; }
    void set_journal(CommitJournal* journal) { _journal = journal; }
    AuctionFile& file() { return _file; }

    // --- helpers shared with the window --------------------------------------------------
    // (price × 2 + 99) / 100 in whole numbers, at least 1.
    static int64_t listing_fee(int64_t price);
    static bool can_sell(const ItemData* item);
    static bool uses_lots(const ItemData* item);
    // Digits in groups of three separated by spaces: 1234567 reads "1 234 567".
    static std::string format_sivres(int64_t amount);

    // --- client ------------------------------------------------------------------------------
    engine::Signal<engine::Variant, engine::Variant> listings_received;  // results, mine
    engine::Signal<engine::Variant, engine::Variant> summary_received;   // summary, mine
    engine::Signal<bool, std::string> action_result;                     // ok, translated text

    void request_browse(const engine::Variant& filters);
    void request_summary(const engine::Variant& filters);
    void request_sell(const ItemData* item, int64_t quantity, int64_t price);
    void request_buy(int64_t listing_id, int64_t expected_price);
    void request_cancel(int64_t listing_id);

    // --- server ------------------------------------------------------------------------------
    void try_browse(int peer, const engine::Variant& filters);
    void try_summary(int peer, const engine::Variant& filters);
    void try_sell(int peer, int64_t uid, int64_t quantity, int64_t price);
    void try_buy(int peer, int64_t listing_id, int64_t expected_price);
    void try_cancel(int peer, int64_t listing_id);
    // One pass over the listings: those past their time go to their sellers' banks.
    void expire_listings();
    // A character of the peer's account entered the world: its queued notices follow.
    void deliver_notices(int peer);
    // The last step of a guest account's conversion.
    void rename_account(const std::string& old_name, const std::string& new_name);
    void handle_peer_disconnected(int peer);
    size_t listing_count();
    // The server's start: the file read, and an unsplit one split into its parts, before any
    // player waits on a frame for either. False while the file is blocked or the split did
    // not reach the disk (it is tried again at the next change).
    bool load();
    // The frame's work: queued notices that fell due, and the expiry pass every
    // EXPIRY_CHECK_INTERVAL seconds (the node's update; tests drive it by hand).
    void advance(double delta);

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void update(double delta) override;

private:
    struct Trader {
        PlayerInventory* bag = nullptr;
        std::string account;
        std::string name;
    };
    std::optional<Trader> _trader(int peer);
    // The file's state, read on first use (orphans of a conversion moved then); null while
    // the file is blocked.
    engine::Variant* _state();
    std::optional<engine::Variant> _read_bank(const std::string& account);
    bool _paced(int peer, std::unordered_map<int, int64_t>& last, int64_t interval);
    void _reply(int peer, bool ok, const std::string& text);
    void _send_listings(int peer, const engine::Variant& filters);
    void _send_summary(int peer, const engine::Variant& filters);
    // The auction file with the other files of one change, through the journal; `undo`
    // takes back what memory already holds. True when it is all on disk.
    // `ids` name the listings changed, whose part files are written with hdv.json.
    bool _commit(const std::vector<int64_t>& ids, std::vector<CommitJournal::FileChange> files,
                 const std::function<void()>& undo);
    // A notice to an online seller at once, with its new bank; otherwise queued in `state`.
    void _queue_notice(engine::Variant& state, const std::string& account, const std::string& text);
    void _send(int peer, const char* method, engine::Variant args);
    std::optional<size_t> _index_of(const engine::Variant& listings, int64_t id) const;
    int64_t _now_ms() const;
    int64_t _unix_now() const;
    bool _is_server() const;
    void _deliver_due_notices();

    // Server-bound.
    void _request_browse(const engine::Variant& filters);
    void _request_summary(const engine::Variant& filters);
    void _request_sell(int64_t uid, int64_t quantity, int64_t price);
    void _request_buy(int64_t listing_id, int64_t expected_price);
    void _request_cancel(int64_t listing_id);
    // Client-bound.
    void _receive_listings(const engine::Variant& results, const engine::Variant& mine);
    void _receive_summary(const engine::Variant& summary, const engine::Variant& mine);
    void _receive_result(bool ok, const std::string& text);

    AuctionFile _file;
    ServerHooks _hooks;
    CommitJournal* _journal = nullptr;
    std::unordered_map<int, int64_t> _last_change_ms;
    std::unordered_map<int, int64_t> _last_browse_ms;
    std::unordered_map<int, int64_t> _last_summary_ms;
    struct PendingNotice {
        int peer;
        std::string account;
        int64_t due_ms;
    };
    std::vector<PendingNotice> _pending_notices;
    // Notices for online sellers, sent once their change is on disk.
    std::vector<std::pair<std::string, std::string>> _outgoing;
    double _expiry_left = EXPIRY_CHECK_INTERVAL;
};

}  // namespace velmora::game
