#pragma once
// PlayerInventory: the child "Inventory" of every player avatar and hero, and the one place
// that holds what a character carries: the bag (item instances in bag order), the equipped
// items by slot id, the carried sivres, the three potion slots and their cooldowns. Saving,
// pick-ups, services and the avatar's state read and write it; nothing else keeps a copy.
//
// The authority (the server, or the offline game) changes it; an online client holds a
// mirror, rebuilt from the server's pushes, and turns every change into a request naming
// items by uid. Worn items, their gems and item sets reach the avatar's statistics as one
// net change per stat, so a swap never heals. Every change emits `inventory_changed`; on
// the server that queues the inventory part of its avatar's private state (sent at most once
// per PUSH_INTERVAL_MSEC).
//
// A full bag is told to the player at most once per BAG_FULL_WARNING_MSEC: the French line
// goes out through `bag_full_warning` and, on the online server, to the owner's error chat
// (the bank notice alike).
// Main thread, every peer (changes on the authority, the mirror on the owner's client).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/data/item_data.hpp"

namespace velmora::engine {
class MultiplayerSession;
}

namespace velmora::game {

class CharacterStats;
struct GemCost;
class PlayerCharacter;

class PlayerInventory : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr int MAX_BAG_SLOTS = 300;
    static constexpr int64_t BAG_FULL_WARNING_MSEC = 15000;
    static constexpr const char* BAG_FULL_MESSAGE =
        "Tu es trop chargé ! Ton sac est plein (%d objets maximum) : va le vider.";
    static constexpr const char* BANK_OVERFLOW_MESSAGE = "Ton sac est plein : %s a été envoyé à ta banque.";
    static constexpr int POTION_SLOT_COUNT = 3;
    static constexpr double POTION_COOLDOWN = 30.0;
    // The owner's inventory push is coalesced to one per this interval.
    static constexpr int64_t PUSH_INTERVAL_MSEC = 250;
    // Requests of one owner honoured per second; the rest are dropped.
    static constexpr int REQUESTS_PER_SECOND = 10;
    // The storyteller's gift line to its owner: the teller's name, then the leaf's.
    static constexpr const char* STORY_LEAF_MESSAGE = "%s te remet : %s.";
    // A node name read from a request; longer names name nothing.
    static constexpr size_t MAX_NODE_NAME_BYTES = 128;

    PlayerInventory();
    ~PlayerInventory() override;

    // The inventory of an avatar or hero (its child "Inventory"), or null.
    static PlayerInventory* of(const engine::Node* avatar);

    // The carried currency (the record's value replaces this default).
    int64_t sivres = 100;
    // The bag, in bag order. Never hold a reference into it across an add or a removal.
    std::vector<ItemData> items;
    // Equipment slot id to item.
    std::map<std::string, ItemData> equipped;
    // Template keys of the potion slots; empty for an empty slot.
    std::array<std::string, POTION_SLOT_COUNT> potion_slots;

    engine::Signal<> inventory_changed;
    // Once per changed slot: the slot id and whether it now holds an item.
    engine::Signal<std::string, bool> equipment_changed;
    // The bag-full line, French with its figure filled in, for the owner's error channel.
    engine::Signal<std::string> bag_full_warning;
    // The bank-overflow line, French with the item's name filled in, for the same channel.
    engine::Signal<std::string> bank_notice;

    // --- uids and lookup ---------------------------------------------------------------
    // 0 names no item. Only the bag, with `include_equipped` then the worn items.
    const ItemData* find_by_uid(int64_t uid, bool include_equipped = false) const;
    std::optional<size_t> bag_index_of(int64_t uid) const;
    // The slot wearing the item with that uid; empty when none.
    std::string equipped_slot_of(int64_t uid) const;
    // Takes `quantity` from the bag entry with that uid: all of it gives the entry itself,
    // uid kept; part of it a copy with uid 0. Nothing (and no change) for a missing uid or a
    // quantity outside 1..held.
    std::optional<ItemData> take_by_uid(int64_t uid, int64_t quantity);
    // The bag entries offered in an open trade (server memory only): until the trade ends they
    // cannot be taken, equipped, smelted, sacrificed or spent (they do not count as held).
    void set_trade_held(std::set<int64_t> uids);
    bool is_trade_held(int64_t uid) const;
    // Every bag and worn item gets a fresh uid (the server, once the full save is in).
    void stamp_fresh_uids();

