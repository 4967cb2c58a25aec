// HdvMenu: the auction window's tabs, rows and requests.
#include "game/trade/hdv_menu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/stat_table.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"
#include "game/trade/auction_house.hpp"
#include "game/trade/bank_menu.hpp"
#include "game/trade/hdv_rows.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiControl;
using engine::UiLabel;
using engine::Variant;
using Slot = ItemData::EquipSlot;

using R = HdvRows;
using Slot = ItemData::EquipSlot;

HdvMenu::HdvMenu() : NpcWindow(NODE_NAME) {}
HdvMenu::~HdvMenu() = default;

std::string HdvMenu::duration_text(int64_t seconds) { return HdvRows::duration_text(seconds); }

// The price is rounded up, so a cheapest unit at 12.3 reads 13. The 1e-9 taken off first keeps
// floating-point noise from adding one: 12.0000000001 still gives 12. The clamp holds the value
// inside int64 before the cast, and an infinite or NaN price reads as 0.
std::string HdvMenu::group_tooltip(int64_t count, double min_price) {
    const int64_t from =
        std::isfinite(min_price) ? static_cast<int64_t>(std::clamp(std::ceil(min_price - 1e-9), 0.0, 9.2e18)) : 0;
    return R::tr(GROUP_TIP, {R::num(count), R::sivres(from)});
}

// Null until `open` has bound a player, and again once that player is gone; callers test for it.
PlayerInventory* HdvMenu::_bag() const {
    PlayerCharacter* player = _player.get();
    return player ? &player->inventory() : nullptr;
}

// Looked up again at each call rather than kept, so it follows the network node's presence in the
// tree. Null means no request can go out, and callers then skip the request silently.
AuctionHouse* HdvMenu::_house() const {
    NetworkManager* network = NetworkManager::of(this);
    return network ? dynamic_cast<AuctionHouse*>(network->find_child(AuctionHouse::NODE_NAME)) : nullptr;
}

bool HdvMenu::_is_mine(const Variant& listing) const { return engine::variant_bool(listing, "mine", false); }

// 0 stands for "nothing selected"; `_on_listings` and `_build_mine` rely on that and never match a
// listing against 0.
int64_t HdvMenu::selected_listing_id() const { return _selected_listing.is_object() ? R::id_of(_selected_listing) : 0; }

// The sale remembers a uid, not a pointer: the item is found again at each use, so one that has
// left the bag gives null instead of a stale address. Uid 0 means none chosen.
const ItemData* HdvMenu::_sell_item() const {
    PlayerInventory* bag = _bag();
    return bag && _sell_uid ? bag->find_by_uid(_sell_uid) : nullptr;
}

std::string HdvMenu::mine_tab_label() const {
    return R::tr(TAB_MINE_TEXT,
                 {R::num(static_cast<int64_t>(_mine.size())), R::num(AuctionHouse::MAX_LISTINGS_PER_ACCOUNT)});
}

std::string HdvMenu::message() const { return _message ? _message->text() : std::string(); }

std::string HdvMenu::fee_text() const { return _fee_label ? _fee_label->text() : std::string(); }

// The text and its colour flag are kept as members because `_refresh` says them again at its end.
// An empty text clears the line and is not logged.
void HdvMenu::_say(const std::string& value, bool ok) {
    _message_text = value;
    _message_ok = ok;
    NpcUI::say(_message, value, ok);
    if (!value.empty())
        engine::log_info("[SERVICE] " + std::string(NODE_NAME) + " : " + (ok ? "" : "refus : ") + value);
}

// Only `_content` is emptied and refilled by `_refresh`. The tabs, the purse value and the message
// label sit outside it, so their pointers stay usable from one redraw to the next.
void HdvMenu::build_frame() {
    const auto coin = engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON));
    NpcUI::WindowFrame frame =
        NpcUI::build_window(*this, TITLE, SUBTITLE, [this] { close(); }, engine::Vec2(1040, 640), {coin});
    NpcUI::TabRow row = NpcUI::tabs_and_resources({TAB_BUY_TEXT, TAB_SELL_TEXT, ""}, {{coin, CARRIED_TIP}});
    _tabs = row.tabs;
    _carried = row.values.at(0);
    // This tab starts blank and gets its text, with the number of listings in it, from
    // `mine_tab_label` at each redraw. It is already translated there, so automatic translation is
    // off.
    _tabs[2]->set_auto_translate(UiControl::AutoTranslate::Off);
    const char* names[] = {"TabBuy", "TabSell", "TabMine"};
    for (int i = 0; i < 3; ++i) {
        _tabs[static_cast<size_t>(i)]->set_name(names[i]);
        _tabs[static_cast<size_t>(i)]->pressed.connect(this, [this, i] { select_tab(i); });
    }
    frame.body->add_child(std::move(row.row));
    _content = R::vbox(frame.body, "Content", 8);
    _content->set_v_flags(UiControl::CELL_EXPAND_FILL);
    _message = NpcUI::message_label(frame.body);
    _message->set_auto_translate(UiControl::AutoTranslate::Off);
}

// Resets the selections, offers, page and message of the last visit. The search text, category,
// last summary and own listings are kept, so the window has something to draw before the first
// reply. Does nothing without a player or outside the tree.
void HdvMenu::open(PlayerCharacter* player) {
    if (!player || !is_inside_tree()) return;
    _player = engine::NodeRef<PlayerCharacter>(player);
    PlayerInventory* bag = &player->inventory();
    AuctionHouse* house = _house();
    bind_context(bag, [this, bag, house](std::vector<engine::Connection>& out) {
        out.push_back(bag->inventory_changed.connect(this, [this] { _on_bag_changed(); }));
        // Without an auction house the window still opens and follows the bag; it just receives no
        // replies.
        if (!house) return;
        out.push_back(house->summary_received.connect(
            this, [this](Variant summary, Variant mine) { _on_summary(summary, mine); }));
        out.push_back(house->listings_received.connect(
            this, [this](Variant results, Variant mine) { _on_listings(results, mine); }));
        out.push_back(house->action_result.connect(this, [this](bool ok, std::string t) { _on_result(ok, t); }));
    });
    _say("", true);
    _sell_uid = 0;
    _selected_listing = Variant();
    _selected_template.clear();
    _selected_lot = 0;
    _results = Variant::array();
    _page = 0;
    if (_sell_filter) _sell_filter->reset();
    show_opened();
    engine::log_info(engine::format_text("[SERVICE] Fenêtre ouverte : %s", NODE_NAME));
    // Last, because it sends the first queries and draws: `_refresh` returns early unless
    // `_player` is set, and the state it shows must already be reset.
    select_tab(TAB_BUY);
}

