/*
 * Keeps a local copy of the player's own offer, shows it beside the partner's, and sends it whole
 * to TradeManager after each change. Controls end in add_entry, withdraw_item or set_sivres, which
 * change _offer or _sivres, call redraw, then send_offer. The way back is the set of signals
 * connected in setup: the partner's offer and both ready flags change during a trade only when the
 * manager reports them. _trade_id gates it all: while it is negative nothing is sent, and signals
 * naming another trade are ignored. build_frame has to run before redraw can show anything, since
 * redraw returns while the bag box is null.
 */
#include "game/trade/trade_menu.hpp"

#include <algorithm>

#include "engine/core/timer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"
#include "game/trade/trade_manager.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiLabel;

namespace {
struct CategoryTab {
    ItemData::Category category;
    const char* label;
};
// QUEST has no tab, in line with offer_item and add_entry, which refuse quest items. The first tab
// is also the one show_trade returns to for each new trade.
constexpr CategoryTab CATEGORIES[] = {{ItemData::Category::EQUIPMENT, "Équip."},
                                      {ItemData::Category::POTION, "Potions"},
                                      {ItemData::Category::RESOURCE, "Ress."}};

// The quantity is passed apart from the item because an offered amount can be smaller than the
// stack: 5 offered out of 12 reads "x5". A single item gets no suffix.
std::string entry_text(const ItemData& item, int64_t quantity) {
    std::string text = Loc::t(item.item_name);
    if (quantity > 1) text += " x" + std::to_string(quantity);
    return text;
}

// A tile of one item: its icon, name and count, with the item's tooltip.
void dress_tile(UiButton& tile, const ItemData& item, const std::string& tip_head = {}) {
    tile.set_icon(engine::Texture::load(item.icon));
    tile.set_icon_size(20);
    const std::string tip = StatIcons::item_tooltip_text(item);
    tile.set_tooltip(tip_head.empty() ? tip : tip_head + "\n\n" + tip);
}

// What a drag out of the bag or out of the own offer carries.
constexpr const char* DRAG_BAG_UID = "trade_bag_uid";
// The two keys differ so that each drop target accepts just one kind of drag: the own card takes
// bag uids, the bag column takes offer slots.
constexpr const char* DRAG_OFFER_SLOT = "trade_offer_slot";

// The returned function runs later, when a drag begins, so it holds copies of key, value and text
// rather than references to the caller's temporaries. The payload is an object with one pair,
// which dragged() reads back.
engine::UiControl::DragSource drag_of(const std::string& key, int64_t value, const std::string& text) {
    return [key, value, text](engine::Vec2) -> std::optional<engine::UiControl::DragStart> {
        auto preview = NpcUI::label(text, 13, NpcUI::COL_WOOD);
        preview->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        return engine::UiControl::DragStart{engine::Variant{{key, value}}, std::move(preview)};
    };
}

// Serves both as the acceptance test of a drop target and as the reader of the payload. The type
// checks come before the read, so a drag from elsewhere yields nothing instead of failing on a
// missing key or a wrong type.
std::optional<int64_t> dragged(const engine::Variant& data, const char* key) {
    if (!data.is_object() || !data.contains(key) || !data[key].is_number_integer()) return std::nullopt;
    return data[key].get<int64_t>();
}
}  // namespace

TradeMenu::TradeMenu() : NpcWindow(NODE_NAME) {}
TradeMenu::~TradeMenu() = default;

