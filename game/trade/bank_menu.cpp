// BankMenu: the bank window's layout, its columns and its requests.
#include "game/trade/bank_menu.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"
#include "game/trade/bank_manager.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiLabel;
using engine::Variant;

namespace {

// Builds the bank window, draws the bag and the bank side by side, and turns presses into requests
// to the BankManager. The window never changes the bag or the bank itself: a press sends a
// request, keeps a success text with a snapshot of the bank, and waits for the next bank state to
// tell which message to show. Each bank state replaces the entries and the banked sum, from which
// the rows and then the tiles are rebuilt. Drawing also records what each column shows, and the
// two bulk buttons send just that. The frame must be built before the window is opened, as opening
// writes straight into its widgets.
struct CategoryTab {
    ItemData::Category category;
    const char* label;
};
// The tabs are built in this order, and both draw methods pair tab i with CATEGORIES[i] to mark
// the active one, so no other child may be put between the tab buttons.
constexpr CategoryTab CATEGORIES[] = {{ItemData::Category::EQUIPMENT, "Équip."},
                                      {ItemData::Category::POTION, "Potions"},
                                      {ItemData::Category::RESOURCE, "Ress."},
                                      {ItemData::Category::QUEST, "Quête"}};

// The range stays 0 to 0 until _draw_purse or _ask_quantity sets the real bounds; until then
// typed_whole can only give 0.
std::unique_ptr<engine::UiNumberField> amount_field(const char* name) {
    auto field = std::make_unique<engine::UiNumberField>(name);
    field->set_range(0, 0);
    field->set_step(1);
    field->set_requested_minimum(engine::Vec2(110, 0));
    // The handlers keep the field's address. That holds when the unique_ptr is moved into the
    // tree, because the field itself stays where it is on the heap.
    BankMenu::keep_typed(*field);
    return field;
}

// Meta on the line edit: the text as the player typed it, or a null Variant when nothing was typed
// since the focus came in.
constexpr const char* TYPED_META = "typed_text";
// Meta on the line edit: what the field showed after it applied the typed text. While it equals
// the current text, the typed text still counts.
constexpr const char* SHOWN_META = "typed_text_shown";

// The template is translated first and filled afterwards, so the value goes in as it is. Labels
// that take such text have auto-translation off, or the finished sentence would be looked up
// again.
std::string filled(const char* text, const std::string& value) { return Loc::fill(Loc::t(text), {value}); }

std::string filled(const char* text, int64_t value) { return Loc::fill(Loc::t(text), {std::to_string(value)}); }

}  // namespace

BankMenu::BankMenu() : NpcWindow(NODE_NAME) {}
BankMenu::~BankMenu() = default;

// Reads a whole amount from the typed text rather than from the field's own number, with French
// figures in mind: spaces and dots group thousands, a comma starts the decimals, which are
// dropped. "1.500" gives 1500 and "12,75" gives 12. A leading minus gives the minimum; no digits
// before the comma, or any other character, falls back to the field's value. Each result is held
// within the field's range, so 1500 in a field that ends at 800 gives 800.
int64_t BankMenu::typed_whole(const engine::UiNumberField& field) {
    auto bounded = [&field](double v) {
        v = std::clamp(v, field.minimum(), field.maximum());
        // The cast to int64_t is undefined for a double outside its range, so the value is held
        // just under the limit of about 9.22e18 first.
        return static_cast<int64_t>(std::clamp(std::trunc(v), -9.2e18, 9.2e18));
    };
    const engine::UiTextField& edit = *field.line_edit();
    const Variant typed = edit.get_meta(TYPED_META), shown = edit.get_meta(SHOWN_META);
    // The typed text is used only while the edit still shows what the field made of it. Once
    // anything else stands there, such as a value set by code, the visible text is read instead.
    const bool rewritten = typed.is_string() && shown.is_string() && edit.text() == shown.get<std::string>();
    const std::string text = rewritten ? typed.get<std::string>() : edit.text();
    const size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text[first] == '-') return bounded(field.minimum());
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == ',') {
            break;
        } else if (c == ' ' || c == '.' || c == '\t') {
            // Grouping marks are skipped wherever they stand, so the count of digits between them
            // is not checked: "1.5" reads as 15.
            continue;
        } else if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i;  // the no-break space of copied figures
        } else if (text.compare(i, 3, "\xE2\x80\xAF") == 0) {
            i += 2;  // the narrow no-break space French puts between thousands
        } else {
            return bounded(field.value());
        }
    }
    if (digits.empty()) return bounded(field.value());
    // Past 18 digits it is more than any purse: the top of the range.
    if (digits.size() > 18) return bounded(field.maximum());
    // At most 18 digits reach this line, and the largest such number is below the int64_t maximum,
    // so stoll cannot throw for range.
    return bounded(static_cast<double>(std::stoll(digits)));
}