// Out-of-range tabs are clamped to the nearest one. Leaving a tab drops a half-made purchase or
// sale confirmation, so coming back never finds one armed. `_tab` is set before the queries
// because `_on_listings` reads it to decide what a reply is for.
void HdvMenu::select_tab(int tab) {
    _tab = std::clamp(tab, TAB_BUY, TAB_MINE);
    _confirm_buy = false;
    _confirm_sale = false;
    for (size_t i = 0; i < _tabs.size(); ++i) NpcUI::set_tab_active(*_tabs[i], static_cast<int>(i) == _tab);
    if (_tab == TAB_BUY)
        search();
    else if (_tab == TAB_SELL && !_price_check_template.empty())
        _ask(_browse_pace, Variant{{"template", _price_check_template}});
    else
        _ask(_browse_pace, Variant{{"category", "none"}});
    _refresh();
}

void HdvMenu::set_search_text(const std::string& value) { _search_text = value; }

void HdvMenu::choose_category(size_t index) {
    if (index >= AuctionHouse::CATEGORIES.size()) return;
    _search_category = AuctionHouse::CATEGORIES[index].key;
    // The slot choices depend on the category, so a slot chosen under the old one is dropped; -1
    // means no slot filter.
    _search_slot = -1;
    search();
    _refresh();
}

void HdvMenu::choose_slot(int slot) {
    _search_slot = slot < 0 ? -1 : slot;
    search();
    _refresh();
}

// Sends up to two queries, paced separately: the summary of groups, and the offers of the open
// group if there is one. It goes back to the first page but draws nothing; callers redraw.
void HdvMenu::search() {
    _page = 0;
    _ask(_summary_pace, Variant{{"text", _search_text}, {"category", _search_category}, {"slot", _search_slot}});
    if (!_selected_template.empty()) _ask(_browse_pace, Variant{{"template", _selected_template}});
}

// Sends the query now or holds it until PACE_MS after the last one of its kind. For example, with
// one sent at 5000, A asked at 5200 and B at 5400, both too early: A starts the timer, B replaces
// A as the pending query, and only B goes out.
void HdvMenu::_ask(Pace& pace, const Variant& filters) {
    engine::NodeTree* tree = this->tree();
    AuctionHouse* house = _house();
    if (!tree || !house) return;
    // The kind of query is told by the address of `pace`, so it must be one of the window's own
    // two members. The timer's handler also keeps the reference after this call returns, which
    // rules out a local one.
    const bool browse = &pace == &_browse_pace;
    const int64_t now = tree->clock().ticks_msec();
    const int64_t due = pace.last_ms + PACE_MS;
    // A negative `last_ms` means nothing of this kind has been sent yet, so the first query leaves
    // at once.
    if (pace.last_ms < 0 || now >= due) {
        pace.last_ms = now;
        browse ? house->request_browse(filters) : house->request_summary(filters);
        return;
    }
    // The server answers one query of a kind a second and drops the others: the latest
    // waits for its turn rather than being lost.
    pace.pending = filters;
    // One timer per kind is enough: it reads `pace.pending` when it fires, so later queries only
    // have to replace that value.
    if (pace.waiting) return;
    pace.waiting = true;
    tree->create_timer(static_cast<double>(due - now) / 1000.0)->timeout.connect(this, [this, &pace] {
        // Cleared before asking again: if the timer fires slightly before `due`, `_ask` must be
        // able to start another one. With the flag still set it would return at the check above
        // and the query would never leave.
        pace.waiting = false;
        _ask(pace, pace.pending);
    });
}

void HdvMenu::show_page(size_t page) {
    // Division rounded up: one group more than a full page makes two pages. The minimum of 1
    // matters for an empty summary, where `pages - 1` would otherwise wrap to a huge unsigned
    // number.
    const size_t pages = std::max<size_t>(1, (_summary.size() + SUMMARY_PAGE - 1) / SUMMARY_PAGE);
    _page = std::min(page, pages - 1);
    _refresh();
}

void HdvMenu::select_template(const std::string& path) {
    // Choosing the open group again is ignored, which keeps the lot or listing already picked in
    // it.
    if (path.empty() || path == _selected_template) return;
    _selected_template = path;
    _selected_listing = Variant();
    _selected_lot = 0;
    // Emptied at once so the previous group's offers are not drawn under the new one while its
    // reply is on the way.
    _results = Variant::array();
    _confirm_buy = false;
    _say("", true);
    _ask(_browse_pace, Variant{{"template", path}});
    _refresh();
}

// Takes the first listing of that size in the order received. `_build_offers` shows the same pick
// and `_on_listings` repeats it, so the three must change together or the price shown and the
// listing bought would part. A size with no listing changes nothing.
void HdvMenu::select_lot(int64_t size) {
    for (const Variant& r : _results)
        if (R::quantity_of(r) == size) {
            _selected_lot = size;
            _selected_listing = r;
            _confirm_buy = false;
            _say("", true);
            _refresh();
            return;
        }
}

