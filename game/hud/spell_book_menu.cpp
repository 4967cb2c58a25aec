/*
 * Runs a tabbed window over one subject at a time, either the leader or one of the player's
 * heroes, with a spell list, a details panel and a passives page. build_frame lays out the nodes
 * and keeps checked references to them; open binds an avatar, settles the subject and fills the
 * panels. From then on update polls: it compares equipped_signature with the one stored by
 * populate_list and rebuilds the list when they differ. The leader's data comes from the avatar
 * and its caster, a hero's slots, modes and level from the hero manager's mirror, and hero changes
 * leave as requests whose effect shows once the mirror changes. The page and the subject are
 * static, so all instances share them.
 */
#include "game/hud/spell_book_menu.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/passive_system.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/passives_page.hpp"
#include "game/hud/spell_details_view.hpp"
#include "game/hud/spell_effect_lines.hpp"
#include "game/hud/spell_list_entry.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;

SpellBookMenu::SpellBookMenu() : NpcWindow(std::string(NODE_NAME)) {}

// Creates the node tree and stores a reference to each part the other methods fill later. No
// avatar is needed here: the labels and lists start empty and open supplies their content.
void SpellBookMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, std::string(TITLE), "", [this] { close(); }, MIN_SIZE);
    _subtitle = frame.subtitle;
    // The subtitle is composed in open from text already passed through Loc and from a character's
    // name, so translating the finished string again would be wrong.
    frame.subtitle->set_auto_translate(AutoTranslate::Off);

    // The subjects: the leader, then each own hero (shown only while heroes are present).
    auto* heroes = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "HeroTabs"));
    heroes->set_spacing(8);
    heroes->hide();
    _hero_tabs = heroes;
    auto* tabs = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
    tabs->set_spacing(8);
    // The position of a button in _tabs is its page number, which select_page relies on to mark
    // the active one.
    for (int i = 0; i < PAGES_BUILT; ++i) {
        auto* tab = tabs->add_child(NpcUI::button(std::string(PAGE_NAMES[static_cast<size_t>(i)]), false));
        tab->set_requested_minimum(engine::Vec2(140, 34));
        tab->pressed.connect(tab, [this, i] { select_page(i); });
        _tabs.emplace_back(tab);
    }

    auto* page = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "SpellsPage"));
    page->set_v_flags(CELL_EXPAND_FILL);
    page->set_spacing(8);
    _spells_page = page;
    auto* status = page->add_child(NpcUI::wrapped("", 13, NpcUI::COL_MUTED));
    status->set_name("Status");
    _status = status;
    auto* hero_slots = page->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "HeroSlots"));
    hero_slots->set_spacing(4);
    hero_slots->hide();
    _hero_slots = hero_slots;
    NpcUI::TwoColumns columns = NpcUI::two_columns(page, LIST_WIDTH);
    _list = columns.left;
    auto* scroll = columns.right->add_child(std::make_unique<engine::UiScrollBox>("DetailsScroll"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_v_flags(CELL_EXPAND_FILL);
    auto* details = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Details"));
    details->set_h_flags(CELL_EXPAND_FILL);
    details->set_spacing(10);
    _details = details;
    SpellDetailsView::build(*details, nullptr, {});
    auto passives = std::make_unique<PassivesPage>();
    passives->set_v_flags(CELL_EXPAND_FILL);
    passives->hide();
    _passives_page = frame.body->add_child(std::move(passives));
    // Comes after both pages exist, because select_page shows and hides them through _spells_page
    // and _passives_page and skips a reference that is still null.
    select_page(s_page);
    set_update_enabled(true);
}

engine::UiBox* SpellBookMenu::details_box() const { return _details.get(); }
PassivesPage* SpellBookMenu::passives_page() const { return _passives_page.get(); }

// An index outside 0 to PAGES_BUILT - 1 changes nothing, so s_page always holds a page that
// exists. The passives page is rebuilt on each call, even when it is the one being hidden.
void SpellBookMenu::select_page(int index) {
    if (index < 0 || index >= PAGES_BUILT) return;
    s_page = index;
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (engine::UiButton* tab = _tabs[i].get()) NpcUI::set_tab_active(*tab, static_cast<int>(i) == index);
    if (UiControl* spells = _spells_page.get()) spells->set_visible(index != PAGE_PASSIVES);
    if (PassivesPage* passives = _passives_page.get()) {
        passives->set_visible(index == PAGE_PASSIVES);
        passives->rebuild();
    }
}

void SpellBookMenu::toggle(PlayerCharacter* player) {
    NpcWindow::toggle([this, player] { open(player); });
}

// Also serves as the full refresh after a change of subject: choose_subject calls it again with
// the same avatar. A null player is accepted and leaves the leader's book, list and level at their
// empty defaults.
void SpellBookMenu::open(PlayerCharacter* player) {
    _player = player;
    show_opened();
    // Must run before the book is read: it may put s_hero_slot back to -1 when the remembered hero
    // is gone, and spell_book, the subtitle and the passives setup below depend on that slot.
    refresh_hero_tabs();
    const auto book = spell_book();
    std::string subtitle;
    // The class part is built first and the hero part goes in front of it. A hero in slot 1 named
    // Lia gives "Lia (héros 2)", then the dot separator and the class part if there is one.
    if (book && !book->class_display_name.empty())
        subtitle = SpellEffectLines::tr("Sorts du %s", {Loc::t(book->class_display_name)});
    if (s_hero_slot >= 0)
        subtitle =
            engine::format_text(Loc::t("%s (héros %d)").c_str(),
                                engine::variant_string(hero_mirror(), "character_name").c_str(), s_hero_slot + 1) +
            (subtitle.empty() ? std::string() : "  ·  " + subtitle);
    if (engine::UiLabel* label = _subtitle.get()) label->set_text(subtitle);
    // The last spell shown stays selected while the book still holds it.
    const bool kept = book && _selected_spell &&
                      std::find(book->spells.begin(), book->spells.end(), _selected_spell) != book->spells.end();
    // The remembered spell is matched by reference, so a change to another class's book drops it.
    // The first non-null spell then takes its place; with no book or an empty one the selection
    // stays null and the details are built without a spell.
    if (!kept) {
        _selected_spell = nullptr;
        if (book)
            for (const SpellRef& spell : book->spells)
                if (spell) {
                    _selected_spell = spell;
                    break;
                }
    }
    populate_list();
    show_spell_details(_selected_spell);
    listen_to(player);
    if (PassivesPage* passives = _passives_page.get()) {
        if (s_hero_slot >= 0)
            passives->setup_hero(s_hero_slot);
        else
            passives->setup(player);
    }
    // Applies the remembered page last, so that its rebuild of the passives page sees the subject
    // just set up.
    select_page(s_page);
    // With the timer at zero, the next visible update refreshes the status line at once instead of
    // waiting out what was left of the former period.
    _status_timer = 0.0;
}

// Calling it again for the same avatar keeps the live connection, so reopening the window does not
// stack handlers and one change of passives causes one rebuild.
void SpellBookMenu::listen_to(PlayerCharacter* player) {
    if (player && _listened == engine::NodeRef<PlayerCharacter>(player) && _passives_connection.connected()) return;
    _passives_connection.disconnect();
    _listened = player;
    if (!player) return;
    // Another passive changes the shown form of the spells: mana costs and details.
    _passives_connection = player->progression().passives_changed.connect(this, [this] {
        // A hidden window can ignore the change because open fills the list and details afresh.
        if (!is_visible()) return;
        populate_list();
        show_spell_details(_selected_spell);
        if (PassivesPage* passives = _passives_page.get()) passives->rebuild();
    });
    // A hero's passives change in its mirror; the spells list follows its own signature.
    _mirror_connection.disconnect();
    if (HeroManager* m = heroes())
        _mirror_connection = m->mirror_changed.connect(this, [this](int slot) {
            PassivesPage* passives = _passives_page.get();
            // The signal carries the slot that changed; only the hero being shown matters here, so
            // news of the other heroes causes no rebuild.
            if (!is_visible() || slot != s_hero_slot || !passives) return;
            passives->rebuild();
        });
}

HeroManager* SpellBookMenu::heroes() const { return HeroManager::of(this); }

// Finds the node of the subject hero among the local heroes. Null for the leader, without a
// manager, when the slot is not listed, or when the node is not a PlayerCharacter.
PlayerCharacter* SpellBookMenu::hero_avatar() const {
    HeroManager* m = heroes();
    if (!m || s_hero_slot < 0) return nullptr;
    for (const auto& [slot, node] : m->local_heroes())
        if (slot == s_hero_slot) return dynamic_cast<PlayerCharacter*>(node);
    return nullptr;
}

// Gives an empty object rather than null when there is no manager or no hero subject, so readers
// can call contains on the result without a check of their own.
engine::Variant SpellBookMenu::hero_mirror() const {
    HeroManager* m = heroes();
    return m && s_hero_slot >= 0 ? m->mirror(s_hero_slot) : engine::Variant::object();
}

// Reads an array of strings from the mirror and guarantees at least count entries, which lets
// callers index slots without a bounds check. An entry that is not a string becomes an empty one
// and keeps its position, so later slots do not shift.
std::vector<std::string> SpellBookMenu::hero_list(const char* key, size_t count, const char* fallback) const {
    const engine::Variant m = hero_mirror();
    std::vector<std::string> out;
    if (m.contains(key) && m[key].is_array())
        for (const engine::Variant& v : m[key]) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    // Pads but never cuts: four mirrored modes with count 6 and fallback "auto" gain two "auto"
    // entries, while eight stay eight. A count of 0 returns the list as mirrored.
    out.resize(std::max(out.size(), count), fallback);
    return out;
}

// The target slot goes back to the first, since it was chosen for the former subject, and the tab
// key is emptied so that open redraws the row with the new tab highlighted.
void SpellBookMenu::choose_subject(int slot) {
    if (slot == s_hero_slot) return;
    s_hero_slot = slot;
    _hero_target = 0;
    _shown_hero_tabs.clear();
    if (PlayerCharacter* p = _player.get()) open(p);
}

// Called by open and on each visible frame, so it rebuilds the buttons only when the set of heroes
// or the subject differs from what is drawn. A hero counts once its mirror holds an "id".
void SpellBookMenu::refresh_hero_tabs() {
    UiBox* row = _hero_tabs.get();
    HeroManager* m = heroes();
    if (!row) return;
    std::vector<int> slots;
    if (m)
        for (const auto& [slot, node] : m->local_heroes())
            if (m->mirror(slot).contains("id")) slots.push_back(slot);
    // The subject hero has left: the leader takes over and the passives page is bound to it again.
    // The spell list follows through equipped_signature, whose hero form differs from the
    // leader's.
    if (s_hero_slot >= 0 && std::find(slots.begin(), slots.end(), s_hero_slot) == slots.end()) {
        s_hero_slot = -1;
        if (PassivesPage* passives = _passives_page.get()) passives->setup(_player.get());
    }
    row->set_visible(!slots.empty());
    // The subject is appended to the slots so that one comparison covers both. Heroes 0 and 2 with
    // hero 2 shown give {0, 2, 2}; going back to the leader gives {0, 2, -1} and redraws the row.
    std::vector<int> key = slots;
    key.push_back(s_hero_slot);
    if (key == _shown_hero_tabs) return;
    _shown_hero_tabs = key;
    // A tab may be the one being pressed: the old ones go at the end of the frame.
    for (int i = 0; i < row->child_count(); ++i) {
        row->child(i)->delete_later();
        // Hidden immediately, as the old tabs remain children of the row until their deferred
        // deletion and would otherwise show beside the new ones.
        if (auto* old = dynamic_cast<UiControl*>(row->child(i))) old->hide();
    }
    PlayerCharacter* p = _player.get();
    engine::NodeRef<SpellBookMenu> self(this);
    // Builds one tab; slot -1 is the leader. Slots count from 0 but are displayed from 1, so slot
    // 0 reads "Héros 1".
    auto tab = [&](int slot, const std::string& text) {
        engine::UiButton* b = row->add_child(NpcUI::button(text, slot == s_hero_slot));
        b->set_auto_translate(AutoTranslate::Off);
        b->set_requested_minimum(engine::Vec2(150, 32));
        b->set_name(slot < 0 ? "LeaderTab" : "HeroTab" + std::to_string(slot));
        b->pressed.connect(this, [self, slot] {
            if (SpellBookMenu* menu = self.get()) menu->choose_subject(slot);
        });
    };
    tab(-1, Loc::t("Meneur") + (p && !p->character_name.empty() ? " : " + p->character_name : std::string()));
    for (int slot : slots)
        tab(slot, engine::format_text(Loc::t("Héros %d").c_str(), slot + 1) + " : " +
                      engine::variant_string(m->mirror(slot), "character_name"));
}

// Redraws the hero's slot cards, mode buttons and equip button from the mirror. It is reached
// through populate_list, so whatever these controls display has to be part of equipped_signature
// to be redrawn on a change.
void SpellBookMenu::refresh_hero_slots() {
    UiBox* panel = _hero_slots.get();
    if (!panel) return;
    panel->set_visible(s_hero_slot >= 0);
    if (s_hero_slot < 0) return;
    NpcUI::clear(panel);
    const std::vector<std::string> paths = hero_list("spells", EQUIPPED_SLOTS, "");
    const std::vector<std::string> modes = hero_list("spell_modes", EQUIPPED_SLOTS, "auto");
    const auto book = spell_book();
    auto* cards = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Cards"));
    cards->set_spacing(4);
    auto* mode_row = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Modes"));
    mode_row->set_spacing(4);
    engine::NodeRef<SpellBookMenu> self(this);
    for (int i = 0; i < EQUIPPED_SLOTS; ++i) {
        // The mirror gives resource paths, and the display name is looked up in the hero's book. A
        // slot whose path matches no spell there, or a missing book, keeps the "(vide)" label.
        std::string name = Loc::t("(vide)");
        if (book)
            for (const SpellRef& spell : book->spells)
                if (spell && spell->resource_path == paths[static_cast<size_t>(i)]) name = Loc::t(spell->spell_name);
        const std::string head =
            i == ULTIMATE_SLOT ? Loc::t("Ultime") : engine::format_text(Loc::t("Sort %d").c_str(), i + 1);
        engine::UiButton* card = cards->add_child(NpcUI::button(head + " : " + name, i == _hero_target));
        card->set_auto_translate(AutoTranslate::Off);
        card->set_requested_minimum(engine::Vec2(150, 52));
        // The ultimate's slot is the server's to fill.
        card->set_disabled(i == ULTIMATE_SLOT);
        card->pressed.connect(this, [self, i] {
            if (SpellBookMenu* menu = self.get()) {
                menu->_hero_target = i;
                // Forgetting the signature makes the next update without a drag rebuild the panel.
                // Rebuilding right here would clear the very card whose press is being handled.
                menu->_last_signature.clear();
            }
        });
        const std::string mode = modes[static_cast<size_t>(i)];
        engine::UiButton* mode_button = mode_row->add_child(NpcUI::button(hero_mode_label(mode), false));
        mode_button->set_requested_minimum(engine::Vec2(150, 28));
        mode_button->set_tooltip(Loc::t("Quand le héros peut lancer ce sort : toujours, jamais, ou sur ordre."));
        // The handler holds the mode that was drawn, not the current one. Two presses before the
        // mirror changes therefore request the same next mode; the change then alters the
        // signature and redraws the button with the new value.
        mode_button->pressed.connect(this, [self, i, mode] {
            SpellBookMenu* menu = self.get();
            HeroManager* m = menu ? menu->heroes() : nullptr;
            if (!m) return;
            size_t at = 0;
            while (at < HeroManager::SPELL_MODES.size() && HeroManager::SPELL_MODES[at] != mode) ++at;
            // Steps to the next entry and wraps from the last to the first. A mode absent from the
            // table leaves at equal to the size n, and (n + 1) % n then picks index 1 in a table
            // of two or more.
            m->request_set_spell_mode(
                s_hero_slot, i, std::string(HeroManager::SPELL_MODES[(at + 1) % HeroManager::SPELL_MODES.size()]));
        });
    }
    engine::UiButton* equip = panel->add_child(
        NpcUI::button(engine::format_text(Loc::t("Équiper dans « %s »").c_str(),
                                          engine::format_text(Loc::t("Sort %d").c_str(), _hero_target + 1).c_str()),
                      true));
    equip->set_auto_translate(AutoTranslate::Off);
    equip->set_name("HeroEquip");
    // The spell, target and hero are read at press time, so picking another row needs no new
    // button. An ultimate is not sent, in keeping with the disabled card of its slot.
    equip->pressed.connect(this, [self] {
        SpellBookMenu* menu = self.get();
        HeroManager* m = menu ? menu->heroes() : nullptr;
        if (!m || !menu->_selected_spell || menu->_selected_spell->is_ultimate) return;
        m->request_set_spell(s_hero_slot, menu->_hero_target, menu->_selected_spell->resource_path);
    });
}

// Anything other than "never" or "order" reads as "Auto", which matches the "auto" that pads a
// short list of modes.
std::string SpellBookMenu::hero_mode_label(const std::string& mode) {
    if (mode == "never") return "Jamais";
    if (mode == "order") return "Sur ordre";
    return "Auto";
}

// For a hero the book comes from its own avatar, with no falling back on the leader's. The result
// may be null, and callers then show an empty list or no match.
std::shared_ptr<const ClassSpellbook> SpellBookMenu::spell_book() const {
    if (s_hero_slot >= 0) {
        PlayerCharacter* h = hero_avatar();
        return h ? h->class_spellbook() : nullptr;
    }
    PlayerCharacter* p = _player.get();
    return p ? p->class_spellbook() : nullptr;
}

// Gives 1 when the level is unknown. The clamp to 0..1000000 is done in 64 bits before narrowing
// to int, so a mirrored 3000000000 becomes 1000000 and -5 becomes 0 instead of an arbitrary value.
int SpellBookMenu::subject_level() const {
    if (s_hero_slot >= 0) {
        const engine::Variant m = hero_mirror();
        return m.contains("level") && m["level"].is_number_integer()
                   ? static_cast<int>(std::clamp<int64_t>(m["level"].get<int64_t>(), 0, 1000000))
                   : 1;
    }
    PlayerCharacter* p = _player.get();
    const CharacterStats* stats = p ? p->stats() : nullptr;
    return stats ? static_cast<int>(std::clamp<int64_t>(stats->level, 0, 1000000)) : 1;
}

// Looks up the leader's caster by node name at each call and keeps no pointer. It ignores the
// subject, so hero paths must not use it as the hero's caster.
PlayerSpellCaster* SpellBookMenu::caster() const {
    PlayerCharacter* p = _player.get();
    return p ? dynamic_cast<PlayerSpellCaster*>(p->find_child(PlayerSpellCaster::NODE_NAME)) : nullptr;
}

// Returns the subject's six slots, with null for an empty one. For a hero, each path is matched
// against the book, and a path the book lacks also gives null; one spell may fill several slots if
// the mirror repeats its path.
std::array<SpellRef, SpellBookMenu::EQUIPPED_SLOTS> SpellBookMenu::equipped() const {
    std::array<SpellRef, EQUIPPED_SLOTS> out{};
    if (s_hero_slot >= 0) {
        // A hero's slots are its owner's mirror of it.
        const auto book = spell_book();
        const std::vector<std::string> paths = hero_list("spells", EQUIPPED_SLOTS, "");
        if (book)
            for (const SpellRef& spell : book->spells)
                for (int i = 0; i < EQUIPPED_SLOTS; ++i)
                    if (spell && spell->resource_path == paths[static_cast<size_t>(i)])
                        out[static_cast<size_t>(i)] = spell;
        return out;
    }
    PlayerCharacter* p = _player.get();
    if (!p) return out;
    for (int i = 0; i < EQUIPPED_SLOTS; ++i) out[static_cast<size_t>(i)] = p->spell_in_slot(i);
    // The ultimate sits in the caster's own slot when the avatar's list stops before it.
    if (!out[ULTIMATE_SLOT])
        if (PlayerSpellCaster* c = caster()) out[ULTIMATE_SLOT] = c->spell_at(ULTIMATE_SLOT);
    return out;
}

// Condenses what the list depends on into a string that update can compare each frame. For a hero
// it also covers the modes and the target card, and the "hero" prefix with the slot number keeps
// two heroes with equal spells apart.
std::string SpellBookMenu::equipped_signature() const {
    if (s_hero_slot >= 0) {
        std::string out = "hero" + std::to_string(s_hero_slot) + "|";
        for (const auto& p : hero_list("spells", EQUIPPED_SLOTS, "")) out += p + ",";
        for (const auto& m : hero_list("spell_modes", EQUIPPED_SLOTS, "auto")) out += m + ",";
        return out + "|" + std::to_string(_hero_target);
    }
    if (!_player.valid() || !caster()) return {};
    std::string out;
    const auto slots = equipped();
    // Empty slots keep their comma, so moving a spell changes the string: path a in slot 1 alone
    // gives ",a,,,,". Six empty slots give five commas, distinct from the empty result for a
    // missing avatar or caster.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i) out += ',';
        if (slots[i]) out += slots[i]->resource_path;
    }
    return out;
}