// Keeps the raw typed text beside the field, because the field rewrites its text when it applies
// it. Focus in clears both metas, each edit stores the text and voids the shown one, and focus out
// records what the field then shows. typed_whole relies on the pair matching.
void BankMenu::keep_typed(engine::UiNumberField& field) {
    engine::UiTextField* edit = field.line_edit();
    auto forget = [edit] {
        edit->set_meta(TYPED_META, Variant());
        edit->set_meta(SHOWN_META, Variant());
    };
    edit->focus_gained.connect(edit, forget);
    edit->text_edited.connect(edit, [edit, field = &field](const std::string& typed) {
        // The field showing its own value is no typing.
        const double value = field->value();
        // The finite and 1e15 checks come first so that llround gets a number it can represent.
        // With a value of 40, the text "40" leaves the metas as they were.
        if (std::isfinite(value) && std::abs(value) < 1e15 && typed == std::to_string(std::llround(value))) return;
        edit->set_meta(TYPED_META, typed);
        edit->set_meta(SHOWN_META, Variant());
    });
    // The field reads its text when the focus leaves too; whichever runs first, the kept
    // text is matched with what the field then shows.
    edit->focus_lost.connect(edit, [edit, field = &field] {
        // Without typed text there is nothing to match, so the field is left alone.
        if (!edit->get_meta(TYPED_META).is_string()) return;
        // Applied here explicitly so that the text stored next is the rewritten one, even if the
        // field's own handler has not run yet.
        field->apply_text();
        edit->set_meta(SHOWN_META, edit->text());
    });
}

// The bag is fetched through the player reference at each use and may be null, so callers test it
// each time instead of keeping the pointer.
PlayerInventory* BankMenu::_bag() const {
    PlayerCharacter* player = _player.get();
    return player ? &player->inventory() : nullptr;
}

