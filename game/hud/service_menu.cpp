/*
 * Runs the shared life of a service window: one frame, two columns rebuilt from scratch, and at
 * most one request awaiting its answer. Opening ties the bag's changes to changed() and the chat
 * lines to heard(); a change then passes through resolve(), the success check and rebuild(). What
 * send() leaves in _pending stays there until a change shows the success, heard() meets a refusal,
 * update() runs out of time, or the window closes, reopens or sends again. Derived windows fill
 * the columns and keep the selections.
 */
#include "game/hud/service_menu.hpp"

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/item_data.hpp"
#include "game/hud/character_stats_menu.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

ServiceMenu::ServiceMenu(std::string name, Frame frame) : NpcWindow(std::move(name)), _frame(std::move(frame)) {}

// The avatar is looked up anew at each call and may be gone, so code reached from a press or a
// late signal must test the result for null.
PlayerInventory* ServiceMenu::inventory() const {
    PlayerCharacter* who = _avatar.get();
    return who ? &who->inventory() : nullptr;
}

void ServiceMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, _frame.title, _frame.subtitle, [this] { close(); }, _frame.min_size);
    _title = frame.title;
    auto* bar = frame.body->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Bar"));
    bar->set_spacing(8);
    for (size_t i = 0; i < _frame.tabs.size(); ++i) {
        auto* tab = bar->add_child(NpcUI::button(_frame.tabs[i], false));
        tab->set_name("Tab" + std::to_string(i));
        tab->set_requested_minimum(engine::Vec2(120, 34));
        tab->pressed.connect(this, [this, i] { on_tab(i); });
        _tabs.push_back(tab);
    }
    // rebuild() counts on this order: sivres first when shown, then the powders as in
    // GemSystem::POWDERS. A powder whose template does not load still takes its place, with its
    // path as name and no icon, so the later indices do not shift.
    std::vector<NpcUI::Resource> resources;
    if (_frame.sivres) resources.push_back({engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres"});
    if (_frame.powders)
        for (std::string_view powder : GemSystem::POWDERS) {
            auto model = ItemData::load_template(powder);
            resources.push_back({model ? engine::Texture::try_load(model->icon) : nullptr,
                                 model ? model->item_name : std::string(powder)});
        }
    _resources = NpcUI::resources_bar(*bar, resources);
    NpcUI::TwoColumns columns = NpcUI::two_columns(frame.body, _frame.left_width);
    // Beside tab buttons the bar has no room left: the search heads the list it narrows.
    if (_frame.filter)
        _filter = NpcUI::filter_bar(_frame.tabs.empty() ? static_cast<engine::UiControl*>(bar) : columns.left_header,
                                    [this] { rebuild(); });
    _list = columns.left;
    _detail = columns.right;
    _message = NpcUI::message_label(frame.body);
    // say() hands over text that is already translated, so the label must not translate it again.
    _message->set_auto_translate(UiControl::AutoTranslate::Off);
}

// The order matters: the avatar is set first because rebuild() reads the bag through it, and
// reset() clears the old selections before the columns are built. Without an avatar no signal is
// connected and the columns stay empty.
void ServiceMenu::open_for(PlayerCharacter* who, engine::Node* character) {
    _avatar = who;
    _character = character;
    stop_waiting();
    PlayerInventory* bag = who ? &who->inventory() : nullptr;
    bind_context(bag, [this, who, bag](std::vector<engine::Connection>& out) {
        if (!bag) return;
        out.push_back(bag->inventory_changed.connect(this, [this] { changed(); }));
        out.push_back(who->colors_changed.connect(this, [this] { changed(); }));
        if (NetworkManager* network = NetworkManager::of(who))
            out.push_back(network->chat_message_received.connect(
                this, [this](std::string channel, std::string, std::string text) { heard(channel, text); }));
    });
    reset();
    if (_filter) _filter->reset();
    show_opened();
    say("", true);
    rebuild();
    engine::log_info(engine::format_text(OPEN_LOG, name().c_str()));
}

std::string ServiceMenu::fmt(double value) { return CharacterStatsMenu::_fmt(value); }

void ServiceMenu::on_closed() { stop_waiting(); }

// Per-frame updates serve only to time a pending request, so both end together. Calling this with
// nothing pending changes nothing that matters.
void ServiceMenu::stop_waiting() {
    _pending.reset();
    set_update_enabled(false);
}

void ServiceMenu::update(double delta) {
    if (!_pending) return stop_waiting();
    // With 4.75 s already waited, a frame of 0.25 s gives 5.0, which is no longer below the limit,
    // and the wait ends.
    _pending->waited += delta;
    if (_pending->waited < ANSWER_WAIT_SECONDS) return;
    stop_waiting();
    say(NO_ANSWER_TEXT, false);
}

// The pointers lead into the bag's own items: use them within one rebuild and keep uids for
// anything longer.
std::vector<const ItemData*> ServiceMenu::listed(const std::function<bool(const ItemData&)>& eligible) const {
    std::vector<const ItemData*> items;
    if (const PlayerInventory* bag = inventory())
        for (const ItemData& item : bag->items)
            if (eligible(item)) items.push_back(&item);
    return filtered(items);
}

std::vector<const ItemData*> ServiceMenu::filtered(const std::vector<const ItemData*>& items) const {
    if (!_filter) return items;
    return _filter->filtered<const ItemData*>(items, [](const ItemData* const& item) { return item; });
}

void ServiceMenu::changed() {
    if (!is_open()) return;
    resolve();
    if (_pending && _pending->shows()) {
        // The success line lives inside _pending, so it must be said before stop_waiting()
        // destroys it.
        say(_pending->success, true);
        stop_waiting();
    }
    rebuild();
}

void ServiceMenu::heard(const std::string& channel, const std::string& text) {
    // Only the answer to this window's own request: its refusal line, or a full bag.
    if (!_pending || !is_open()) return;
    // The client hears server lines already in its own language.
    const bool refusal = text == _pending->refusal || text == Loc::translate_message(_pending->refusal);
    if (channel == "error" || (channel == "system" && refusal)) {
        say(text, false);
        stop_waiting();
    }
}

void ServiceMenu::rebuild() {
    if (!_list || !_detail) return;
    if (PlayerInventory* bag = inventory()) {
        // The sivres label shifts the powders by one: with it _resources[1] shows POWDERS[0],
        // without it _resources[0] does.
        const size_t first_powder = _frame.sivres ? 1 : 0;
        if (_frame.sivres && !_resources.empty()) _resources[0]->set_text(std::to_string(bag->sivres));
        for (size_t i = first_powder; i < _resources.size() && i - first_powder < GemSystem::POWDERS.size(); ++i)
            _resources[i]->set_text(std::to_string(bag->count_of(GemSystem::POWDERS[i - first_powder])));
    }
    NpcUI::clear(_list);
    NpcUI::clear(_detail);
    // Past this test the build methods may count on a bag; overrides dereference inventory()
    // without a test of their own.
    if (!inventory()) return;
    build_list(*_list);
    build_detail(*_detail);
}

void ServiceMenu::send(const std::function<PlayerInventory::ServiceAnswer()>& request, std::function<bool()> shows,
                       std::string success, std::string refusal) {
    // A request still waiting is given up here: its success and refusal are no longer looked for
    // once a new one starts.
    stop_waiting();
    say("", true);
    switch (request()) {
        case PlayerInventory::ServiceAnswer::done: say(success, true); break;
        case PlayerInventory::ServiceAnswer::refused: say(refusal, false); break;
        case PlayerInventory::ServiceAnswer::sent:
            // Nothing is known yet, so the check and both lines are kept for changed() and
            // heard(), with the waited time starting at zero.
            _pending = Pending{std::move(shows), std::move(success), std::move(refusal)};
            set_update_enabled(true);
            break;
    }
    rebuild();
}

void ServiceMenu::set_title(const std::string& text) {
    if (_title) _title->set_text(text);
}

void ServiceMenu::say(const std::string& text, bool ok) {
    _message_ok = ok;
    // The journal tells what the window showed, so a scripted road can wait on it.
    if (!text.empty()) engine::log_info("[SERVICE] " + name() + " : " + (ok ? "" : "refus : ") + text);
    NpcUI::say(_message, Loc::translate_message(text), ok);
}

}  // namespace velmora::game
