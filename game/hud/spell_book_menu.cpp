#include "game/hud/spell_book_menu.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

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

void SpellBookMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, std::string(TITLE), "", [this] { close(); }, MIN_SIZE);
    _subtitle = frame.subtitle;
    frame.subtitle->set_auto_translate(AutoTranslate::Off);

    auto* tabs = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
    tabs->set_spacing(8);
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
    select_page(s_page);
    set_update_enabled(true);
}

engine::UiBox* SpellBookMenu::details_box() const { return _details.get(); }
PassivesPage* SpellBookMenu::passives_page() const { return _passives_page.get(); }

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

void SpellBookMenu::open(PlayerCharacter* player) {
    _player = player;
    show_opened();
    const auto book = spell_book();
    std::string subtitle;
    if (book && !book->class_display_name.empty())
        subtitle = SpellEffectLines::tr("Sorts du %s", {Loc::t(book->class_display_name)});
    if (engine::UiLabel* label = _subtitle.get()) label->set_text(subtitle);
    // The last spell shown stays selected while the book still holds it.
    const bool kept = book && _selected_spell &&
                      std::find(book->spells.begin(), book->spells.end(), _selected_spell) != book->spells.end();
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
    if (PassivesPage* passives = _passives_page.get()) passives->setup(player);
    select_page(s_page);
    _status_timer = 0.0;
}

void SpellBookMenu::listen_to(PlayerCharacter* player) {
    if (player && _listened == engine::NodeRef<PlayerCharacter>(player) && _passives_connection.connected()) return;
    _passives_connection.disconnect();
    _listened = player;
    if (!player) return;
    // Another passive changes the shown form of the spells: mana costs and details.
    _passives_connection = player->progression().passives_changed.connect(this, [this] {
        if (!is_visible()) return;
        populate_list();
        show_spell_details(_selected_spell);
        if (PassivesPage* passives = _passives_page.get()) passives->rebuild();
    });
}

std::shared_ptr<const ClassSpellbook> SpellBookMenu::spell_book() const {
    PlayerCharacter* p = _player.get();
    return p ? p->class_spellbook() : nullptr;
}

int SpellBookMenu::subject_level() const {
    PlayerCharacter* p = _player.get();
    const CharacterStats* stats = p ? p->stats() : nullptr;
    return stats ? static_cast<int>(std::clamp<int64_t>(stats->level, 0, 1000000)) : 1;
}

PlayerSpellCaster* SpellBookMenu::caster() const {
    PlayerCharacter* p = _player.get();
    return p ? dynamic_cast<PlayerSpellCaster*>(p->find_child(PlayerSpellCaster::NODE_NAME)) : nullptr;
}

std::array<SpellRef, SpellBookMenu::EQUIPPED_SLOTS> SpellBookMenu::equipped() const {
    std::array<SpellRef, EQUIPPED_SLOTS> out{};
    PlayerCharacter* p = _player.get();
    if (!p) return out;
    for (int i = 0; i < EQUIPPED_SLOTS; ++i) out[static_cast<size_t>(i)] = p->spell_in_slot(i);
    // The ultimate sits in the caster's own slot when the avatar's list stops before it.
    if (!out[ULTIMATE_SLOT])
        if (PlayerSpellCaster* c = caster()) out[ULTIMATE_SLOT] = c->spell_at(ULTIMATE_SLOT);
    return out;
}

std::string SpellBookMenu::equipped_signature() const {
    if (!_player.valid() || !caster()) return {};
    std::string out;
    const auto slots = equipped();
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
    if (!spell || !caster()) return {};
    const auto slots = equipped();
    for (int i = 0; i < EQUIPPED_SLOTS; ++i) {
        const SpellRef& held = slots[static_cast<size_t>(i)];
        if (!held || held->resource_path != spell->resource_path) continue;
        if (i == ULTIMATE_SLOT) return key_name("cast_ultimate");
        if (i == 4) return Loc::t(RIGHT_CLICK_LABEL);
        return key_name("cast_spell_" + std::to_string(i + 1));
    }
    return {};
}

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
    _last_signature = equipped_signature();
    const auto book = spell_book();
    if (!book) return;
    PlayerCharacter* p = _player.get();
    const std::vector<std::string> passives = p ? p->progression().passives : std::vector<std::string>{};
    const int level = subject_level();
    PlayerSpellCaster* c = caster();
    for (const SpellRef& spell : book->spells) {
        if (!spell) continue;
        const SpellRef shown = PassiveSystem::effective_spell(spell, passives);
        const double mana = shown && std::isfinite(shown->mana_cost) ? shown->mana_cost : 0.0;
        const std::string summary =
            SpellEffectLines::tr("Niv. %d · %s · %d mana", {std::to_string(spell->level_required),
                                                            Loc::t(SpellDetailsView::type_label(spell->spell_type)),
                                                            SpellEffectLines::whole(std::round(mana))});
        auto* row = list->add_child(std::make_unique<SpellListEntry>());
        row->setup(spell, spell->level_required <= level, c, summary, key_label(spell));
        row->set_selected(spell == _selected_spell);
        row->pressed.connect(row, [this, spell] { show_spell_details(spell); });
    }
}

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
    PlayerSpellCaster* c = _player.valid() ? caster() : nullptr;
    if (!c) {
        label->set_text({});
        return;
    }
    const bool may_change = c->can_change_spells();
    label->set_text(std::string(may_change ? STATUS_READY : STATUS_TIRED));
    label->set_font_color(may_change ? NpcUI::COL_OK : NpcUI::COL_BAD);
    if (PassivesPage* passives = _passives_page.get()) passives->refresh_status(c);
}

void SpellBookMenu::set_mouse_passes(bool passes) {
    if (passes == _mouse_passes) return;
    _mouse_passes = passes;
    if (!passes) {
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
    set_mouse_passes(dragging);
    _status_timer -= delta;
    if (_status_timer <= 0.0) {
        _status_timer = STATUS_PERIOD;
        refresh_status();
    }
    // Never during a drag: the row under the pointer is the drag's source.
    if (!dragging && equipped_signature() != _last_signature) populate_list();
}

}  // namespace velmora::game