// Creates the widgets once and stores those that are updated later in members. Amounts, bulk
// button texts and messages are filled in by the draw methods and _say, so the labels start empty.
void BankMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(*this, TITLE, SUBTITLE, [this] { close(); }, engine::Vec2(1000, 620),
                                                   {engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON))});
    auto* purse = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Purse"));
    purse->set_spacing(8);
    purse->add_child(NpcUI::icon_rect(engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON)), 20));
    _carried = purse->add_child(NpcUI::label("", 14));
    _carried->set_auto_translate(UiControl::AutoTranslate::Off);
    _deposit_field = purse->add_child(amount_field("DepositField"));
    UiButton* deposit = purse->add_child(NpcUI::button(DEPOSIT, true));
    deposit->set_name("DepositSivres");
    deposit->pressed.connect(this, [this] { press_deposit_sivres(); });
    auto* gap = purse->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Gap"));
    gap->set_h_flags(UiControl::CELL_EXPAND_FILL);
    _banked = purse->add_child(NpcUI::label("", 14));
    _banked->set_auto_translate(UiControl::AutoTranslate::Off);
    _withdraw_field = purse->add_child(amount_field("WithdrawField"));
    UiButton* withdraw = purse->add_child(NpcUI::button(WITHDRAW, true));
    withdraw->set_name("WithdrawSivres");
    withdraw->pressed.connect(this, [this] { press_withdraw_sivres(); });

    auto* columns = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Columns"));
    columns->set_spacing(14);
    columns->set_v_flags(UiControl::CELL_EXPAND_FILL);
    // Builds one column for either side. The reference parameters are the window's members,
    // assigned here; the handlers capture only `this`, the side and the category by value, so
    // nothing refers to the parameters after the call.
    auto column = [this, columns](const char* name, const char* title, UiBox*& tabs, ItemFilterBar*& filter,
                                  UiButton*& transfer, UiBox*& list, bool bag) {
        auto* box = columns->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, name));
        box->set_spacing(6);
        box->set_h_flags(UiControl::CELL_EXPAND_FILL);
        NpcUI::section(box, title);
        tabs = box->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
        tabs->set_spacing(6);
        for (const CategoryTab& tab : CATEGORIES) {
            UiButton* button = tabs->add_child(NpcUI::button(tab.label, false));
            button->pressed.connect(this, [this, bag, category = tab.category] {
                bag ? choose_bag_category(category) : choose_bank_category(category);
            });
        }
        // A change of the filter redraws its own column only. That also renews the list of shown
        // items, so the bulk button follows the search.
        filter = NpcUI::filter_bar(box, [this, bag] { bag ? _draw_bag() : _draw_bank(); });
        transfer = box->add_child(NpcUI::button("", false));
        transfer->set_name(bag ? "DepositAll" : "WithdrawAll");
        transfer->set_auto_translate(UiControl::AutoTranslate::Off);
        transfer->set_tooltip(bag ? DEPOSIT_ALL_TIP : WITHDRAW_ALL_TIP);
        transfer->pressed.connect(this, [this, bag] { bag ? press_deposit_all() : press_withdraw_all(); });
        list = box->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "List"));
        list->set_v_flags(UiControl::CELL_EXPAND_FILL);
    };
    column("BagColumn", BAG_TITLE, _bag_tabs, _bag_filter, _deposit_all, _bag_list, true);
    column("BankColumn", BANK_TITLE, _bank_tabs, _bank_filter, _withdraw_all, _bank_list, false);

    _prompt = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "QuantityPrompt"));
    _prompt->set_spacing(8);
    _prompt_title = _prompt->add_child(NpcUI::label("", 14));
    _prompt_title->set_auto_translate(UiControl::AutoTranslate::Off);
    _prompt_field = _prompt->add_child(amount_field("QuantityField"));
    UiButton* confirm = _prompt->add_child(NpcUI::button(CONFIRM, true));
    confirm->set_name("Confirm");
    confirm->pressed.connect(this, [this] { confirm_quantity(); });
    UiButton* cancel = _prompt->add_child(NpcUI::button(CANCEL, false));
    cancel->pressed.connect(this, [this] { cancel_quantity(); });
    _prompt->hide();
    _message = NpcUI::message_label(frame.body);
    _message->set_auto_translate(UiControl::AutoTranslate::Off);
}

// Starts a fresh visit: category, filters, message, pending text and prompt are reset. The bank
// column is first drawn from the entries last received, then drawn again when the server's answer
// arrives. Does nothing without a player or outside the tree.
void BankMenu::open(PlayerCharacter* player) {
    if (!player) return;
    if (!is_inside_tree()) return;
    _player = engine::NodeRef<PlayerCharacter>(player);
    _bank = BankManager::of(player);
    PlayerInventory* bag = &player->inventory();
    // The signals are connected before request_bank_open is called at the end, so the answer finds
    // a listener.
    bind_context(bag, [this, bag](std::vector<engine::Connection>& out) {
        out.push_back(bag->inventory_changed.connect(this, [this] {
            if (!is_open()) return;
            _draw_purse();
            _draw_bag();
        }));
        if (_bank) {
            out.push_back(_bank->bank_state_received.connect(
                this, [this](Variant items, int64_t sivres) { _on_bank_state(items, sivres); }));
            out.push_back(_bank->bank_refused.connect(this, [this](std::string text) {
                // A refused request has its answer. Were the pending text kept, the next bank
                // state would replace the refusal with a success or an "unchanged" message.
                _pending.clear();
                _say(text, false);
            }));
        }
    });
    _say("", true);
    _pending.clear();
    _bag_category = _bank_category = ItemData::Category::EQUIPMENT;
    _bag_filter->reset();
    _bank_filter->reset();
    cancel_quantity();
    show_opened();
    _draw_purse();
    _draw_bag();
    _draw_bank();
    engine::log_info(engine::format_text("[SERVICE] Fenêtre ouverte : %s", NODE_NAME));
    if (_bank) _bank->request_bank_open();
}