// The id is looked up among the rows of the current tab: own listings on that tab, the open
// group's offers otherwise. An unknown id leaves the selection as it was.
void HdvMenu::select_listing(int64_t id) {
    const Variant& pool = _tab == TAB_MINE ? _mine : _results;
    for (const Variant& r : pool)
        if (R::id_of(r) == id) {
            _selected_listing = r;
            _confirm_buy = false;
            _say("", true);
            _refresh();
            return;
        }
}

// Takes two presses: the first arms the confirmation and redraws the button with the price, the
// second sends the request. Choosing another tab, group, lot or listing disarms it.
void HdvMenu::press_buy() {
    if (!_selected_listing.is_object()) return;
    if (!_confirm_buy) {
        _confirm_buy = true;
        _refresh();
        return;
    }
    _confirm_buy = false;
    // The price on display goes along with the id, so the request states what the player agreed to
    // pay.
    if (AuctionHouse* house = _house()) house->request_buy(R::id_of(_selected_listing), R::price_of(_selected_listing));
    _refresh();
}

void HdvMenu::choose_sell_item(int64_t uid) {
    PlayerInventory* bag = _bag();
    const ItemData* item = bag ? bag->find_by_uid(uid) : nullptr;
    // Must refuse null as well as unsellable items, since `item` is dereferenced below and an
    // unknown uid or a missing bag gives null here.
    if (!AuctionHouse::can_sell(item)) return;
    _sell_uid = uid;
    _confirm_sale = false;
    _say("", true);
    // -1 means "no price known". The former item's prices have to go now, or the form would
    // suggest them for this one until the reply comes.
    _lowest_unit_price = -1;
    _lowest_unit_exact = -1;
    _lowest_lot_price.clear();
    _price_check_template = item->record_path();
    _ask(_browse_pace, Variant{{"template", _price_check_template}});
    _refresh();
}

// Accepts only the listed lot sizes. The stack's size is not checked here: `_build_sell_form`
// lowers a lot that is too big and disables the buttons that exceed the stack.
void HdvMenu::choose_lot_size(int64_t size) {
    if (std::find(AuctionHouse::LOT_SIZES.begin(), AuctionHouse::LOT_SIZES.end(), size) ==
        AuctionHouse::LOT_SIZES.end())
        return;
    _sell_lot = size;
    _confirm_sale = false;
    _refresh();
}

// What the same quantity costs at the cheapest offer, or -1 if nobody sells it. A lot of the very
// same size is preferred; otherwise the exact unit price is scaled. A lot of 10 at 25 gives 2.5 a
// unit, so 100 units come to 250, where a unit price rounded beforehand would give 200 or 300.
int64_t HdvMenu::_competing_price(const ItemData& item, int64_t quantity) const {
    if (AuctionHouse::uses_lots(&item)) {
        auto lot = _lowest_lot_price.find(quantity);
        if (lot != _lowest_lot_price.end()) return lot->second;
    }
    return _lowest_unit_exact >= 0 ? std::max<int64_t>(1, R::whole(_lowest_unit_exact * static_cast<double>(quantity)))
                                   : -1;
}

void HdvMenu::press_sell() {
    const ItemData* item = _sell_item();
    if (!item || !_price_field) return;
    // The quantity field exists only for a stack sold by the unit; a single item has none and
    // sells as 1. For items sold in lots the chosen lot size takes over.
    int64_t quantity = _quantity_field ? BankMenu::typed_whole(*_quantity_field) : 1;
    if (AuctionHouse::uses_lots(item)) quantity = _sell_lot;
    const int64_t price = BankMenu::typed_whole(*_price_field);
    // A price typed a digit short sells for a tenth of the item's worth, and the fee is
    // never given back: far under what is on sale, the player says so twice.
    const int64_t lowest = _competing_price(*item, quantity);
    // Asks again when the price is under a tenth of the competing one: against 1000, 99 is
    // questioned and 100 goes straight out. With no known price `lowest` is -1 and the sale is
    // sent. `typed_whole` clamps the price to the field's range, which bounds the product.
    if (lowest > 0 && price * 10 < lowest) {
        _confirm_sale = true;
        // The amounts are set aside so that confirming sends the figures shown in the warning,
        // even if the fields were edited since.
        _pending_quantity = quantity;
        _pending_price = price;
        _refresh();
        return;
    }
    _send_sale(quantity, price);
}

// Works only while a warning is up. Choosing another item or lot size clears the flag, so the
// amounts set aside cannot go out for a different choice.
void HdvMenu::confirm_sell() {
    if (!_confirm_sale) return;
    _confirm_sale = false;
    _send_sale(_pending_quantity, _pending_price);
    _refresh();
}

void HdvMenu::cancel_sell() {
    _confirm_sale = false;
    _refresh();
}

// The item is looked up again at the moment of sending; if it has left the bag since the form was
// drawn, nothing is sent.
void HdvMenu::_send_sale(int64_t quantity, int64_t price) {
    const ItemData* item = _sell_item();
    AuctionHouse* house = _house();
    if (item && house) house->request_sell(item, quantity, price);
}

// Changes nothing on screen by itself: the listing stays until `_on_result` reports success, and
// the list itself is replaced by the replies.
void HdvMenu::press_withdraw() {
    if (!_selected_listing.is_object()) return;
    if (AuctionHouse* house = _house()) house->request_cancel(R::id_of(_selected_listing));
}

// --- replies ----------------------------------------------------------------------------

void HdvMenu::_on_summary(const Variant& summary, const Variant& mine) {
    _mine = mine;
    _summary = summary;
    // A chosen group missing from the new summary, sold out or filtered away by the search, is
    // closed with its offers. Otherwise the right column would show a group that the left one no
    // longer lists.
    if (!_selected_template.empty()) {
        bool found = false;
        for (const Variant& g : _summary) found = found || engine::variant_string(g, "template") == _selected_template;
        if (!found) {
            _selected_template.clear();
            _selected_listing = Variant();
            _results = Variant::array();
        }
    }
    // The list may have shrunk below the current page: on the second page with exactly
    // SUMMARY_PAGE groups left, that page would be empty, so the first is shown.
    if (_page * SUMMARY_PAGE >= _summary.size()) _page = 0;
    // A reply that arrives while the window is closed still updates the data; only the drawing is
    // skipped.
    if (is_open()) _refresh();
}

