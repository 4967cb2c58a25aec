/*
 * Builds the settings window once, hidden, fills its pages from the values KeybindManager holds at
 * that moment, and lets the controls write straight back through its setters, so there is no apply
 * step. The constructor lays out the frame, build_pages fills it and show_tab picks the visible
 * page; reset_all runs the last two again. Key capture is a small state machine held in
 * _listening_action: start_capture fills it, on_input_before_ui takes the next key press, and
 * end_capture empties it and puts the key's name back on the button.
 */
#include "game/menu/settings_menu.hpp"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/node_tree.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_slider.hpp"
#include "game/menu/options_menu.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;
using engine::UiControl;

// Written only by show_tab, which clamps it, so the constructor and open can pass it back without
// a check.
int SettingsMenu::_current_tab = 0;

// The order here is the order on the page: 5 + 3 + 3 + 9 = 20 actions. Each string is the store's
// id for the action and also the button's node name and its key in _key_buttons, so it must match
// the store's spelling and stand here once; with a duplicate, key_button would find only the later
// row.
const std::array<SettingsMenu::KeyGroup, 4> SettingsMenu::KEY_GROUPS = {{
    {"Sorts", "", {"cast_spell_1", "cast_spell_2", "cast_spell_3", "cast_spell_4", "cast_ultimate"}},
    {"Potions", "", {"use_potion_1", "use_potion_2", "use_potion_3"}},
    {"Interface", "", {"toggle_names", "toggle_loot", "toggle_minimap"}},
    {"Héros",
     "Maj + clic molette : roue des ordres. Sans sélection, les ordres vont aux deux héros.",
     {"hero_select_1", "hero_select_2", "hero_select_both", "hero_follow", "hero_assist", "hero_hold", "hero_focus",
      "hero_stance", "hero_ultimate"}},
}};

namespace {

// A section: its title, an optional smaller subtitle and a thin line; a gap above every
// section but a page's first.
void add_section(UiBox& page, std::string_view title, std::string_view subtitle = {}) {
    // Judged by the page's children and not by a flag, so callers only have to add their sections
    // in order.
    if (page.child_count() > 0) {
        auto gap = std::make_unique<UiControl>("Gap");
        gap->set_requested_minimum({0, 10});
        page.add_child(std::move(gap));
    }
    NpcUI::section(&page, std::string(title));
    if (!subtitle.empty()) NpcUI::hint(&page, std::string(subtitle));
    auto line = std::make_unique<engine::UiColorBlock>(NpcUI::COL_SOFT_BORDER, "Separator");
    line->set_requested_minimum({0, 1});
    page.add_child(std::move(line));
}

// A row: the label (with its help under it) at the left, the control at the right.
template <class Control>
Control* add_row(UiBox& page, std::string_view label, std::string_view help, std::unique_ptr<Control> control) {
    auto row = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Row");
    row->set_spacing(12);
    auto texts = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Texts");
    // The text column takes the spare width, which pushes the control to the right edge and gives
    // the wrapped help room.
    texts->set_h_flags(UiControl::CELL_EXPAND_FILL);
    texts->add_child(NpcUI::label(std::string(label), 14));
    if (!help.empty()) texts->add_child(NpcUI::wrapped(std::string(help), 12, NpcUI::COL_MUTED));
    row->add_child(std::move(texts));
    control->set_v_flags(UiControl::CELL_CENTER);
    // The row takes ownership; the plain pointer stays typed as Control, which is how the keys
    // page gets its buttons back.
    Control* placed = row->add_child(std::move(control));
    page.add_child(std::move(row));
    return placed;
}

// A check box: a toggle that shows its state and calls the setter with each new one.
std::unique_ptr<UiButton> check_box(bool checked, std::function<void(bool)> set, std::string name = "CheckBox") {
    auto box = NpcUI::button("", false);
    box->set_name(std::move(name));
    box->set_auto_translate(UiControl::AutoTranslate::Off);
    box->set_toggles(true);
    box->set_requested_minimum({30, 30});
    // State and mark are set before the handler is connected, so building a page never calls the
    // setter.
    box->set_pressed(checked);
    box->set_text(checked ? "✓" : "");
    UiButton* raw = box.get();
    // The raw pointer in the handler is the very node that emits, so it is valid whenever the
    // handler runs.
    box->switched.connect(raw, [raw, set = std::move(set)](bool on) {
        raw->set_text(on ? "✓" : "");
        set(on);
    });
    return box;
}

// A slider from 0 to 100 in steps of 1 with its "%d %" label; each change calls the setter
// with the value divided by 100.
void add_slider_row(UiBox& page, std::string_view label, double value, std::function<void(double)> set) {
    auto holder = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "SliderRow");
    holder->set_spacing(8);
    auto slider = std::make_unique<engine::UiSlider>("Slider");
    slider->set_requested_minimum({200, 22});
    slider->set_range(0, 100);
    slider->set_step(1);
    // The store keeps a fraction, the slider a whole percentage: 0.35 shows as 35 and goes back as
    // 35 / 100.0. Rounding removes the binary remainder, as 0.29 * 100 is 28.999999999999996 and
    // has to become 29. The handler is connected further down, so this first value is not written
    // to the store.
    slider->set_value(std::round(value * 100));
    auto shown = NpcUI::label("", 14);
    shown->set_name("Percent");
    shown->set_auto_translate(UiControl::AutoTranslate::Off);
    // A reserved width, so that the slider need not shift when the text grows from "5 %" to "100
    // %".
    shown->set_requested_minimum({52, 0});
    auto percent = [](double v) { return std::to_string(static_cast<int>(std::lround(v))) + " %"; };
    shown->set_text(percent(slider->value()));
    engine::UiLabel* text = shown.get();
    slider->value_changed.connect(text, [text, percent, set = std::move(set)](double v) {
        text->set_text(percent(v));
        set(v / 100.0);
    });
    // Moving the unique_ptr hands over ownership without moving the widget, so the label pointer
    // captured above stays good.
    holder->add_child(std::move(slider));
    holder->add_child(std::move(shown));
    add_row(page, label, {}, std::move(holder));
}

}  // namespace