// Takes over a complete bank, not a difference. Entries that are no array count as an empty bank,
// and a negative sum as 0. Rows are rebuilt even while the window is closed, so that the next
// opening can draw at once.
void BankMenu::_on_bank_state(const Variant& items, int64_t sivres) {
    const Variant before{{"items", _items}, {"sivres", _sivres}};
    _items = items.is_array() ? items : Variant::array();
    _sivres = std::max<int64_t>(0, sivres);
    _rebuild_rows();
    // The server's state is the only word that a change went through.
    if (!_pending.empty()) {
        // Compared with the snapshot taken by _sent. With 100 sivres banked and 50 deposited, a
        // state of 150 differs and shows the success text; a state of 100 with the same entries
        // shows UNCHANGED.
        const Variant now{{"items", _items}, {"sivres", _sivres}};
        if (now != _pending_from)
            _say(_pending, true);
        else if (_pending_from == before)
            _say(Loc::t(UNCHANGED), false);
        _pending.clear();
    }
    if (!is_open()) return;
    _draw_purse();
    _draw_bank();
}

// Turns the entries into items with tooltips, reusing the work for entries seen before. The key is
// the entry's full dump, so equal entries share one item, and an entry with any change is read
// anew.
void BankMenu::_rebuild_rows() {
    std::unordered_map<std::string, Row> cache;
    _rows.clear();
    for (const Variant& entry : _items) {
        const std::string key = entry.dump();
        auto found = cache.find(key);
        if (found == cache.end()) {
            auto previous = _bank_cache.find(key);
            if (previous != _bank_cache.end()) {
                found = cache.emplace(key, previous->second).first;
            } else {
                Row row;
                // An entry that cannot be read still gets a row, with a null item. Rows and
                // entries must keep the same indices: in a bank of A, an unreadable entry and B, B
                // stays at index 2, the number sent to the server.
                if (std::optional<ItemData> item = SaveManager::deserialize_item(entry)) {
                    row.item = std::make_shared<ItemData>(std::move(*item));
                    row.tooltip = StatIcons::item_tooltip_text(*row.item);
                }
                found = cache.emplace(key, std::move(row)).first;
            }
        }
        _rows.push_back(found->second);
    }
    // Only the entries of the current bank are carried over, so the cache does not grow with items
    // that have left.
    _bank_cache = std::move(cache);
}

void BankMenu::_draw_purse() {
    PlayerInventory* bag = _bag();
    const int64_t carried = bag ? bag->sivres : 0;
    _carried->set_text(filled(CARRIED, carried));
    _banked->set_text(filled(BANKED, _sivres));
    // These ranges are what typed_whole holds the amounts to: with 300 carried, a typed 5000
    // becomes 300. They have to be renewed whenever either sum changes.
    _deposit_field->set_range(0, static_cast<double>(std::max<int64_t>(0, carried)));
    _withdraw_field->set_range(0, static_cast<double>(_sivres));
}

// Rebuilds the bag tiles from the live bag: the chosen category first, then the filter. The uids
// are collected in the order shown, for press_deposit_all. Without a player the column is drawn
// empty.
void BankMenu::_draw_bag() {
    NpcUI::clear(_bag_list);
    _shown_bag.clear();
    PlayerInventory* bag = _bag();
    std::vector<const ItemData*> items;
    if (bag)
        for (const ItemData& item : bag->items)
            if (item.category == _bag_category) items.push_back(&item);
    engine::UiGrid* grid = NpcUI::grid(_bag_list, 6);
    for (const ItemData* item : _bag_filter->filtered(items)) {
        const std::string gem = item->socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item->icon), "", item->quantity > 1 ? "x" + std::to_string(item->quantity) : "",
            gem.empty() ? nullptr : engine::Texture::try_load(gem), false, StatIcons::item_tooltip_text(*item),
            StatIcons::item_frame_color(item), item);
        tile->set_name("Item" + std::to_string(item->uid));
        // The tile remembers the uid, not the item's address, because the bag's items can move or
        // vanish before the press.
        tile->pressed.connect(this, [this, uid = item->uid] { press_bag_item(uid); });
        grid->add_child(std::move(tile));
        _shown_bag.push_back(item->uid);
    }
    if (_shown_bag.empty()) {
        const std::string search = _bag_filter->search_text();
        // An empty column tells apart a category without items and a search that matches nothing.
        NpcUI::placeholder(_bag_list, search.empty() ? Loc::t(EMPTY) : filled(NO_MATCH, search));
    }
    _deposit_all->set_text(filled(DEPOSIT_ALL, static_cast<int64_t>(_shown_bag.size())));
    _deposit_all->set_disabled(_shown_bag.empty());
    for (size_t i = 0; i < std::size(CATEGORIES); ++i)
        if (auto* tab = dynamic_cast<UiButton*>(_bag_tabs->child(static_cast<int>(i))))
            NpcUI::set_tab_active(*tab, CATEGORIES[i].category == _bag_category);
}