// Reads the reply according to the tab open now, not the one open when the query left. That is why
// the sell and buy branches compare templates before using a listing.
void HdvMenu::_on_listings(const Variant& results, const Variant& mine) {
    _mine = mine;
    auto choose_again = [this](const Variant& pool) {
        // The id has to be read before the selection is cleared. The selection is then taken from
        // the fresh list, so its price and remaining time are current; a listing that is gone
        // leaves nothing selected.
        const int64_t id = selected_listing_id();
        _selected_listing = Variant();
        for (const Variant& r : pool)
            if (id && R::id_of(r) == id) _selected_listing = r;
    };
    if (_tab == TAB_SELL) {
        _lowest_unit_price = -1;
        _lowest_unit_exact = -1;
        _lowest_lot_price.clear();
        for (const Variant& r : results) {
            // A late reply about the item chosen before contributes nothing, which leaves the
            // prices unknown rather than wrong.
            if (R::template_of(r) != _price_check_template) continue;
            const int64_t quantity = R::quantity_of(r), price = R::price_of(r);
            // Keeps the lowest price per lot size, and below it the lowest price per unit over all
            // sizes. One unit at 30 and a lot of 10 at 250 give 30 and 250 by size, and 25 as the
            // unit price. The minimum of 1 on the quantity avoids dividing by zero.
            auto [it, fresh] = _lowest_lot_price.try_emplace(quantity, price);
            if (!fresh) it->second = std::min(it->second, price);
            const double unit = static_cast<double>(price) / static_cast<double>(std::max<int64_t>(1, quantity));
            if (_lowest_unit_exact < 0 || unit < _lowest_unit_exact) _lowest_unit_exact = unit;
        }
        // The whole number is for display; the exact one is kept beside it for multiplying.
        _lowest_unit_price = _lowest_unit_exact < 0 ? -1 : R::whole(_lowest_unit_exact);
    } else if (_tab == TAB_BUY) {
        // With no group open there is nowhere to show offers, and a reply containing a listing of
        // another group is dropped whole: it answers an earlier choice. An empty reply passes and
        // means no offers.
        if (_selected_template.empty()) return;
        for (const Variant& r : results)
            if (R::template_of(r) != _selected_template) return;
        _results = results;
        // With a lot chosen the selection follows the size, not the id: once the shown listing is
        // sold, the next one of that size takes its place. Without a lot, the same listing is
        // looked for by id.
        if (_selected_lot > 0) {
            _selected_listing = Variant();
            for (const Variant& r : _results)
                if (R::quantity_of(r) == _selected_lot) {
                    _selected_listing = r;
                    break;
                }
        } else {
            choose_again(_results);
        }
    } else {
        choose_again(_mine);
    }
    if (is_open()) _refresh();
}

// After a success on the buy tab the listing is gone, so the selection is dropped and both queries
// are sent again. After a refusal the selection stays, but the purchase has to be confirmed anew.
void HdvMenu::_on_result(bool ok, const std::string& value) {
    _say(value, ok);
    _confirm_buy = false;
    if (ok && _tab == TAB_BUY) {
        _selected_listing = Variant();
        search();
    } else if (ok && _tab == TAB_MINE) {
        _selected_listing = Variant();
    }
    if (is_open()) _refresh();
}

void HdvMenu::_on_bag_changed() {
    if (!is_open()) return;
    const ItemData* item = _sell_item();
    // An item that has been sold or moved away returns the sell tab to its help text. The redraw
    // also brings the purse and the buy button up to date with the sivres left.
    if (!item) _sell_uid = 0;
    _refresh();
}

// --- drawing ----------------------------------------------------------------------------

void HdvMenu::_refresh_later() {
    // Used by controls of the search row, which sit in `_content`: redrawing inside their own
    // signal would clear them while they are still emitting. The deferred call holds a NodeRef,
    // not `this`, because the window may be gone when it runs.
    engine::NodeTree* tree = this->tree();
    if (!tree) return;
    tree->call_deferred([ref = engine::NodeRef<HdvMenu>(this)] {
        if (HdvMenu* menu = ref.get()) menu->_refresh();
    });
}

// Redraws the whole tab from the members. The order matters: save what was typed, take the filter
// bar out, clear, forget the old widgets, then build. Anything that must outlive a redraw has to
// be a member or be saved here.
void HdvMenu::_refresh() {
    if (!_content || !_player.get()) return;
    PlayerInventory* bag = _bag();
    _carried->set_text(R::sivres(bag ? bag->sivres : 0));
    _tabs[2]->set_text(mine_tab_label());
    if (_price_field) {
        // Read before the fields are cleared; `_build_sell_form` puts the texts back if the item
        // and lot are still the same. On the other tabs there is no price field, so the last saved
        // texts stay as they are.
        _typed.price = _price_field->line_edit()->text();
        _typed.quantity = _quantity_field ? _quantity_field->line_edit()->text() : std::string();
    }
    // The filter bar is taken out before the clear so that it keeps its search and category.
    // `_filter_holder` owns it until the sell tab is drawn again, which keeps `_sell_filter` valid
    // on the other tabs. Having no parent means it is already held.
    if (_sell_filter && _sell_filter->get_parent())
        _filter_holder = _sell_filter->get_parent()->remove_child(_sell_filter);
    NpcUI::clear(_content);
    // These pointed into the content just cleared. Null also carries meaning: `press_sell` and
    // `_update_fee` take it as "no form on screen".
    _price_field = _quantity_field = nullptr;
    _fee_label = nullptr;
    _buy_button = nullptr;
    _sell_grid = nullptr;
    _shown_lots.clear();
    if (_tab == TAB_BUY)
        _build_buy(*_content);
    else if (_tab == TAB_SELL)
        _build_sell(*_content);
    else
        _build_mine(*_content);
    NpcUI::say(_message, _message_text, _message_ok);
}

