#include "game/trade/trade_menu.hpp"

#include <algorithm>

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/npc_ui.hpp"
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
constexpr CategoryTab CATEGORIES[] = {{ItemData::Category::EQUIPMENT, "Équip."},
                                      {ItemData::Category::POTION, "Potions"},
                                      {ItemData::Category::RESOURCE, "Ress."}};

std::string entry_text(const ItemData& item, int64_t quantity) {
    std::string text = Loc::t(item.item_name);
    if (quantity > 1) text += " x" + std::to_string(quantity);
    return text;
}
}  // namespace

TradeMenu::TradeMenu() : NpcWindow(NODE_NAME) {}
TradeMenu::~TradeMenu() = default;

std::string TradeMenu::format_amount(int64_t amount) {
    const bool negative = amount < 0;
    std::string digits = std::to_string(negative ? -(amount + 1) + 1 : amount);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void TradeMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, TITLE, "", [this] { press_cancel(); }, engine::Vec2(860, 520));
    _title = frame.title;
    _subtitle = frame.subtitle;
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
        button->pressed.connect(this, [this, category = tab.category] {
            _category = category;
            redraw();
        });
    }
    _bag = bag->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "BagItems"));
    _bag->set_spacing(4);

    auto* own = row->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "OwnCard"));
    own->set_spacing(6);
    NpcUI::section(own, OWN_CARD);
    _own_status = own->add_child(NpcUI::label(NOT_READY_LINE, 13, NpcUI::COL_MUTED));
    _own = own->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "OwnSlots"));
    _own->set_spacing(4);
    auto* purse = own->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Sivres"));
    purse->set_spacing(6);
    for (int64_t step : {-100, -10, 10, 100}) {
        UiButton* button = purse->add_child(NpcUI::button((step > 0 ? "+" : "") + std::to_string(step), false));
        button->set_auto_translate(UiControl::AutoTranslate::Off);
        button->pressed.connect(this, [this, step] { set_sivres(_sivres + step); });
    }
    _own_sivres = own->add_child(NpcUI::label("", 14));
    _own_sivres->set_auto_translate(UiControl::AutoTranslate::Off);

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
        out.push_back(trades->trade_ready_changed.connect(this, [this](int id, int peer, bool flag) {
            if (id != _trade_id) return;
            (peer == _partner ? _their_ready : _own_ready) = flag;
            redraw();
        }));
        out.push_back(trades->trade_ended.connect(this, [this](int id, std::string reason) {
            if (id != _trade_id) return;
            close_trade();
            if (DialogueManager* dialog = DialogueManager::current())
                dialog->ask(Loc::t(TITLE), reason, {Loc::t("OK")});
        }));
        out.push_back(trades->trade_completed.connect(this, [this](int id) {
            if (id == _trade_id) close_trade();
        }));
        out.push_back(player->inventory().inventory_changed.connect(this, [this] { on_bag_changed(); }));
    });
}

const ItemData* TradeMenu::bag_item(int64_t uid) const {
    const PlayerCharacter* player = _player.get();
    return player ? player->inventory().find_by_uid(uid) : nullptr;
}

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
    show_opened();
    redraw();
}

void TradeMenu::close_trade() {
    hide();
    _trade_id = -1;
    _partner = -1;
    _offer.clear();
    _their_items.clear();
}

void TradeMenu::offer_item(int64_t uid) {
    const ItemData* item = bag_item(uid);
    if (_trade_id < 0 || !item || item->category == ItemData::Category::QUEST) return;
    if (std::any_of(_offer.begin(), _offer.end(), [&](const Entry& e) { return e.uid == uid; })) return;
    if (_offer.size() >= OFFER_SLOT_COUNT) {
        NpcUI::say(_message, Loc::fill(Loc::t(FULL_OFFER), {std::to_string(OFFER_SLOT_COUNT)}), false);
        return;
    }
    _offer.push_back({uid, item->quantity});
    if (_message) _message->set_text("");
    redraw();
    send_offer();
}