std::string SpellBookMenu::key_name(std::string_view action) {
    const KeybindManager* keys = KeybindManager::current();
    return keys ? KeybindManager::key_display_name(keys->get_key_for(action)) : std::string("?");
}

std::string SpellBookMenu::key_label(const SpellRef& spell) const {
    // A hero's slots are not bound to the player's keys, so its rows name the slot instead, "Sort
    // 1" for slot 0. Spells are compared by resource path, and the first matching slot wins.
    if (spell && s_hero_slot >= 0) {
        const auto slots = equipped();
        for (int i = 0; i < EQUIPPED_SLOTS; ++i)
            if (slots[static_cast<size_t>(i)] && slots[static_cast<size_t>(i)]->resource_path == spell->resource_path)
                return i == ULTIMATE_SLOT ? Loc::t("Ultime") : engine::format_text(Loc::t("Sort %d").c_str(), i + 1);
        return {};
    }
    if (!spell || !caster()) return {};
    const auto slots = equipped();
    for (int i = 0; i < EQUIPPED_SLOTS; ++i) {
        const SpellRef& held = slots[static_cast<size_t>(i)];
        if (!held || held->resource_path != spell->resource_path) continue;
        // Slots 0 to 3 map to actions numbered from 1, so slot 2 asks for "cast_spell_3". Slot 4
        // has a fixed mouse label and slot 5 its own action, which is why both are handled before
        // the numbered case.
        if (i == ULTIMATE_SLOT) return key_name("cast_ultimate");
        if (i == 4) return Loc::t(RIGHT_CLICK_LABEL);
        return key_name("cast_spell_" + std::to_string(i + 1));
    }
    return {};
}