void BankMenu::_draw_bank() {
    // Guards the lookups below, which use one index for both rows and entries.
    if (_rows.size() != _items.size()) _rebuild_rows();
    NpcUI::clear(_bank_list);
    _shown_bank.clear();
    std::vector<size_t> indices;
    // Rows without an item are left out, so an unreadable entry is neither shown nor withdrawn
    // with the rest.
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].item && _rows[i].item->category == _bank_category) indices.push_back(i);
    // The filter works on indices rather than items, so each tile keeps its entry's place in the
    // whole bank, whatever category or search is active.
    const std::vector<size_t> kept = _bank_filter->filtered<size_t>(
        indices, [this](const size_t& i) -> const ItemData* { return _rows[i].item.get(); });
    engine::UiGrid* grid = NpcUI::grid(_bank_list, 6);
    for (size_t index : kept) {
        const ItemData& item = *_rows[index].item;
        const int64_t quantity = BankManager::entry_quantity(_items[index]);
        const std::string gem = item.socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(item.icon), "",
                                                  quantity > 1 ? "x" + std::to_string(quantity) : "",
                                                  gem.empty() ? nullptr : engine::Texture::try_load(gem), false,
                                                  _rows[index].tooltip, StatIcons::item_frame_color(&item), &item);
        tile->set_name("Entry" + std::to_string(index));
        tile->pressed.connect(this, [this, index] { press_bank_entry(index); });
        grid->add_child(std::move(tile));
        _shown_bank.push_back(index);
    }
    if (_shown_bank.empty()) {
        const std::string search = _bank_filter->search_text();
        NpcUI::placeholder(_bank_list, search.empty() ? Loc::t(EMPTY) : filled(NO_MATCH, search));
    }
    _withdraw_all->set_text(filled(WITHDRAW_ALL, static_cast<int64_t>(_shown_bank.size())));
    _withdraw_all->set_disabled(_shown_bank.empty());
    for (size_t i = 0; i < std::size(CATEGORIES); ++i)
        if (auto* tab = dynamic_cast<UiButton*>(_bank_tabs->child(static_cast<int>(i))))
            NpcUI::set_tab_active(*tab, CATEGORIES[i].category == _bank_category);
}

void BankMenu::choose_bag_category(ItemData::Category category) {
    _bag_category = category;
    _draw_bag();
}

void BankMenu::choose_bank_category(ItemData::Category category) {
    _bank_category = category;
    _draw_bank();
}

// Shows a message, in the refusal style when `ok` is false. An empty text clears the line and is
// not logged.
void BankMenu::_say(const std::string& text, bool ok) {
    NpcUI::say(_message, text, ok);
    // What the window showed, for whoever reads the client's journal (the screen roads).
    if (!text.empty()) engine::log_info("[SERVICE] " + std::string(NODE_NAME) + " : " + (ok ? "" : "refus : ") + text);
}

// Gives an empty text as long as the frame has not been built.
std::string BankMenu::message() const { return _message ? _message->text() : std::string(); }

bool BankMenu::prompt_open() const { return _prompt && _prompt->is_visible(); }

// Called right after a request: keeps the text to show on success and the bank as it stands now,
// for _on_bank_state to compare. There is one slot, so a second request replaces the text and
// snapshot of the first.
void BankMenu::_sent(const std::string& success) {
    _pending = success;
    _pending_from = Variant{{"items", _items}, {"sivres", _sivres}};
    _say(Loc::t(WAITING), true);
}

// Opens the quantity prompt with the whole stack filled in; a stack of 20 gives a range of 1 to 20
// and shows 20. The action runs only on confirmation, and a new question replaces one still open.
void BankMenu::_ask_quantity(const std::string& title, int64_t maximum, std::function<void(int64_t)> action) {
    _prompt_action = std::move(action);
    _prompt_field->set_range(1, static_cast<double>(std::max<int64_t>(1, maximum)));
    _prompt_field->set_value(static_cast<double>(maximum));
    _prompt_title->set_text(title);
    _prompt->show();
}