std::string TradeMenu::format_amount(int64_t amount) {
    const bool negative = amount < 0;
    std::string digits = std::to_string(negative ? -(amount + 1) + 1 : amount);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever the number of digits still to write is a multiple of three. For
        // 1234567 (7 digits) that is at i = 1 (6 left) and i = 4 (3 left), giving "1 234 567"; the
        // test on i keeps 123456 from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// Creates the fixed parts once and keeps raw pointers to those that change later; the child tree
// owns them. Items, amounts and ready states are filled in by redraw, names by show_trade.
void TradeMenu::build_frame() {
    // The callback handed to the frame asks for a cancel instead of hiding the window, so the
    // window stays until the manager reports the end of the trade.
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, TITLE, "", [this] { press_cancel(); }, engine::Vec2(860, 520));
    _title = frame.title;
    _subtitle = frame.subtitle;
    // Automatic translation is off for text that is already translated and filled with a name or a
    // number before it is set, as show_trade does here.
    _subtitle->set_auto_translate(UiControl::AutoTranslate::Off);
    auto* row = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Columns"));
    row->set_spacing(16);

    auto* bag = row->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "BagColumn"));
    bag->set_spacing(6);
    NpcUI::section(bag, BAG_SECTION);
    NpcUI::hint(bag, BAG_HINT);
    _tabs = bag->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
    _tabs->set_spacing(6);
    for (const CategoryTab& tab : CATEGORIES) {
        UiButton* button = _tabs->add_child(NpcUI::button(tab.label, false));
        // A tab changes only which bag items are listed; the offer stays as it is and nothing is
        // sent.
        button->pressed.connect(this, [this, category = tab.category] {
            _category = category;
            redraw();
        });
    }
    _bag = bag->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "BagItems"));
    _bag->set_spacing(4);
    // An offered entry dropped back on the bag column is withdrawn.
    bag->set_drop_target(
        [](engine::Vec2, const engine::Variant& data) { return dragged(data, DRAG_OFFER_SLOT).has_value(); },
        [this](engine::Vec2, const engine::Variant& data) {
            // A negative slot is dropped before the cast, which would turn it into a huge index.
            if (auto slot = dragged(data, DRAG_OFFER_SLOT); slot && *slot >= 0)
                withdraw_item(static_cast<size_t>(*slot));
        });

    auto* own = row->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "OwnCard"));
    own->set_spacing(6);
    NpcUI::section(own, OWN_CARD);
    _own_status = own->add_child(NpcUI::label(NOT_READY_LINE, 13, NpcUI::COL_MUTED));
    _own = own->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "OwnSlots"));
    _own->set_spacing(4);
    // A bag item dropped on the own card is offered.
    own->set_drop_target(
        [](engine::Vec2, const engine::Variant& data) { return dragged(data, DRAG_BAG_UID).has_value(); },
        [this](engine::Vec2, const engine::Variant& data) {
            // A drop takes the same path as a click, so a stack larger than one still opens the
            // quantity prompt.
            if (auto uid = dragged(data, DRAG_BAG_UID)) offer_item(*uid);
        });
    auto* purse = own->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Sivres"));
    purse->set_spacing(6);
    auto field = std::make_unique<engine::UiNumberField>("SivresField");
    // The range stays at zero until show_trade or on_bag_changed sets it to the sivres the player
    // carries.
    field->set_range(0, 0);
    field->set_step(1);
    field->set_requested_minimum(engine::Vec2(150, 32));
    _sivres_field = purse->add_child(std::move(field));
    // A committed value (Enter, arrows, leaving the field) goes at once; typing after a pause.
    _sivres_field->value_changed.connect(this, [this](double) {
        // Stopping the pause first keeps one amount from going out twice: 250 typed and confirmed
        // with Enter within the delay is sent here and not again by the timer. If the timer has
        // already sent it, _sivres equals 250 and the next test returns.
        if (_typing) _typing->stop();
        const int64_t typed = NpcUI::typed_value(*_sivres_field);
        if (typed == _sivres) return;
        set_sivres(typed);
    });
    _sivres_field->line_edit()->text_edited.connect(this, [this](const std::string&) {
        // Each edit starts the pause again, so typing 1, 12, 125 without a long gap sends only
        // 125.
        if (_typing && _trade_id >= 0) _typing->start(SIVRES_TYPING_DELAY);
    });
    _own_sivres = purse->add_child(NpcUI::label("", 13, NpcUI::COL_MUTED));
    _own_sivres->set_auto_translate(UiControl::AutoTranslate::Off);
    // The timer is created after the field's handlers are connected, which is why they test
    // _typing before using it.
    auto timer = std::make_unique<engine::Timer>("SivresTyping");
    timer->set_one_shot(true);
    timer->set_wait_time(SIVRES_TYPING_DELAY);
    _typing = add_child(std::move(timer));
    _typing->timeout.connect(this, [this] { _send_typed_sivres(); });

    auto prompt = std::make_unique<engine::UiPanel>("QuantityPrompt");
    prompt->set_style(NpcUI::style(NpcUI::COL_DETAIL, NpcUI::COL_BORDER, 2, 6, 6));
    auto* prompt_row = prompt->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Row"));
    prompt_row->set_spacing(6);
    _prompt_title = prompt_row->add_child(NpcUI::label("", 13));
    _prompt_title->set_auto_translate(UiControl::AutoTranslate::Off);
    auto quantity = std::make_unique<engine::UiNumberField>("QuantityField");
    quantity->set_step(1);
    quantity->set_requested_minimum(engine::Vec2(80, 30));
    _prompt_field = prompt_row->add_child(std::move(quantity));
    _prompt_field->line_edit()->submitted.connect(this, [this](const std::string&) { confirm_quantity(); });
    UiButton* propose = prompt_row->add_child(NpcUI::button("Proposer", true));
    propose->set_name("ProposeButton");
    propose->pressed.connect(this, [this] { confirm_quantity(); });
    UiButton* drop = prompt_row->add_child(NpcUI::button("Annuler", false));
    // Hiding the prompt is enough to give up: the entry is added only by confirm_quantity, which
    // does nothing while the prompt is hidden.
    drop->pressed.connect(this, [this] { _prompt->hide(); });
    _prompt = own->add_child(std::move(prompt));
    _prompt->hide();

    auto* theirs = row->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "PartnerCard"));
    theirs->set_spacing(6);
    _their_title = NpcUI::section(theirs, "");
    _their_title->set_auto_translate(UiControl::AutoTranslate::Off);
    _their_status = theirs->add_child(NpcUI::label(NOT_READY_LINE, 13, NpcUI::COL_MUTED));
    _theirs = theirs->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "PartnerSlots"));
    _theirs->set_spacing(4);
    _their_sivres = theirs->add_child(NpcUI::label("", 14));
    _their_sivres->set_auto_translate(UiControl::AutoTranslate::Off);

    frame.body->add_child(NpcUI::wrapped(HINT, 12, NpcUI::COL_MUTED));
    auto* buttons = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Buttons"));
    buttons->set_spacing(10);
    UiButton* cancel = buttons->add_child(NpcUI::button(CANCEL_BUTTON, false));
    cancel->set_name("CancelButton");
    cancel->pressed.connect(this, [this] { press_cancel(); });
    _ready = buttons->add_child(NpcUI::button(READY_BUTTON, true));
    _ready->set_name("ReadyButton");
    _ready->pressed.connect(this, [this] { press_ready(); });
    _message = NpcUI::message_label(frame.body);
}