// The order of the steps matters: the frame comes first because build_pages needs _page_frame, and
// show_tab comes last because it needs the tab buttons and the pages.
SettingsMenu::SettingsMenu() : UiControl(std::string(NODE_NAME)) {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    engine::UiPanel* panel = NpcUI::modal_frame(*this, "Panneau", {680, 540});
    // Presses around the panel (any button, the wheel too) come up here: they close it.
    input_received.connect(this, [this](const engine::PlayerInput& event) {
        // Only the press closes; the release of a button pressed earlier does nothing here.
        if (event.is_mouse_button() && event.pressed) close();
    });
    panel->set_style(NpcUI::style(NpcUI::COL_PARCHMENT, NpcUI::COL_BORDER, 2, 8, 8));
    // The panel takes its own presses, so a click between its controls keeps it open.
    panel->set_pointer_mode(PointerMode::Consume);
    auto content = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Content");
    content->set_anchors(0, 0, 1, 1);
    // Insets of 16 at the sides and 12 above and below; the last two are negative because they are
    // measured from the far edges. With the 680 by 540 given to modal_frame, 648 by 516 is left.
    content->set_offsets(16, 12, -16, -12);
    content->set_spacing(8);

    auto title_row = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "TitleRow");
    auto title = NpcUI::label(std::string(TITLE), 20, NpcUI::COL_WOOD);
    title->set_name("Title");
    title->set_h_flags(CELL_EXPAND_FILL);
    title_row->add_child(std::move(title));
    auto close_button = NpcUI::button(std::string(NpcUI::CLOSE_TEXT), false);
    close_button->set_name("CloseButton");
    UiButton* closer = title_row->add_child(std::move(close_button));
    content->add_child(std::move(title_row));

    auto tabs = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs");
    tabs->set_spacing(4);
    for (int i = 0; i < TAB_COUNT; ++i) {
        auto tab = NpcUI::button(std::string(TABS[static_cast<size_t>(i)]), false);
        tab->set_name("Tab" + std::to_string(i));
        tab->set_h_flags(CELL_EXPAND_FILL);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        tab->pressed.connect(this, [this, i] { show_tab(i); });
        _tab_buttons[static_cast<size_t>(i)] = tabs->add_child(std::move(tab));
    }
    content->add_child(std::move(tabs));

    auto frame = std::make_unique<UiControl>("PageFrame");
    // The page frame takes the height left between the tabs and the footer, and clips pages that
    // are longer.
    frame->set_v_flags(CELL_EXPAND_FILL);
    frame->set_h_flags(CELL_EXPAND_FILL);
    frame->set_clips_children(true);
    _page_frame = content->add_child(std::move(frame));

    auto footer = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Footer");
    auto hint = NpcUI::wrapped(std::string(SAVED_HINT), 13, NpcUI::COL_MUTED);
    hint->set_h_flags(CELL_EXPAND_FILL);
    footer->add_child(std::move(hint));
    auto reset = NpcUI::button(std::string(RESET_TEXT), true);
    reset->set_name("ResetButton");
    _reset = footer->add_child(std::move(reset));
    content->add_child(std::move(footer));

    panel->add_child(std::move(content));
    set_visible(false);

    closer->pressed.connect(this, [this] { close(); });
    _reset->pressed.connect(this, [this] { reset_all(); });
    build_pages();
    // All pages fill the same rectangle of the frame; this call leaves just one of them visible.
    show_tab(_current_tab);
}