// Reads the rows back from the list's children rather than keeping pointers to them, so nothing
// here can dangle after populate_list clears the list.
std::vector<SpellListEntry*> SpellBookMenu::rows() const {
    std::vector<SpellListEntry*> out;
    if (UiBox* list = _list.get())
        for (int i = 0; i < list->child_count(); ++i)
            if (auto* row = dynamic_cast<SpellListEntry*>(list->child(i))) out.push_back(row);
    return out;
}

void SpellBookMenu::populate_list() {
    UiBox* list = _list.get();
    if (!list) return;
    NpcUI::clear(list);
    // Stored before the book is checked; otherwise a subject without a book would leave the old
    // signature in place and update would rebuild the list each frame.
    _last_signature = equipped_signature();
    const auto book = spell_book();
    if (!book) return;
    PlayerCharacter* p = _player.get();
    const std::vector<std::string> passives = s_hero_slot >= 0 ? hero_list("passives", 0, "")
                                              : p              ? p->progression().passives
                                                               : std::vector<std::string>{};
    const int level = subject_level();
    // A hero's rows get no caster, because the one found by caster belongs to the leader.
    PlayerSpellCaster* c = s_hero_slot >= 0 ? nullptr : caster();
    for (const SpellRef& spell : book->spells) {
        if (!spell) continue;
        // The passives may alter the spell, and that form supplies only the mana cost shown. The
        // row, its selection and its key label stay tied to the book's own spell, whose reference
        // and path the other methods compare.
        const SpellRef shown = PassiveSystem::effective_spell(spell, passives);
        // A missing effective spell or a cost that is infinite or not a number counts as 0 before
        // rounding; a cost of 12.6 is rounded to 13.
        const double mana = shown && std::isfinite(shown->mana_cost) ? shown->mana_cost : 0.0;
        const std::string summary =
            SpellEffectLines::tr("Niv. %d · %s · %d mana", {std::to_string(spell->level_required),
                                                            Loc::t(SpellDetailsView::type_label(spell->spell_type)),
                                                            SpellEffectLines::whole(std::round(mana))});
        auto* row = list->add_child(std::make_unique<SpellListEntry>());
        // A spell is within reach from its required level on: level 10 is enough for a spell that
        // requires 10.
        row->setup(spell, spell->level_required <= level, c, summary, key_label(spell));
        row->set_selected(spell == _selected_spell);
        row->pressed.connect(row, [this, spell] { show_spell_details(spell); });
    }
    refresh_hero_slots();
}