// Binds the window to one avatar. Without a player or a manager no signal is connected, and the
// window stays passive.
void TradeMenu::setup(PlayerCharacter* player) {
    _player = player;
    TradeManager* trades = TradeManager::of(player ? static_cast<engine::Node*>(player) : this);
    _trades = trades;
    if (!trades || !player) return;
    bind_context(player, [this, trades, player](std::vector<engine::Connection>& out) {
        out.push_back(trades->trade_started.connect(
            this, [this](int id, int partner, std::string name) { show_trade(id, partner, name); }));
        out.push_back(
            trades->trade_offer_changed.connect(this, [this](int id, int from, engine::Variant items, int64_t amount) {
                // Only the partner's offer is taken from this signal; the own offer is already
                // held in _offer. Each message replaces the whole partner list, entries that
                // cannot be read are skipped, and the list stops at OFFER_SLOT_COUNT.
                if (id != _trade_id || from != _partner) return;
                _their_items.clear();
                if (items.is_array())
                    for (const engine::Variant& entry : items)
                        if (auto item = SaveManager::deserialize_item(entry);
                            item && _their_items.size() < OFFER_SLOT_COUNT)
                            _their_items.push_back(*item);
                _their_amount = std::max<int64_t>(0, amount);
                redraw();
            }));
        // Both flags come through here. Any peer other than the partner is taken to be the local
        // player, so _own_ready follows the server's answer and not the click.
        out.push_back(trades->trade_ready_changed.connect(this, [this](int id, int peer, bool flag) {
            if (id != _trade_id) return;
            (peer == _partner ? _their_ready : _own_ready) = flag;
            redraw();
        }));
        out.push_back(trades->trade_ended.connect(this, [this](int id, std::string reason) {
            if (id != _trade_id) return;
            // Closing resets _trade_id, so a second end signal for the same trade no longer
            // matches and opens no second dialogue.
            close_trade();
            if (DialogueManager* dialog = DialogueManager::current())
                dialog->ask(Loc::t(TITLE), reason, {Loc::t("OK")});
        }));
        // A completed trade closes without a dialogue, unlike one that ended with a reason.
        out.push_back(trades->trade_completed.connect(this, [this](int id) {
            if (id == _trade_id) close_trade();
        }));
        out.push_back(player->inventory().inventory_changed.connect(this, [this] { on_bag_changed(); }));
    });
}