    // --- bag -----------------------------------------------------------------------------
    // A stackable item joins the first bag entry it stacks onto; any other item gets a
    // fresh uid and goes at the end. False, with the bag untouched, when there is no room
    // (`has_room_for`): a caller that took the item from somewhere puts it back.
    bool add_item(ItemData item);
    // Adds whatever the room: the overflow paths (a bank that could not be written, a
    // player without an account) may grow the bag past MAX_BAG_SLOTS.
    void add_item_unchecked(ItemData item);
    // Adds `amount` (negative takes), floored at 0; 0 does nothing.
    void add_sivres(int64_t amount);
    // Room for the item on the ground: fewer than MAX_BAG_SLOTS entries, or it stacks.
    bool can_pick_up(const ItemData& item) const;
    // Room for every incoming item at once, the bag entries with the `leaving` uids gone
    // first. Counted exactly as add_item counts, so an add after a passed test succeeds.
    // A bag already over the limit may take what stacks or replaces, and never grows.
    bool has_room_for(const std::vector<const ItemData*>& incoming, const std::vector<int64_t>& leaving = {}) const;
    // Tells the owner the bag is full, unless it was told less than 15 s ago.
    void warn_bag_full();
    // A refusal for lack of room: the view is reset and the owner told. True: answered.
    bool refuse_bag_full();

    // The bag entry `item` would stack onto, or nothing.
    std::optional<size_t> stack_index_for(const ItemData& item) const;

    // --- counting by template (bag only) -------------------------------------------------
    int64_t count_of(std::string_view template_path) const;
    // All or nothing, earliest entries first; 0 or less takes nothing and succeeds.
    bool consume_of(std::string_view template_path, int64_t amount);
    // One new instance of the template with that quantity (at most MAX_QUANTITY), through
    // the checked add. False when the template is missing or the bag has no room.
    bool grant_of(std::string_view template_path, int64_t amount);
    // Lowers the bag entry by one, removing it at 0.
    void remove_one(int64_t uid);
    // Into the bag when it has room or the player has no account; else to the account's
    // bank with a notice. A bank that cannot be written leaves the item in the bag.
    void add_or_bank(ItemData item);

    // --- equipment -----------------------------------------------------------------------
    static bool is_cosmetic_slot(std::string_view slot_id);
    // The item shown for a base slot: its cosmetic slot's item, else its own.
    const ItemData* visible_item(std::string_view base_slot) const;
    // Kind, cosmetic, level and one-template-per-kind rules.
    bool can_equip(const std::string& slot_id, const ItemData& item) const;
    // The item with that uid (bag or worn) into the slot; the slot's previous item goes to
    // the bag. On a mirror, sends the request and returns true.
    bool equip_item(const std::string& slot_id, int64_t uid);
    void unequip_slot(const std::string& slot_id);
    // Record loading: into the slot without tests or signals, its bonuses applied.
    void restore_equipped(const std::string& slot_id, ItemData item);
    // Distinct templates worn of that set.
    int64_t get_equipped_set_count(const ItemSet* set) const;
    bool has_equipped_from_template(std::string_view template_path) const;
    // What item sets add now, per bonus stat.
    const std::map<std::string, double>& active_set_bonus_totals() const { return _set_totals; }

    // --- gems and pets (authority) -------------------------------------------------------
    // Takes one gem of that template from the bag into the item (bag or worn, by uid).
    bool socket_gem(int64_t uid, std::string_view gem_template_path);
    // Gives the gem back to the bag; false without gem or without room for it.
    bool unsocket_gem(int64_t uid);
    // A kill of a monster of `family`: the plain pet of that family progresses by one.
    void feed_pet(std::string_view family);