void BankMenu::confirm_quantity() {
    if (!_prompt_action) return;
    // The action is taken out and the member emptied before it runs, so a second confirmation does
    // nothing and a question asked by the action itself would not be wiped afterwards.
    auto action = std::move(_prompt_action);
    _prompt_action = nullptr;
    const int64_t value = typed_whole(*_prompt_field);
    _prompt->hide();
    action(value);
}

// Also called by open(), so that a question left from an earlier visit cannot act on the new one.
void BankMenu::cancel_quantity() {
    _prompt_action = nullptr;
    if (_prompt) _prompt->hide();
}

// Deposits a single item at once and asks for the quantity of a stack. A uid no longer in the bag
// is ignored.
void BankMenu::press_bag_item(int64_t uid) {
    PlayerInventory* bag = _bag();
    const ItemData* item = bag ? bag->find_by_uid(uid) : nullptr;
    if (!item) return;
    _say("", true);
    auto deposit = [this, uid](int64_t quantity) {
        // Found again by uid: the bag may have changed while the prompt was open.
        PlayerInventory* now = _bag();
        const ItemData* live = now ? now->find_by_uid(uid) : nullptr;
        if (!live || !_bank) return;
        // The prompt's limit is the stack as it was when pressed. If 20 were asked for and 8
        // remain, 8 are sent.
        quantity = std::clamp<int64_t>(quantity, 1, live->quantity);
        const std::string name = Loc::t(live->item_name);
        _bank->request_deposit_item(live, quantity);
        _sent(filled(DEPOSITED, name));
    };
    if (item->quantity > 1)
        _ask_quantity(filled(ASK_DEPOSIT, Loc::t(item->item_name)), item->quantity, deposit);
    else
        deposit(1);
}

// The index and a copy of its entry are taken together at the press. A bank state that arrives
// during the prompt therefore cannot change what is asked for, and the server can compare the
// entry with what now stands at that index.
void BankMenu::press_bank_entry(size_t index) {
    if (index >= _rows.size() || !_rows[index].item) return;
    _say("", true);
    const Variant entry = _items[index];
    const std::string name = Loc::t(_rows[index].item->item_name);
    auto withdraw = [this, index, entry, name](int64_t quantity) {
        if (!_bank) return;
        _bank->request_withdraw_item(static_cast<int64_t>(index), entry, quantity);
        _sent(filled(WITHDRAWN, name));
    };
    const int64_t stack = BankManager::entry_quantity(entry);
    if (stack > 1)
        _ask_quantity(filled(ASK_WITHDRAW, name), stack, withdraw);
    else
        withdraw(1);
}

// Deposits what the column shows, not the whole bag: other categories and items hidden by the
// filter stay.
void BankMenu::press_deposit_all() {
    if (!_bag() || _shown_bag.empty() || !_bank) return;
    _bank->request_deposit_items(_shown_bag);
    _sent(filled(DEPOSITED_MANY, static_cast<int64_t>(_shown_bag.size())));
}

void BankMenu::press_withdraw_all() {
    if (_shown_bank.empty() || !_bank) return;
    std::vector<std::pair<int64_t, Variant>> entries;
    // Each index travels with its entry from the same bank state, as for a single withdrawal.
    for (size_t index : _shown_bank) entries.emplace_back(static_cast<int64_t>(index), _items[index]);
    _bank->request_withdraw_items(entries);
    _sent(filled(WITHDRAWN_MANY, static_cast<int64_t>(entries.size())));
}

void BankMenu::press_deposit_sivres() {
    PlayerInventory* bag = _bag();
    if (!bag || !_bank) return;
    const int64_t amount = typed_whole(*_deposit_field);
    // The bag is checked again because the field's range dates from the last drawing. Zero ends
    // here without a message or a request.
    if (amount <= 0 || amount > bag->sivres) return;
    _bank->request_deposit_sivres(amount);
    _sent(filled(SIVRES_DEPOSITED, amount));
}

// Mirrors the deposit, but measured against the banked sum last received; the server's own bank
// may have changed since.
void BankMenu::press_withdraw_sivres() {
    if (!_bank) return;
    const int64_t amount = typed_whole(*_withdraw_field);
    if (amount <= 0 || amount > _sivres) return;
    _bank->request_withdraw_sivres(amount);
    _sent(filled(SIVRES_WITHDRAWN, amount));
}

}  // namespace velmora::game