// Looks the item up afresh each time. The pointer leads into the bag and may not outlive a change
// to it, so entries store the uid instead.
const ItemData* TradeMenu::bag_item(int64_t uid) const {
    const PlayerCharacter* player = _player.get();
    return player ? player->inventory().find_by_uid(uid) : nullptr;
}

// Starts from a blank state, because the same window serves one trade after another: offers,
// amounts, ready flags, tab, message, pending typing and prompt are all reset before the window
// shows.
void TradeMenu::show_trade(int trade_id, int partner, const std::string& name) {
    _trade_id = trade_id;
    _partner = partner;
    _partner_name = name;
    _offer.clear();
    _their_items.clear();
    _their_amount = 0;
    _sivres = 0;
    _own_ready = _their_ready = false;
    _category = ItemData::Category::EQUIPMENT;
    if (_subtitle) _subtitle->set_text(Loc::fill(Loc::t(SUBTITLE), {name}));
    if (_their_title) _their_title->set_text(Loc::fill(Loc::t(PARTNER_CARD), {name}));
    if (_message) _message->set_text("");
    if (_typing) _typing->stop();
    if (_prompt) _prompt->hide();
    if (const PlayerCharacter* player = _player.get(); player && _sivres_field) {
        _sivres_field->set_range(0, static_cast<double>(player->inventory().sivres));
        // Set before the trade id matters: a new trade starts at 0 and sends nothing.
        const int id = _trade_id;
        // With a negative id set_sivres returns at once, so a value_changed raised by set_value
        // cannot send an offer. redraw uses the same step when it refreshes the field.
        _trade_id = -1;
        _sivres_field->set_value(0);
        _trade_id = id;
    }
    show_opened();
    redraw();
}

// Purely local: it tells the server nothing, so it is for trades the manager has already finished.
// The remaining own state, such as _sivres and the ready flags, is reset by the next show_trade.
void TradeMenu::close_trade() {
    hide();
    _trade_id = -1;
    _partner = -1;
    _offer.clear();
    _their_items.clear();
    if (_typing) _typing->stop();
    if (_prompt) _prompt->hide();
}

void TradeMenu::offer_item(int64_t uid) {
    const ItemData* item = bag_item(uid);
    if (_trade_id < 0 || !item || item->category == ItemData::Category::QUEST) return;
    // A uid appears at most once in the offer. To change an offered quantity, the entry is
    // withdrawn and offered again.
    if (std::any_of(_offer.begin(), _offer.end(), [&](const Entry& e) { return e.uid == uid; })) return;
    if (_offer.size() >= OFFER_SLOT_COUNT) {
        NpcUI::say(_message, Loc::fill(Loc::t(FULL_OFFER), {std::to_string(OFFER_SLOT_COUNT)}), false);
        return;
    }
    // A single item skips the prompt. A stack of 12 opens it with the range 1 to 12 and the full
    // 12 filled in; the offer itself does not change until the prompt is confirmed.
    if (item->quantity <= 1 || !_prompt) return add_entry(uid, 1);
    _prompt_uid = uid;
    _prompt_title->set_text(Loc::fill(Loc::t(QUANTITY_TITLE), {Loc::t(item->item_name)}));
    _prompt_field->set_range(1, static_cast<double>(item->quantity));
    _prompt_field->set_value(static_cast<double>(item->quantity));
    _prompt->show();
    _prompt_field->line_edit()->take_focus();
}

bool TradeMenu::quantity_prompt_open() const { return _prompt && _prompt->is_visible(); }

void TradeMenu::confirm_quantity() {
    if (!quantity_prompt_open()) return;
    // Hidden first, so a second confirmation finds the prompt closed and stops at the test above.
    _prompt->hide();
    // The item may have left the bag while the prompt was open.
    if (bag_item(_prompt_uid)) add_entry(_prompt_uid, NpcUI::typed_value(*_prompt_field));
}

// Repeats the checks of offer_item, since the bag, the offer or the trade may have changed while
// the prompt was open, and since it can also be called directly.
void TradeMenu::add_entry(int64_t uid, int64_t quantity) {
    const ItemData* item = bag_item(uid);
    if (_trade_id < 0 || !item || item->category == ItemData::Category::QUEST) return;
    if (std::any_of(_offer.begin(), _offer.end(), [&](const Entry& e) { return e.uid == uid; })) return;
    if (_offer.size() >= OFFER_SLOT_COUNT) return;
    // The quantity is fitted to the stack as it is now: with 12 in the bag, 50 becomes 12 and 0
    // becomes 1. The inner max keeps the upper bound from falling below 1, which std::clamp
    // requires.
    _offer.push_back({uid, std::clamp<int64_t>(quantity, 1, std::max<int64_t>(1, item->quantity))});
    if (_message) _message->set_text("");
    redraw();
    send_offer();
}