    // --- services ----------------------------------------------------------------------
    // The storyteller's leaf (`storyteller` a node that is a StoryLeafSource). A client asks
    // the server, which finds the storyteller again by its node name near the avatar; the
    // authority gives it at once. Nothing without a leaf or while the bag holds one.
    void request_story_leaf(engine::Node* storyteller);
    // The lock of a lockable item (bag or worn, by uid): a client asks the server, the
    // authority sets it at once. True when it was set here (not only asked for).
    bool request_set_locked(int64_t uid, bool locked);
    // A reward totem's gift, by the totem's node name: a client asks the server; otherwise
    // the totem rules (installed by the assembly, like the avatar's travel hooks) run at once.
    void request_totem(const std::string& totem_name);
    static std::function<void(PlayerCharacter&, const std::string&)>& totem_hook();

    // The services of the town's characters. Each `request_*` is what a window calls: on an
    // online client it asks the server (naming the character by node name, items by uid) and
    // answers `sent`; on the authority it runs the service at once, silently, and answers
    // `done` or `refused`. The server finds the character again within SERVER_ACTION_RANGE of
    // the avatar, resolves the uids in its own bag and runs the same `_do_*`; a refusal
    // reaches the owner as one system chat line (the service's text below) or the bag-full
    // error line, never both. Every `_do_*` tests everything, then pays, then acts, so
    // nothing can fail once paid; false means refused with nothing changed.
    enum class ServiceAnswer { sent, done, refused };
    static constexpr const char* BUY_REFUSED = "Achat refusé.";
    static constexpr const char* CRAFT_REFUSED = "Fabrication refusée.";
    static constexpr const char* SMELT_REFUSED = "Fonte refusée.";
    static constexpr const char* JEWELER_REFUSED = "Action de la bijoutière refusée.";
    static constexpr const char* SACRIFICE_REFUSED = "Sacrifice refusé.";
    static constexpr const char* MYSTIC_REFUSED = "Régénération refusée.";
    static constexpr const char* RECOLOR_REFUSED = "Changement de couleurs refusé.";
    static constexpr int64_t SACRIFICE_MAX = 5;
    static constexpr int64_t RECOLOR_SIVRES = 1000;
    static constexpr int64_t MAX_CRAFT_QUANTITY = 999;
    static constexpr size_t MAX_ACTION_BYTES = 16;
    static constexpr size_t MAX_GEM_PATH_BYTES = 256;
    static constexpr size_t MAX_STAT_NAME_BYTES = 64;

    ServiceAnswer request_buy(engine::Node* vendor, int64_t entry_index);
    ServiceAnswer request_craft_potion(engine::Node* alchemist, int64_t recipe_index, int64_t quantity);
    ServiceAnswer request_smelt(const std::vector<int64_t>& uids);
    // `action` is "upgrade" (the gem template only), "socket" or "unsocket" (no gem path).
    ServiceAnswer request_jeweler(const std::string& action, int64_t target_uid, const std::string& gem_path);
    ServiceAnswer request_sacrifice(int64_t target_uid, const std::vector<int64_t>& sacrifice_uids);
    ServiceAnswer request_mystic(int64_t target_uid, const std::string& stat);
    // Outfit, hair, accent and skin.
    ServiceAnswer request_recolor(const std::array<engine::Color, 4>& colors);

    // The services on the authority (`vendor`, `alchemist`: the character's node).
    bool _do_buy(engine::Node* vendor, int64_t entry_index);
    bool _do_craft_potion(engine::Node* alchemist, int64_t recipe_index, int64_t quantity);
    bool _do_smelt(const std::vector<int64_t>& uids);
    bool _do_jeweler(const std::string& action, int64_t target_uid, const std::string& gem_path);
    bool _do_sacrifice(int64_t target_uid, const std::vector<int64_t>& sacrifice_uids);
    bool _do_mystic(int64_t target_uid, const std::string& stat);
    // A list of exactly four {"r", "g", "b"} colours with numeric channels.
    bool _do_recolor(const engine::Variant& colors);