// Searches by name at each call instead of keeping a pointer. Null means that the layer or the
// window is not there, or that the node of that name has another type.
SettingsMenu* SettingsMenu::of(engine::NodeTree& tree) {
    engine::Node* layer = tree.root()->find_child(OptionsMenu::LAYER_NAME);
    return layer ? dynamic_cast<SettingsMenu*>(layer->find_child(NODE_NAME)) : nullptr;
}

SettingsMenu* SettingsMenu::install(engine::NodeTree& tree) {
    // A second call returns the window already there with its state untouched, so installing twice
    // is harmless.
    if (SettingsMenu* existing = of(tree)) return existing;
    return OptionsMenu::menu_layer(tree)->add_child(std::make_unique<SettingsMenu>());
}

// Sliders and boxes read the store only while they are built and do not listen to it, so a change
// made elsewhere shows after the next rebuild. The new pages get no visibility here: callers must
// follow with show_tab.
void SettingsMenu::build_pages() {
    UiControl* frame = _page_frame.get();
    if (!frame) return;
    // The old pages go, and with them the buttons that _key_buttons refers to; the map is emptied
    // too and build_keys_page fills it again.
    NpcUI::clear(frame);
    _key_buttons.clear();
    KeybindManager* keys = KeybindManager::current();
    for (int i = 0; i < TAB_COUNT; ++i) {
        auto scroll = std::make_unique<engine::UiScrollBox>("Page" + std::to_string(i));
        scroll->set_anchors(0, 0, 1, 1);
        scroll->set_offsets(0, 0, 0, 0);
        scroll->set_scroll_enabled(false, true);
        auto column = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Column");
        column->set_h_flags(CELL_EXPAND_FILL);
        column->set_spacing(6);
        // Without a store the pages are still created, only empty, so the tabs and page() keep
        // working.
        if (keys) {
            // These numbers follow the order of TABS; moving a tab means changing them and
            // KEYS_TAB together.
            if (i == 0) build_game_page(*column, *keys);
            if (i == 1) build_sound_page(*column, *keys);
            if (i == 2) build_display_page(*column, *keys);
            if (i == 3) build_keys_page(*column, *keys);
        }
        scroll->add_child(std::move(column));
        _pages[static_cast<size_t>(i)] = frame->add_child(std::move(scroll));
    }
}

void SettingsMenu::build_game_page(UiBox& page, KeybindManager& keys) {
    // The handlers run long after this call and keep the store's address, so the store must
    // outlive the pages.
    KeybindManager* store = &keys;
    add_section(page, "Combat");
    add_row(page, "Prévisualisation des sorts", "Montre la portée et la zone du sort tant que sa touche est maintenue.",
            check_box(keys.show_spell_preview(), [store](bool on) { store->set_spell_preview_enabled(on); }));
    add_section(page, "Approche auto vers la cible",
                "Si la cible est hors de portée, le personnage marche vers elle avant de lancer.");
    engine::UiGrid* grid = NpcUI::grid(&page, 3);
    for (int i = 0; i < static_cast<int>(AUTO_APPROACH_LABELS.size()); ++i) {
        auto cell = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "AutoApproach" + std::to_string(i));
        cell->set_spacing(6);
        // The index is both the place in AUTO_APPROACH_LABELS and the store's slot number: 0 to 3
        // for the four spells, 4 for the right click, 5 for the ultimate.
        cell->add_child(check_box(keys.is_auto_approach_enabled(i),
                                  [store, i](bool on) { store->set_auto_approach_enabled(i, on); }));
        cell->add_child(NpcUI::label(std::string(AUTO_APPROACH_LABELS[static_cast<size_t>(i)]), 14));
        grid->add_child(std::move(cell));
    }
    add_section(page, "Tactile");
    add_row(page, "Joysticks à l'écran", "Déplacement et sorts au doigt (activés d'office sur un écran tactile).",
            check_box(
                keys.virtual_joysticks_enabled(), [store](bool on) { store->set_virtual_joysticks_enabled(on); },
                "JoysticksBox"));
}