void TradeMenu::type_sivres(const std::string& text) {
    if (!_sivres_field) return;
    _sivres_field->line_edit()->set_text(text);
}

bool TradeMenu::typing_pending() const { return _typing && !_typing->is_stopped(); }

// Reached from the timer and from press_ready. Stopping the timer matters for the second case,
// where it is still running and would send the amount again.
void TradeMenu::_send_typed_sivres() {
    if (_typing) _typing->stop();
    if (_sivres_field) set_sivres(NpcUI::typed_value(*_sivres_field));
}

void TradeMenu::withdraw_item(size_t index) {
    if (_trade_id < 0 || index >= _offer.size()) return;
    // Later entries move up one slot, so redraw has to follow: the slot buttons carry their index,
    // and rebuilding them makes the indices match _offer again.
    _offer.erase(_offer.begin() + static_cast<std::ptrdiff_t>(index));
    redraw();
    send_offer();
}

void TradeMenu::set_sivres(int64_t amount) {
    const PlayerCharacter* player = _player.get();
    if (_trade_id < 0 || !player) return;
    // The amount is held between 0 and the sivres carried: 500 asked with 320 in the purse becomes
    // 320.
    _sivres = std::clamp<int64_t>(amount, 0, player->inventory().sivres);
    // Stopped before redraw, which leaves the field alone while typing is pending and so would not
    // show the corrected amount.
    if (_typing) _typing->stop();
    redraw();
    send_offer();
}

// Sends the complete offer, not the difference, so withdrawing the last entry sends an empty list.
// An entry whose item is no longer in the bag is left out.
void TradeMenu::send_offer() {
    TradeManager* trades = _trades.get();
    if (_trade_id < 0 || !trades) return;
    engine::Variant items = engine::Variant::array();
    for (const Entry& entry : _offer)
        if (const ItemData* item = bag_item(entry.uid)) {
            engine::Variant form = SaveManager::serialize_item(*item);
            // The serialized item carries the size of the whole stack; this replaces it with the
            // offered part, such as 5 out of 12.
            form["quantity"] = entry.quantity;
            items.push_back(form);
        }
    trades->update_offer(items, _sivres);
}

void TradeMenu::press_ready() {
    TradeManager* trades = _trades.get();
    if (!trades || _trade_id < 0) return;
    // An amount still being typed goes first, so the ready flag is for what the player sees.
    if (typing_pending()) _send_typed_sivres();
    // Asks for the opposite of the last state the server reported. _own_ready is not touched here,
    // so the button's text changes only once trade_ready_changed arrives.
    trades->set_ready(!_own_ready);
}

// Only asks for the cancel; the window closes when trade_ended comes back.
void TradeMenu::press_cancel() {
    if (TradeManager* trades = _trades.get(); trades && _trade_id >= 0) trades->cancel_trade();
}

// Brings the offer back within what the bag still holds, and sends it only if that changed it.
// Picking up an unrelated item just redraws the list.
void TradeMenu::on_bag_changed() {
    if (!is_open() || _trade_id < 0) return;
    // An entry stays offered only while its very bag entry is there unchanged in size.
    const size_t before = _offer.size();
    _offer.erase(std::remove_if(_offer.begin(), _offer.end(),
                                [&](const Entry& e) {
                                    const ItemData* item = bag_item(e.uid);
                                    // A stack of 12 offered as 5 keeps its entry when it shrinks
                                    // to 7 and loses it when it shrinks to 4; the offered quantity
                                    // is not reduced to fit.
                                    return !item || item->quantity < e.quantity;
                                }),
                 _offer.end());
    const PlayerCharacter* player = _player.get();
    const bool lowered = player && _sivres > player->inventory().sivres;
    // Lowered before the field's range, so that if the narrower range makes the field report a new
    // value, that value already equals _sivres and its handler sends nothing.
    if (lowered) _sivres = player->inventory().sivres;
    if (player && _sivres_field) _sivres_field->set_range(0, static_cast<double>(player->inventory().sivres));
    redraw();
    if (lowered || _offer.size() != before) send_offer();
}