// Selects the spell, moves the highlight and redraws the details. A null spell clears the
// highlight from the rows. The selection is recorded even when the details box is gone, and the
// hero's equip button uses it.
void SpellBookMenu::show_spell_details(const SpellRef& spell) {
    _selected_spell = spell;
    for (SpellListEntry* row : rows()) row->set_selected(spell && row->spell() == spell);
    UiBox* box = _details.get();
    if (!box) return;
    SpellDetailsView::Context context;
    if (PlayerCharacter* p = _player.get()) {
        context.class_id = p->class_id;
        context.passives = p->progression().passives;
        context.stats = p->stats();
    }
    context.level = subject_level();
    context.key_label = key_label(spell);
    context.ultimate_key = key_name("cast_ultimate");
    // The cache is a member of the menu passed by address, so its content carries over from one
    // redraw of the details to the next.
    context.summons = &_summons;
    SpellDetailsView::build(*box, spell, context);
}

std::string SpellBookMenu::status_text() const {
    const engine::UiLabel* label = _status.get();
    return label ? label->text() : std::string();
}

void SpellBookMenu::refresh_status() {
    engine::UiLabel* label = _status.get();
    if (!label) return;
    if (s_hero_slot >= 0) {
        // This client does not see a hero's cooldowns: it never tells a change would pass,
        // the server's answer (the mirror, or a refusal line) does.
        label->set_text(std::string(HERO_STATUS));
        label->set_font_color(NpcUI::COL_MUTED);
        if (PassivesPage* passives = _passives_page.get()) passives->refresh_status(nullptr);
        return;
    }
    // Without an avatar or caster the line is blanked and the passives page keeps its last status.
    PlayerSpellCaster* c = _player.valid() ? caster() : nullptr;
    if (!c) {
        label->set_text({});
        return;
    }
    // Asked once per refresh and used for both text and colour, so the two cannot disagree.
    const bool may_change = c->can_change_spells();
    label->set_text(std::string(may_change ? STATUS_READY : STATUS_TIRED));
    label->set_font_color(may_change ? NpcUI::COL_OK : NpcUI::COL_BAD);
    if (PassivesPage* passives = _passives_page.get()) passives->refresh_status(c);
}