// --- buy tab ----------------------------------------------------------------------------

void HdvMenu::_build_buy(UiBox& content) {
    UiBox* search_row = R::hbox(&content, "SearchRow");
    auto* field = search_row->add_child(std::make_unique<engine::UiTextField>("SearchField"));
    field->set_placeholder(SEARCH_PLACEHOLDER);
    field->set_max_length(64);
    field->set_text(_search_text);
    field->set_h_flags(UiControl::CELL_EXPAND_FILL);
    // Typing only stores the text, so a redraw in the middle of a word can put it back; the query
    // waits for a submit or the button.
    field->text_edited.connect(this, [this](const std::string& typed) { _search_text = typed; });
    field->submitted.connect(this, [this](const std::string& typed) {
        _search_text = typed;
        search();
        _refresh_later();
    });
    auto* categories = search_row->add_child(std::make_unique<engine::UiOptionButton>("Category"));
    categories->set_requested_minimum(engine::Vec2(150, 0));
    for (size_t i = 0; i < AuctionHouse::CATEGORIES.size(); ++i) {
        categories->add_item(AuctionHouse::CATEGORIES[i].label, static_cast<int>(i));
        if (_search_category == AuctionHouse::CATEGORIES[i].key) categories->select(static_cast<int>(i));
    }
    // Connected after the current entry has been selected, so building the list cannot start a
    // search by itself.
    categories->item_selected.connect(this, [this](int index) {
        if (index < 0) return;
        _search_category = AuctionHouse::CATEGORIES[static_cast<size_t>(index)].key;
        _search_slot = -1;
        search();
        _refresh_later();
    });
    auto* slots = search_row->add_child(std::make_unique<engine::UiOptionButton>("Slot"));
    slots->set_requested_minimum(engine::Vec2(150, 0));
    const std::vector<R::SlotChoice> refine = R::refine_slots(_search_category);
    // A category without slots still gets the control, disabled with one neutral entry, so the row
    // keeps its layout.
    if (refine.empty()) {
        slots->add_item("-", -1);
        slots->select(0);
        slots->set_disabled(true);
    } else {
        // Entry 0 means all types, so `refine[i]` sits at entry i + 1. The slot value travels as
        // the entry's id, which the handler reads back: entry 2 stands for `refine[1]`, not for
        // slot 2.
        slots->add_item(ALL_TYPES, -1);
        slots->select(0);
        for (size_t i = 0; i < refine.size(); ++i) {
            const int kind = static_cast<int>(refine[i].slot);
            slots->add_item(*refine[i].label ? refine[i].label : "?", kind);
            if (kind == _search_slot) slots->select(static_cast<int>(i + 1));
        }
        slots->item_selected.connect(this, [this, slots](int index) {
            _search_slot = index <= 0 ? -1 : slots->item_id(index);
            search();
            _refresh_later();
        });
    }
    UiButton* go = search_row->add_child(NpcUI::button(SEARCH, true));
    go->set_name("Search");
    go->pressed.connect(this, [this] {
        search();
        _refresh_later();
    });

    NpcUI::TwoColumns columns = NpcUI::two_columns(&content, 360);
    _build_summary(*columns.left_header);
    UiBox* list = columns.left;
    const size_t first = _page * SUMMARY_PAGE;
    for (size_t i = first; i < _summary.size() && i < first + SUMMARY_PAGE; ++i) {
        const std::string path = engine::variant_string(_summary[i], "template");
        const bool chosen = path == _selected_template;
        // The open group's row gets an empty handler; the others select their group. `path` is
        // captured by value because the rows outlive this loop.
        R::summary_row(
            *list, i, _summary[i], chosen, chosen ? std::function<void()>() : [this, path] { select_template(path); });
    }
    _build_detail(*columns.right);
    _build_offers(*columns.right);
}

void HdvMenu::_build_summary(UiBox& header) {
    R::text(&header, R::tr(ON_SALE, {R::num(static_cast<int64_t>(_summary.size()))}), 16, NpcUI::COL_WOOD);
    if (_summary.empty()) {
        NpcUI::hint(&header, Loc::t(NO_GROUP));
        return;
    }
    const size_t pages = (_summary.size() + SUMMARY_PAGE - 1) / SUMMARY_PAGE;
    // The pager appears only from two pages up.
    if (pages < 2) return;
    UiBox* pager = R::hbox(&header, "Pager");
    UiButton* back = pager->add_child(NpcUI::button("‹", false));
    back->set_name("PagePrevious");
    back->set_disabled(_page == 0);
    // `show_page` takes an unsigned page: going below 0 would wrap to a huge number and, once
    // clamped, land on the last page.
    back->pressed.connect(this, [this] { show_page(_page > 0 ? _page - 1 : 0); });
    R::text(pager, R::tr(PAGE, {R::num(static_cast<int64_t>(_page + 1)), R::num(static_cast<int64_t>(pages))}));
    UiButton* next = pager->add_child(NpcUI::button("›", false));
    next->set_name("PageNext");
    next->set_disabled(_page + 1 >= pages);
    next->pressed.connect(this, [this] { show_page(_page + 1); });
}