void SettingsMenu::build_sound_page(UiBox& page, KeybindManager& keys) {
    KeybindManager* store = &keys;
    add_section(page, "Volume");
    add_slider_row(page, "Musique", keys.music_volume(), [store](double v) { store->set_music_volume(v); });
    add_slider_row(page, "Bruitages (sorts, coups, cris)", keys.sfx_volume(),
                   [store](double v) { store->set_sfx_volume(v); });
}

void SettingsMenu::build_display_page(UiBox& page, KeybindManager& keys) {
    KeybindManager* store = &keys;
    add_section(page, "Transparence des effets de sorts",
                "0 % : effets normaux. 100 % : effets invisibles. Pratique pour y voir clair en groupe.");
    for (const auto& row : EFFECT_ROWS) {
        // A named copy: the browser build's compiler cannot capture a structured binding.
        const auto side = row.first;
        // The captured side is a view of a literal in EFFECT_ROWS, so it stays valid for as long
        // as the slider lives.
        add_slider_row(page, row.second, keys.effect_transparency(side),
                       [store, side](double v) { store->set_effect_transparency(side, v); });
    }
    add_section(page, "Chat");
    auto sizes = std::make_unique<engine::UiOptionButton>("ChatSize");
    sizes->set_focus_mode(FocusMode::Never);
    // Each item carries its font size as its id, so the saved size finds its row below. Labels and
    // CHAT_FONT_SIZES are read with the same index and must keep the same length and order.
    for (size_t i = 0; i < CHAT_SIZE_LABELS.size(); ++i)
        sizes->add_item(std::string(CHAT_SIZE_LABELS[i]), KeybindManager::CHAT_FONT_SIZES[i]);
    // A saved size that is not in the list gives a negative index; the first entry is then shown,
    // but the store keeps its value until the player picks one.
    const int shown = sizes->index_of_id(keys.chat_font_size());
    sizes->select(shown < 0 ? 0 : shown);
    sizes->item_selected.connect(this, [store](int index) {
        // The signal brings a row number and not a size, hence the range check before the table is
        // read.
        if (index >= 0 && index < static_cast<int>(KeybindManager::CHAT_FONT_SIZES.size()))
            store->set_chat_font_size(KeybindManager::CHAT_FONT_SIZES[static_cast<size_t>(index)]);
    });
    add_row(page, "Taille du texte du chat", "Le bouton « + » du chat agrandit aussi la fenêtre.", std::move(sizes));
    add_row(page, "Messages automatiques du serveur",
            "Astuces, lien du Discord et aide pour jouer en groupe. Les annonces importantes (redémarrage...) restent "
            "affichées.",
            check_box(keys.chat_show_server_tips(), [store](bool on) { store->set_chat_show_server_tips(on); }));
}

void SettingsMenu::build_keys_page(UiBox& page, KeybindManager& keys) {
    NpcUI::hint(&page, std::string(CAPTURE_HINT));
    for (const KeyGroup& group : KEY_GROUPS) {
        add_section(page, group.title, group.subtitle);
        for (std::string_view action : group.actions) {
            auto button = NpcUI::button("", false);
            button->set_name(std::string(action));
            // Key names are shown as they are, and the capture messages go through tr before they
            // are set.
            button->set_auto_translate(AutoTranslate::Off);
            button->set_requested_minimum({170, 30});
            button->set_text(KeybindManager::key_display_name(keys.get_key_for(action)));
            const std::string name(action);
            button->pressed.connect(this, [this, name] { start_capture(name); });
            // An action without a label is shown by its id, so a new entry in KEY_GROUPS still
            // gets a usable row.
            std::string_view label = KeybindManager::action_label(action);
            _key_buttons[name] = add_row(page, label.empty() ? action : label, {}, std::move(button));
        }
    }
}

// The map's std::less<> compares a string_view directly, so no string is built for the search.
// Null for an unknown action, and for every action when the pages were built without a store.
engine::UiButton* SettingsMenu::key_button(std::string_view action) const {
    auto it = _key_buttons.find(action);
    return it == _key_buttons.end() ? nullptr : it->second.get();
}

// Null outside 0 to TAB_COUNT - 1, so callers may pass any index; page() keeps the same rule.
engine::UiButton* SettingsMenu::tab_button(int index) const {
    return index >= 0 && index < TAB_COUNT ? _tab_buttons[static_cast<size_t>(index)].get() : nullptr;
}

engine::UiControl* SettingsMenu::page(int index) const {
    return index >= 0 && index < TAB_COUNT ? _pages[static_cast<size_t>(index)].get() : nullptr;
}