// Rebuilds the bag list and both offers from the stored state and sends nothing, so callers change
// the state first and call it afterwards.
void TradeMenu::redraw() {
    const PlayerCharacter* player = _player.get();
    if (!_bag || !player) return;
    NpcUI::clear(_bag);
    const PlayerInventory& bag = player->inventory();
    int shown = 0;
    for (const ItemData& item : bag.items) {
        if (item.category != _category) continue;
        // Offered items leave the bag list entirely, even when only part of the stack is offered.
        if (std::any_of(_offer.begin(), _offer.end(), [&](const Entry& e) { return e.uid == item.uid; })) continue;
        UiButton* tile = _bag->add_child(NpcUI::button(entry_text(item, item.quantity), false));
        tile->set_auto_translate(UiControl::AutoTranslate::Off);
        tile->set_name("BagItem" + std::to_string(shown));
        // With a full offer the tiles are dimmed but still clickable, so that a click reaches
        // offer_item and shows the FULL_OFFER message.
        if (_offer.size() >= OFFER_SLOT_COUNT) tile->set_modulate(engine::Color(1, 1, 1, 0.5));
        tile->pressed.connect(this, [this, uid = item.uid] { offer_item(uid); });
        tile->set_drag_source(drag_of(DRAG_BAG_UID, item.uid, entry_text(item, item.quantity)));
        dress_tile(*tile, item);
        ++shown;
    }
    if (shown == 0) _bag->add_child(NpcUI::label(NOTHING_TO_OFFER, 13, NpcUI::COL_MUTED));

    NpcUI::clear(_own);
    for (size_t i = 0; i < OFFER_SLOT_COUNT; ++i) {
        // Own slots read the live bag item through the uid, while the quantity comes from the
        // entry. Empty slots and items no longer found both show a dash, so the card always has
        // OFFER_SLOT_COUNT rows.
        const ItemData* item = i < _offer.size() ? bag_item(_offer[i].uid) : nullptr;
        if (!item) {
            _own->add_child(NpcUI::label("—", 13, NpcUI::COL_MUTED))->set_auto_translate(UiControl::AutoTranslate::Off);
            continue;
        }
        UiButton* slot = _own->add_child(NpcUI::button(entry_text(*item, _offer[i].quantity), false));
        slot->set_auto_translate(UiControl::AutoTranslate::Off);
        slot->set_name("OfferSlot" + std::to_string(i));
        slot->pressed.connect(this, [this, i] { withdraw_item(i); });
        dress_tile(*slot, *item, Loc::t("Clique pour retirer de ta proposition."));
        slot->set_drag_source(drag_of(DRAG_OFFER_SLOT, static_cast<int64_t>(i), entry_text(*item, _offer[i].quantity)));
    }
    _own_sivres->set_text(Loc::fill(Loc::t(CARRIED), {format_amount(bag.sivres)}));
    // The field is rewritten only when the player is not in it and no typed amount is waiting;
    // otherwise a redraw caused by the partner would wipe out a half-typed number.
    if (_sivres_field && !_sivres_field->line_edit()->has_focus() && !typing_pending() &&
        NpcUI::typed_value(*_sivres_field) != _sivres) {
        // Shown without sending: the value is already the offer's.
        const int id = _trade_id;
        _trade_id = -1;
        _sivres_field->set_value(static_cast<double>(_sivres));
        _trade_id = id;
    }

    NpcUI::clear(_theirs);
    // The partner's items are not in the local bag, so these rows use the copies from the last
    // offer message and are plain labels without click or drag.
    for (size_t i = 0; i < OFFER_SLOT_COUNT; ++i) {
        auto* line = _theirs->add_child(
            NpcUI::label(i < _their_items.size() ? entry_text(_their_items[i], _their_items[i].quantity) : "—", 13,
                         i < _their_items.size() ? NpcUI::COL_TEXT : NpcUI::COL_MUTED));
        line->set_auto_translate(UiControl::AutoTranslate::Off);
    }
    _their_sivres->set_text(format_amount(_their_amount) + " sivres");

    auto status = [](UiLabel* label, bool is_ready) {
        label->set_text(Loc::t(is_ready ? READY_LINE : NOT_READY_LINE));
        label->set_modulate(is_ready ? NpcUI::COL_OK : engine::Color(1, 1, 1));
    };
    status(_own_status, _own_ready);
    status(_their_status, _their_ready);
    _ready->set_text(Loc::t(_own_ready ? UNREADY_BUTTON : READY_BUTTON));
}

}  // namespace velmora::game