    // --- potions -------------------------------------------------------------------------
    // A potion template into a slot (any template key; the potion need not be held).
    void equip_potion(int slot, const ItemData& potion);
    void use_potion(int slot);
    std::map<int, double> get_potion_cooldowns() const { return _potion_cooldowns; }
    // One frame of the cooldowns.
    void step_cooldowns(double delta);

    // --- records this run cannot read ----------------------------------------------------
    // Kept as read and handed back to every save; the first sight of them is logged.
    void keep_unreadable(const engine::Variant& bag, const engine::Variant& worn);
    const engine::Variant& unreadable_bag() const { return _unreadable_bag; }
    const engine::Variant& unreadable_equipped() const { return _unreadable_equipped; }

    // --- mirror --------------------------------------------------------------------------
    // The owner's view: "items", "equipped", "sivres", "potion_slots", "potion_cooldowns".
    engine::Variant build_mirror_state() const;
    // Rebuilds the client's mirror; unchanged items keep their objects.
    void apply_mirror_state(const engine::Variant& state);

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void update(double delta) override;

private:
    // Owner to server.
    void _req_equip(const std::string& slot_id, int64_t uid);
    void _req_unequip(const std::string& slot_id);
    void _req_equip_potion(int slot, const std::string& template_path);
    void _req_use_potion(int slot);
    void _req_story_leaf(const std::string& storyteller_name);
    void _req_set_locked(int64_t uid, bool locked);
    void _req_buy(const std::string& vendor_name, int64_t entry_index);
    void _req_craft_potion(const std::string& alchemist_name, int64_t recipe_index, int64_t quantity);
    void _req_smelt(const engine::Variant& uids);
    void _req_jeweler(const std::string& action, int64_t target_uid, const std::string& gem_path);
    void _req_sacrifice(int64_t target_uid, const engine::Variant& sacrifice_uids);
    void _req_mystic(int64_t target_uid, const std::string& stat);
    void _req_recolor(const engine::Variant& colors);
    // Runs a service found by the server: `done` false with no bag-full answer sends `reason`.
    void answer_service(bool done, const char* reason);
    // The generic refusal: the owner's view is reset and, online, told why.
    void _refuse(const char* reason);
    // A service's refusal for lack of room; the bag-full line stands in for its own.
    bool refuse_for_room();
    // Whether a gem cost can be paid now, and paying it (after the test).
    bool can_pay(const GemCost& cost) const;
    void pay(const GemCost& cost);
    void _req_totem(const std::string& totem_name);
    bool set_locked(int64_t uid, bool locked);
    // The storyteller's gift on the authority; true when the leaf went into the bag.
    bool _do_story_leaf(engine::Node* storyteller);

    using StatChanges = std::map<std::string, double>;
    int64_t now_msec() const;
    int64_t fresh_uid();
    std::set<int64_t> _trade_held;
    CharacterStats* stats() const;
    bool is_mirror() const;
    bool is_dead_owner() const;
    // The server-bound guard: the caller owns this inventory, the state is loaded, and the
    // owner is within its request rate.
    bool from_owner();
    // The session that carries requests to the server, or null.
    engine::MultiplayerSession* server_link() const;
    // The item's own and gem bonuses, times `sign`, into `changes`.
    static void collect_bonuses(const ItemData& item, double sign, StatChanges& changes);
    // What the worn sets add now, and the change from what they added before.
    void collect_set_change(StatChanges& changes);
    void apply_changes(const StatChanges& changes);
    void on_changed();
    void schedule_push();
    // The line on its signal and, on the online server, to the owner's error chat.
    void tell_owner(engine::Signal<std::string>& line, const std::string& text);
    std::optional<size_t> stack_index_in(const std::vector<ItemData>& bag, const ItemData& item) const;

    class Drinker;
    std::unique_ptr<Drinker> _drinker;
    std::optional<int64_t> _last_bag_full_warning;
    std::map<std::string, double> _set_totals;
    engine::Variant _unreadable_bag = engine::Variant::array();
    engine::Variant _unreadable_equipped = engine::Variant::object();
    std::map<int, double> _potion_cooldowns;
    int64_t _request_window_msec = 0;
    int _requests_in_window = 0;
    bool _room_refused = false;
};

}  // namespace velmora::game