void HdvMenu::_build_offers(UiBox& column) {
    if (_selected_template.empty()) {
        NpcUI::hint(&column, Loc::t(PICK_TEMPLATE));
        return;
    }
    // The template tells whether the group sells in lots. If it cannot be loaded, the offers are
    // listed one by one, which needs nothing from it.
    std::shared_ptr<const ItemData> model = ItemData::load_template(_selected_template);
    auto* scroll = column.add_child(std::make_unique<engine::UiScrollBox>("Offers"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_v_flags(UiControl::CELL_EXPAND_FILL);
    UiBox* list = R::vbox(scroll, "List");
    list->set_h_flags(UiControl::CELL_EXPAND_FILL);
    if (!model || !AuctionHouse::uses_lots(model.get())) {
        R::text(list, R::tr(OFFERS_TITLE, {R::num(static_cast<int64_t>(_results.size()))}), 15, NpcUI::COL_WOOD);
        for (const Variant& listing : _results) {
            const int64_t id = R::id_of(listing);
            R::listing_row(*list, listing, true, id == selected_listing_id(), [this, id] { select_listing(id); });
        }
        return;
    }
    R::text(list, Loc::t(LOTS_TITLE), 15, NpcUI::COL_WOOD);
    // One row for each standard size plus any other size on sale. If the standard sizes were 1, 10
    // and 100 and the offers held 10, 10 and 25, the rows would be 1, 10, 25, 100. `unique` drops
    // only neighbours, hence the sort before it.
    std::vector<int64_t> sizes(AuctionHouse::LOT_SIZES.begin(), AuctionHouse::LOT_SIZES.end());
    for (const Variant& r : _results) sizes.push_back(R::quantity_of(r));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (int64_t size : sizes) {
        // Stays null for a size nobody sells: the row is still drawn, but with no handler, so it
        // cannot be chosen.
        const Variant* cheapest = nullptr;
        for (const Variant& r : _results)
            if (R::quantity_of(r) == size) {
                cheapest = &r;
                break;
            }
        _shown_lots.push_back(size);
        R::lot_row(*list, *model, size, cheapest, cheapest && size == _selected_lot,
                   cheapest ? std::function<void()>([this, size] { select_lot(size); }) : std::function<void()>());
    }
}

void HdvMenu::_build_detail(UiBox& column) {
    std::optional<ItemData> item = _selected_listing.is_object() ? R::item_of(_selected_listing) : std::nullopt;
    // Covers both no selection and a listing whose item cannot be built. The hint then asks for a
    // group or, with one open, for an offer.
    if (!item) {
        NpcUI::hint(&column, Loc::t(_selected_template.empty() ? PICK_FIRST : PICK_OFFER));
        return;
    }
    UiBox* panel = R::hbox(&column, "Detail", 12);
    R::item_detail(*panel, *item);
    UiBox* right = R::vbox(panel, "Buy", 4);
    right->set_requested_minimum(engine::Vec2(200, 0));
    const int64_t price = R::price_of(_selected_listing);
    R::text(right, Loc::t(PRICE), 13, NpcUI::COL_MUTED);
    UiBox* amount = R::hbox(right, "Amount", 4);
    R::text(amount, R::sivres(price), 18, NpcUI::COL_WOOD);
    amount->add_child(NpcUI::icon_rect(engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON)), 20));
    // The price is for the whole listing, so a stack also shows its share per unit: 250 for 10
    // gives 25.
    if (item->quantity > 1)
        R::text(
            right,
            R::tr(SO_PER_UNIT, {R::sivres(R::whole(static_cast<double>(price) / static_cast<double>(item->quantity)))}),
            12, NpcUI::COL_MUTED);
    const std::string seller = engine::variant_string(_selected_listing, "seller_name");
    R::text(right, R::tr(SOLD_BY, {seller.empty() ? "?" : seller}), 12);
    PlayerInventory* bag = _bag();
    const int64_t carried = bag ? bag->sivres : 0;
    R::text(right, R::tr(YOU_HAVE, {R::sivres(carried)}), 12, carried >= price ? NpcUI::COL_OK : NpcUI::COL_BAD);
    // The player's own listing gets a hint in place of the button, and `_buy_button` stays null as
    // `_refresh` left it.
    if (_is_mine(_selected_listing)) {
        right->add_child(NpcUI::wrapped(Loc::t(OWN_HINT), 12, NpcUI::COL_MUTED));
        return;
    }
    _buy_button =
        right->add_child(NpcUI::button(_confirm_buy ? R::tr(CONFIRM_BUY, {R::sivres(price)}) : Loc::t(BUY), true));
    _buy_button->set_name("BuyButton");
    _buy_button->set_auto_translate(UiControl::AutoTranslate::Off);
    // `press_buy` does not look at the purse; this is where a purchase beyond the player's means
    // is held back. A bag change redraws the button.
    _buy_button->set_disabled(carried < price);
    _buy_button->pressed.connect(this, [this] { press_buy(); });
}

// --- sell tab ---------------------------------------------------------------------------

void HdvMenu::_build_sell(UiBox& content) {
    NpcUI::TwoColumns columns = NpcUI::two_columns(&content, 430);
    R::text(columns.left_header, Loc::t(BAG_TITLE), 16, NpcUI::COL_WOOD);
    // The bar is created on the first visit to this tab and put back from the holder afterwards.
    // Its callback rebuilds the grid alone, leaving the bar and the sale form as they are while
    // the player filters.
    if (_filter_holder) {
        columns.left_header->add_child(std::move(_filter_holder));
    } else if (!_sell_filter) {
        _sell_filter = NpcUI::filter_bar(columns.left_header, [this] { _rebuild_sell_grid(); });
    }
    _sell_grid = columns.left;
    _rebuild_sell_grid();

    UiBox& right = *columns.right;
    const ItemData* item = _sell_item();
    if (!item) {
        right.add_child(NpcUI::wrapped(R::tr(SELL_HELP, {R::num(R::whole(AuctionHouse::LISTING_FEE_PERCENT)),
                                                         R::num(AuctionHouse::MAX_LISTINGS_PER_ACCOUNT),
                                                         R::num(AuctionHouse::LISTING_DURATION_DAYS)}),
                                       14, NpcUI::COL_MUTED));
        return;
    }
    std::vector<NpcUI::CardLine> lines;
    const auto entries = StatIcons::item_tooltip_entries(*item);
    // Starts at 1: the first tooltip entry is left out, and the card takes its title from the
    // item's name.
    for (size_t i = 1; i < entries.size(); ++i) lines.push_back({entries[i].first, entries[i].second});
    const std::string gem = item->socketed_gem_icon();
    right.add_child(NpcUI::card(engine::Texture::try_load(item->icon), Loc::t(item->item_name), lines,
                                gem.empty() ? nullptr : engine::Texture::try_load(gem)));
    _build_sell_form(right, *item);
}