// Acts only when the state changes: the first call with true saves and replaces the modes, and the
// first with false puts them back. A control already set to Ignore is not saved, so it stays that
// way after the drag.
void SpellBookMenu::set_mouse_passes(bool passes) {
    if (passes == _mouse_passes) return;
    _mouse_passes = passes;
    if (!passes) {
        // Controls are held by checked references because some may have been deleted since their
        // modes were saved; those are skipped.
        for (const auto& [control, mode] : _held_pointer_modes)
            if (UiControl* c = control.get()) c->set_pointer_mode(mode);
        _held_pointer_modes.clear();
        return;
    }
    // Every control of the window, not only its root and backdrop: on a small screen the
    // list and details panels lie over the action bar, and the drop must reach the slot
    // beneath them. The list is not rebuilt during a drag, so each one comes back.
    std::function<void(engine::Node&)> pass = [&](engine::Node& node) {
        if (auto* c = dynamic_cast<UiControl*>(&node); c && c->pointer_mode() != PointerMode::Ignore) {
            _held_pointer_modes.emplace_back(engine::NodeRef<UiControl>(c), c->pointer_mode());
            c->set_pointer_mode(PointerMode::Ignore);
        }
        for (int i = 0; i < node.child_count(); ++i) pass(*node.child(i));
    };
    pass(*this);
}

void SpellBookMenu::update(double delta) {
    NpcWindow::update(delta);
    if (!is_visible()) return;
    engine::NodeTree* t = tree();
    auto* router = t ? dynamic_cast<engine::UiEventRouter*>(t->first_in_group(engine::UiEventRouter::GROUP)) : nullptr;
    const bool dragging = router && router->is_dragging();
    // Runs on each visible frame, before any refresh, so the modes return on the first such frame
    // after the drag ends. Without a router no drag is assumed.
    set_mouse_passes(dragging);
    _status_timer -= delta;
    if (_status_timer <= 0.0) {
        // Restarts the full period rather than carrying the remainder over, so the real interval
        // rounds up to whole frames: with frames of 0.2 s the timer goes 0.5, 0.3, 0.1, -0.1 and
        // refreshes every 0.6 s.
        _status_timer = STATUS_PERIOD;
        refresh_status();
    }
    // Kept ahead of the signature check, since it can return the subject to the leader and the
    // signature depends on the subject; the list then follows in the same frame if no drag is
    // under way.
    refresh_hero_tabs();
    // Never during a drag: the row under the pointer is the drag's source.
    if (!dragging && equipped_signature() != _last_signature) populate_list();
}

}  // namespace velmora::game