void SettingsMenu::open() {
    show_tab(_current_tab);
    // Drawn over the zone, its HUD and the options; first to hear the keys.
    if (Node* up = get_parent()) up->move_child(this, -1);
    set_visible(true);
}

void SettingsMenu::close() {
    // Done before hiding, so that no button is left with the waiting text and listening_action()
    // is empty while the window is closed.
    end_capture();
    set_visible(false);
}

// Changing the tab drops a running capture, whose button may be about to disappear. An index out
// of range goes to the nearest tab: 7 gives 3, -1 gives 0.
void SettingsMenu::show_tab(int index) {
    end_capture();
    _current_tab = std::clamp(index, 0, TAB_COUNT - 1);
    for (int i = 0; i < TAB_COUNT; ++i) {
        const bool shown = i == _current_tab;
        if (UiControl* p = page(i)) p->set_visible(shown);
        if (UiButton* tab = tab_button(i)) NpcUI::set_tab_active(*tab, shown);
    }
}

// Puts a key button back to rest, with the key the store holds now and no highlight. It serves
// accepted, refused and abandoned captures alike, since the store has the right answer in each
// case.
void SettingsMenu::show_key(const std::string& action) {
    UiButton* button = key_button(action);
    KeybindManager* keys = KeybindManager::current();
    if (!button || !keys) return;
    button->set_text(KeybindManager::key_display_name(keys->get_key_for(action)));
    NpcUI::set_tab_active(*button, false);
}

void SettingsMenu::start_capture(std::string_view action) {
    UiButton* button = key_button(action);
    if (!button) return;
    // One capture at a time: the earlier button gets its key name back first. This must come
    // before the assignment, since end_capture would empty the new value.
    end_capture();
    _listening_action = std::string(action);
    button->set_text(tr(LISTENING_TEXT));
    NpcUI::set_tab_active(*button, true);
}

void SettingsMenu::end_capture() {
    if (_listening_action.empty()) return;
    // The name is taken out first because show_key still needs it; a moved-from string has no
    // guaranteed content, hence the explicit clear.
    const std::string action = std::move(_listening_action);
    _listening_action.clear();
    show_key(action);
}

void SettingsMenu::refuse_key(const std::string& action) {
    UiButton* button = key_button(action);
    if (!button || !tree()) return;
    button->set_text(tr(KeybindManager::KEY_TAKEN));
    // Each refusal gets a new number. With refusals at 0.0 s and 0.6 s, numbered 1 and 2, the
    // timer at 1.0 s finds 2 instead of its 1 and leaves the text; the one at 1.6 s restores it.
    const int serial = ++_refusals[action];
    tree()->create_timer(TAKEN_SECONDS)->timeout.connect(this, [this, action, serial] {
        // A capture started meanwhile, or a later refusal, owns the text now.
        if (_listening_action == action || _refusals[action] != serial) return;
        // Looks the button up again by its action, because a reset may have replaced it since the
        // refusal.
        show_key(action);
    });
}

bool SettingsMenu::on_input_before_ui(const engine::PlayerInput& event) {
    if (_listening_action.empty() || !is_visible_in_tree()) return false;
    // Repeats are passed over so that a key already held when the capture began is not taken as
    // the new one. Mouse events pass too, so the window stays usable during a capture.
    if (!event.is_key() || !event.pressed || event.repeat) return false;
    // A text field with the focus takes its own keys.
    if (engine::UiEventRouter* r = router(); r && r->focused() && r->focused()->is_text_entry()) return false;
    const std::string action = _listening_action;
    KeybindManager* keys = KeybindManager::current();
    // Escape, a press without a key code and a missing store all end the capture with the old key
    // kept. The press is still consumed, so Escape has no second effect further on.
    if (event.key_code == SDLK_ESCAPE || event.key_code == 0 || !keys) {
        end_capture();
        return true;
    }
    // Must be empty before the refusal's timer runs, or the timer would take the capture for a
    // running one and leave its text on the button.
    _listening_action.clear();
    if (!keys->rebind(action, event.key_code)) {
        // This takes the highlight off first, as refuse_key changes only the text.
        show_key(action);
        refuse_key(action);
        return true;
    }
    show_key(action);
    keybinds_changed.emit();
    return true;
}

void SettingsMenu::reset_all() {
    // Cleared directly, without end_capture: every key button is about to be rebuilt, so there is
    // no text to restore.
    _listening_action.clear();
    if (KeybindManager* keys = KeybindManager::current()) keys->reset_to_defaults();
    build_pages();
    show_tab(_current_tab);
    // Emitted last, when the store and the rebuilt pages agree.
    keybinds_changed.emit();
}

}  // namespace velmora::game