void HdvMenu::_rebuild_sell_grid() {
    if (!_sell_grid) return;
    NpcUI::clear(_sell_grid);
    PlayerInventory* bag = _bag();
    // These pointers lead into the bag's own list and are good only while it does not change. The
    // tiles' press handler therefore keeps the uid.
    std::vector<const ItemData*> items;
    if (bag)
        for (const ItemData& item : bag->items)
            if (AuctionHouse::can_sell(&item)) items.push_back(&item);
    if (items.empty()) {
        NpcUI::placeholder(_sell_grid, Loc::t(NOTHING_TO_SELL));
        return;
    }
    const std::vector<const ItemData*> kept = _sell_filter ? _sell_filter->filtered(items) : items;
    // Reached with no match only when there is a filter bar: without one `kept` equals `items`,
    // which is not empty here. That is why `_sell_filter` is used unchecked below.
    if (kept.empty()) {
        NpcUI::placeholder(_sell_grid, R::tr(NO_MATCH, {_sell_filter->search_text()}));
        return;
    }
    engine::UiGrid* grid = NpcUI::grid(_sell_grid, 6);
    for (const ItemData* item : kept) {
        const std::string gem = item->socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item->icon), "", item->quantity > 1 ? "x" + R::num(item->quantity) : "",
            gem.empty() ? nullptr : engine::Texture::try_load(gem), false, StatIcons::item_tooltip_text(*item),
            StatIcons::item_frame_color(item), item);
        tile->set_name("Item" + R::num(item->uid));
        tile->set_selected(item->uid == _sell_uid);
        tile->pressed.connect(this, [this, uid = item->uid] { choose_sell_item(uid); });
        grid->add_child(std::move(tile));
    }
}

void HdvMenu::_build_sell_form(UiBox& column, const ItemData& item) {
    const bool lots = AuctionHouse::uses_lots(&item);
    auto price_box = [](const char* name, int64_t preset) {
        auto field = std::make_unique<engine::UiNumberField>(name);
        field->set_range(1, static_cast<double>(AuctionHouse::MAX_PRICE));
        field->set_step(1);
        field->set_value(static_cast<double>(preset));
        field->set_requested_minimum(engine::Vec2(160, 0));
        BankMenu::keep_typed(*field);
        return field;
    };
    // The suggested price when nothing is known. Otherwise a lot takes the lowest price for its
    // size, or the unit price times the size: at 25 a unit, a lot of 100 suggests 2500. Scaled
    // prices are raised to at least 1, the lowest the field accepts.
    int64_t preset = 100;
    if (lots) {
        int64_t fits = 1;
        for (int64_t size : AuctionHouse::LOT_SIZES)
            if (size <= item.quantity) fits = size;
        // A lot larger than the stack drops to the biggest size that fits: with sizes 1, 10 and
        // 100 and a stack of 25, a lot of 100 becomes 10. This relies on LOT_SIZES being in
        // ascending order.
        if (_sell_lot > item.quantity) _sell_lot = fits;
        UiBox* sizes = R::hbox(&column, "LotSizes");
        R::text(sizes, Loc::t(LOT_SIZE), 14);
        for (int64_t size : AuctionHouse::LOT_SIZES) {
            UiButton* b = sizes->add_child(NpcUI::button("x" + R::num(size), size == _sell_lot));
            b->set_name("Lot" + R::num(size));
            b->set_auto_translate(UiControl::AutoTranslate::Off);
            b->set_disabled(size > item.quantity);
            b->pressed.connect(this, [this, size] { choose_lot_size(size); });
        }
        auto lowest = _lowest_lot_price.find(_sell_lot);
        R::text(&column,
                lowest != _lowest_lot_price.end() ? R::tr(LOWEST_LOT, {R::num(_sell_lot), R::sivres(lowest->second)})
                                                  : R::tr(NO_LOWEST_LOT, {R::num(_sell_lot)}),
                13);
        if (lowest != _lowest_lot_price.end())
            preset = lowest->second;
        else if (_lowest_unit_exact >= 0)
            preset = std::max<int64_t>(1, R::whole(_lowest_unit_exact * static_cast<double>(_sell_lot)));
    } else if (_lowest_unit_exact >= 0) {
        // The price asked is for the whole sale, so the suggestion covers the full stack, the
        // quantity the field below starts with. Changing the quantity afterwards does not change
        // the price.
        preset = std::max<int64_t>(1, R::whole(_lowest_unit_exact * static_cast<double>(item.quantity)));
    }
    if (_lowest_unit_price >= 0)
        R::text(&column, R::tr(LOWEST_UNIT, {R::sivres(_lowest_unit_price)}), 13,
                lots ? NpcUI::COL_MUTED : NpcUI::COL_TEXT);
    else if (!lots)
        R::text(&column, Loc::t(NOBODY_SELLS), 13, NpcUI::COL_MUTED);
    if (!lots && item.quantity > 1) {
        UiBox* row = R::hbox(&column, "QuantityRow");
        R::text(row, Loc::t(QUANTITY), 14);
        auto field = std::make_unique<engine::UiNumberField>("QuantityField");
        field->set_range(1, static_cast<double>(item.quantity));
        field->set_step(1);
        field->set_value(static_cast<double>(item.quantity));
        BankMenu::keep_typed(*field);
        _quantity_field = row->add_child(std::move(field));
    }
    // What the player typed for this item and lot outlives a reply; a new preset does not
    // replace it.
    const bool same_form = _typed.uid == item.uid && _typed.lot == _sell_lot;
    // A text equal to the last suggestion counts as untouched. With 100 suggested and a reply
    // bringing 250, a field still at "100" moves to 250, while a typed "180" stays.
    const bool typed_price = same_form && !_typed.price.empty() && _typed.price != R::num(_typed.preset);
    if (same_form && _quantity_field && !_typed.quantity.empty())
        _quantity_field->line_edit()->set_text(_typed.quantity);
    UiBox* row = R::hbox(&column, "PriceRow");
    R::text(row, lots ? R::tr(LOT_PRICE, {R::num(_sell_lot)}) : Loc::t(TOTAL_PRICE), 14);
    _price_field = row->add_child(price_box("PriceField", preset));
    if (typed_price) _price_field->line_edit()->set_text(_typed.price);
    // When a typed price is kept, the suggestion it was compared with is kept too. If 180 was
    // typed and the new suggestion were also 180, recording that one would make the text look
    // untouched, and the next reply would overwrite it. This comes after the saved texts have been
    // used, since it empties them.
    _typed = {item.uid, _sell_lot, typed_price ? _typed.preset : preset, {}, {}};
    // Both signals are needed: the first follows the keys as they are typed, the second the
    // changes of the field's value.
    _price_field->line_edit()->text_edited.connect(this, [this](const std::string&) { _update_fee(); });
    _price_field->value_changed.connect(this, [this](double) { _update_fee(); });
    _fee_label = R::text(&column, "", 13);
    _update_fee();
    // The warning takes the place of the sell button, so the next step is to confirm or cancel. It
    // quotes the amounts set aside by `press_sell`, not the fields' current content.
    if (_confirm_sale) {
        UiBox* confirm = R::vbox(&column, "LowPriceConfirm", 4);
        confirm->add_child(NpcUI::wrapped(
            R::tr(LOW_PRICE, {R::sivres(_pending_price), R::sivres(_competing_price(item, _pending_quantity))}), 13,
            NpcUI::COL_BAD));
        UiBox* buttons = R::hbox(confirm, "Buttons");
        UiButton* yes = buttons->add_child(NpcUI::button(CONFIRM, true));
        yes->set_name("ConfirmSale");
        yes->pressed.connect(this, [this] { confirm_sell(); });
        UiButton* no = buttons->add_child(NpcUI::button(CANCEL, false));
        no->set_name("CancelSale");
        no->pressed.connect(this, [this] { cancel_sell(); });
        return;
    }
    UiButton* sell = NpcUI::action_button(&column, lots ? R::tr(SELL_LOT, {R::num(_sell_lot)}) : Loc::t(SELL),
                                          !lots || _sell_lot <= item.quantity, [this] { press_sell(); });
    sell->set_name("SellButton");
    sell->set_auto_translate(UiControl::AutoTranslate::Off);
}