void TradeMenu::withdraw_item(size_t index) {
    if (_trade_id < 0 || index >= _offer.size()) return;
    _offer.erase(_offer.begin() + static_cast<std::ptrdiff_t>(index));
    redraw();
    send_offer();
}

void TradeMenu::set_sivres(int64_t amount) {
    const PlayerCharacter* player = _player.get();
    if (_trade_id < 0 || !player) return;
    _sivres = std::clamp<int64_t>(amount, 0, player->inventory().sivres);
    redraw();
    send_offer();
}

void TradeMenu::send_offer() {
    TradeManager* trades = _trades.get();
    if (_trade_id < 0 || !trades) return;
    engine::Variant items = engine::Variant::array();
    for (const Entry& entry : _offer)
        if (const ItemData* item = bag_item(entry.uid)) {
            engine::Variant form = SaveManager::serialize_item(*item);
            form["quantity"] = entry.quantity;
            items.push_back(form);
        }
    trades->update_offer(items, _sivres);
}

void TradeMenu::press_ready() {
    if (TradeManager* trades = _trades.get(); trades && _trade_id >= 0) trades->set_ready(!_own_ready);
}

void TradeMenu::press_cancel() {
    if (TradeManager* trades = _trades.get(); trades && _trade_id >= 0) trades->cancel_trade();
}

void TradeMenu::on_bag_changed() {
    if (!is_open() || _trade_id < 0) return;
    // An entry stays offered only while its very bag entry is there unchanged in size.
    const size_t before = _offer.size();
    _offer.erase(std::remove_if(_offer.begin(), _offer.end(),
                                [&](const Entry& e) {
                                    const ItemData* item = bag_item(e.uid);
                                    return !item || item->quantity < e.quantity;
                                }),
                 _offer.end());
    const PlayerCharacter* player = _player.get();
    const bool lowered = player && _sivres > player->inventory().sivres;
    if (lowered) _sivres = player->inventory().sivres;
    redraw();
    if (lowered || _offer.size() != before) send_offer();
}

void TradeMenu::redraw() {
    const PlayerCharacter* player = _player.get();
    if (!_bag || !player) return;
    NpcUI::clear(_bag);
    const PlayerInventory& bag = player->inventory();
    int shown = 0;
    for (const ItemData& item : bag.items) {
        if (item.category != _category) continue;
        if (std::any_of(_offer.begin(), _offer.end(), [&](const Entry& e) { return e.uid == item.uid; })) continue;
        UiButton* tile = _bag->add_child(NpcUI::button(entry_text(item, item.quantity), false));
        tile->set_auto_translate(UiControl::AutoTranslate::Off);
        tile->set_name("BagItem" + std::to_string(shown));
        if (_offer.size() >= OFFER_SLOT_COUNT) tile->set_modulate(engine::Color(1, 1, 1, 0.5));
        tile->pressed.connect(this, [this, uid = item.uid] { offer_item(uid); });
        ++shown;
    }
    if (shown == 0) _bag->add_child(NpcUI::label(NOTHING_TO_OFFER, 13, NpcUI::COL_MUTED));

    NpcUI::clear(_own);
    for (size_t i = 0; i < OFFER_SLOT_COUNT; ++i) {
        const ItemData* item = i < _offer.size() ? bag_item(_offer[i].uid) : nullptr;
        if (!item) {
            _own->add_child(NpcUI::label("—", 13, NpcUI::COL_MUTED))->set_auto_translate(UiControl::AutoTranslate::Off);
            continue;
        }
        UiButton* slot = _own->add_child(NpcUI::button(entry_text(*item, _offer[i].quantity), false));
        slot->set_auto_translate(UiControl::AutoTranslate::Off);
        slot->set_name("OfferSlot" + std::to_string(i));
        slot->pressed.connect(this, [this, i] { withdraw_item(i); });
    }
    _own_sivres->set_text(format_amount(_sivres) + " sivres " +
                          Loc::fill(Loc::t(CARRIED), {format_amount(bag.sivres)}));

    NpcUI::clear(_theirs);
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