void HdvMenu::_update_fee() {
    if (!_fee_label || !_price_field) return;
    // Reads the price with the same function as `press_sell`, so the fee shown is for the price
    // that would be sent. A fee beyond the purse only turns the text red; the button stays usable.
    const int64_t fee = AuctionHouse::listing_fee(BankMenu::typed_whole(*_price_field));
    PlayerInventory* bag = _bag();
    _fee_label->set_text(R::tr(FEE, {R::sivres(fee)}));
    _fee_label->set_font_color(bag && bag->sivres >= fee ? NpcUI::COL_MUTED : NpcUI::COL_BAD);
}

// --- own listings -----------------------------------------------------------------------

void HdvMenu::_build_mine(UiBox& content) {
    NpcUI::TwoColumns columns = NpcUI::two_columns(&content, 500);
    R::text(columns.left_header, Loc::t(MINE_TITLE), 16, NpcUI::COL_WOOD);
    if (_mine.empty()) NpcUI::hint(columns.left, Loc::t(NOTHING_MINE));
    for (const Variant& listing : _mine) {
        const int64_t id = R::id_of(listing);
        R::listing_row(*columns.left, listing, false, id == selected_listing_id(), [this, id] { select_listing(id); });
    }

    // The selection is shared with the buy tab, so it may be someone else's listing; it is shown
    // here only if its id is among the player's own.
    const Variant* chosen = nullptr;
    for (const Variant& listing : _mine)
        if (selected_listing_id() && R::id_of(listing) == selected_listing_id()) chosen = &listing;
    if (!chosen) {
        columns.right->add_child(
            NpcUI::wrapped(R::tr(MINE_HELP, {R::num(AuctionHouse::LISTING_DURATION_DAYS)}), 14, NpcUI::COL_MUTED));
        return;
    }
    std::optional<ItemData> item = R::item_of(*chosen);
    // If the item cannot be built the right column stays empty, without a withdraw button.
    if (!item) return;
    std::vector<NpcUI::CardLine> lines;
    const auto entries = StatIcons::item_tooltip_entries(*item);
    for (size_t i = 1; i < entries.size(); ++i) lines.push_back({entries[i].first, entries[i].second});
    columns.right->add_child(NpcUI::card(engine::Texture::try_load(item->icon), R::item_title(*item), lines));
    R::text(columns.right, R::tr(FOR_SALE_AT, {R::sivres(R::price_of(*chosen))}), 15);
    // The remaining time is shown only if the listing carries it; a missing value would otherwise
    // read as 0 seconds.
    if (chosen->contains("expires_in"))
        columns.right->add_child(
            NpcUI::wrapped(R::tr(AUTO_WITHDRAW, {duration_text(engine::variant_int(*chosen, "expires_in", 0))}), 13,
                           NpcUI::COL_MUTED));
    NpcUI::action_button(columns.right, Loc::t(WITHDRAW), true, [this] { press_withdraw(); })->set_name("Withdraw");
}

}  // namespace velmora::game
