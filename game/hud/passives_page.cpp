/*
 * Builds the passive slot cards and the grouped list of passives, and turns presses on them into
 * requests. setup() or setup_hero() chooses the subject, after which rebuild() reads it once
 * through holder() and hands that snapshot to add_card() and add_row(). The selected slot is the
 * page's own state, changed at once by select_slot(), whereas equipping or removing a passive goes
 * out through request() and leaves the widgets untouched until the next rebuild. Both subject
 * kinds share this path; a non-negative _hero_slot selects the hero.
 */
#include "game/hud/passives_page.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/passive_system.hpp"
#include "game/hud/spell_details_view.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::UiBox;
using engine::UiControl;
using engine::UiLabel;

namespace {

// Translates first and fills afterwards, so the lookup key is the sentence with its placeholders
// and not one that varies with the numbers.
std::string fill(std::string_view source, const std::vector<std::string>& values = {}) {
    return Loc::fill(Loc::t(source), values);
}

// Gives null for an empty path, a texture that does not exist or a failed load, so callers must be
// ready to show no picture.
std::shared_ptr<const engine::Texture> texture_at(const std::string& path) {
    return !path.empty() && engine::Texture::exists(path) ? engine::Texture::try_load(path) : nullptr;
}

// The text arrives already translated, hence automatic translation is off. Ignoring the pointer
// keeps a label from catching the press meant for the card beneath it.
UiLabel* shown_label(engine::Node& parent, const std::string& translated, int size, Color colour) {
    auto* label = parent.add_child(NpcUI::label(translated, size, colour));
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    label->set_pointer_mode(UiControl::PointerMode::Ignore);
    return label;
}

void style_card(engine::UiButton& card, Color base, Color border, int width) {
    card.override_style("normal", NpcUI::style(base, border, width, 8, 8));
    // Each channel moves 8 % of the way to white: a red of 0.29 becomes 0.29 + 0.71 * 0.08, about
    // 0.347. Only hover and pressed use it, so a disabled card keeps its base colour.
    const Color light{base.r + (1 - base.r) * 0.08, base.g + (1 - base.g) * 0.08, base.b + (1 - base.b) * 0.08, 1};
    card.override_style("hover", NpcUI::style(light, border, width, 8, 8));
    card.override_style("pressed", NpcUI::style(light, border, width, 8, 8));
    card.override_style("disabled", NpcUI::style(base, border, width, 8, 8));
}

}  // namespace

// Creates the fixed frame once. The tree owns the children and the members are plain pointers to
// them; they stay usable across rebuilds because only the contents of the slot row and the list
// are cleared.
PassivesPage::PassivesPage() : UiBox(Orientation::Vertical, "PassivesPage") {
    set_spacing(8);
    _status = add_child(NpcUI::wrapped("", 13, NpcUI::COL_MUTED));
    _status->set_name("Status");
    _status->set_auto_translate(AutoTranslate::Off);
    _slots = add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Slots"));
    _slots->set_spacing(8);
    auto* panel = add_child(std::make_unique<engine::UiPanel>("ListPanel"));
    panel->set_style(NpcUI::style(NpcUI::COL_SUNKEN, NpcUI::COL_SOFT_BORDER, 1, 8, 8));
    panel->set_v_flags(CELL_EXPAND_FILL);
    auto* scroll = panel->add_child(std::make_unique<engine::UiScrollBox>("ListScroll"));
    scroll->set_scroll_enabled(false, true);
    _list = scroll->add_child(std::make_unique<UiBox>(Orientation::Vertical, "List"));
    _list->set_h_flags(CELL_EXPAND_FILL);
    _list->set_spacing(6);
}

// The subject and hero slot must be set before the default slot is computed, since that
// computation reads them through holder(). Nothing is redrawn here; the new subject appears with
// the next rebuild().
void PassivesPage::setup(PlayerCharacter* subject) {
    _subject = subject;
    _hero_slot = -1;
    _passive_slot = default_passive_slot();
}

// Drops the avatar reference and switches to the hero. A negative slot would send holder() down
// the avatar branch, where no subject is left.
void PassivesPage::setup_hero(int hero_slot) {
    _subject = nullptr;
    _hero_slot = hero_slot;
    _passive_slot = default_passive_slot();
}

// Returns copies, so a caller can work from one consistent snapshot even if the subject changes
// later. The hero branch refreshes its mirror from inside a const method, which is why _hero is
// mutable, and it needs the page to be in a tree.
std::optional<PassivesPage::Holder> PassivesPage::holder() const {
    if (_hero_slot >= 0) {
        engine::NodeTree* t = tree();
        if (!t) return std::nullopt;
        _hero.refresh(*t, _hero_slot);
        return Holder{_hero.class_id, _hero.level, _hero.passives};
    }
    PlayerCharacter* s = _subject.get();
    if (!s) return std::nullopt;
    const CharacterStats* stats = s->stats();
    // The level is clamped before it is narrowed to int: 3,000,000,000 would not fit in 32 bits
    // and comes out as 1,000,000. An avatar without stats counts as level 1.
    const int level = stats ? static_cast<int>(std::clamp<int64_t>(stats->level, 0, 1000000)) : 1;
    return Holder{s->class_id, level, s->progression().passives};
}

// An empty passive_id asks for the slot to be emptied. The request is silently dropped if the
// hero's tree or the avatar is no longer there.
void PassivesPage::request(int slot, const std::string& passive_id) {
    if (_hero_slot >= 0) {
        if (engine::NodeTree* t = tree()) _hero.request_set_passive(*t, slot, passive_id);
        return;
    }
    if (PlayerCharacter* subject = _subject.get()) subject->progression().request_set_passive(slot, passive_id);
}

int PassivesPage::subject_level() const {
    const auto h = holder();
    return h ? h->level : 1;
}

int PassivesPage::default_passive_slot() const {
    const auto h = holder();
    if (!h) return 0;
    const int open = PassiveSystem::unlocked_slots(h->level);
    // The passive list may be shorter than the number of slots, so an index past its end counts as
    // empty. With two open slots and passives {"a"}, slot 0 is taken and slot 1 is returned; with
    // both filled the result falls back to 0.
    for (int i = 0; i < open && i < PassiveSystem::SLOT_COUNT; ++i)
        if (static_cast<size_t>(i) >= h->passives.size() || h->passives[static_cast<size_t>(i)].empty()) return i;
    return 0;
}

// Redraws everything, because the gold border and the slot numbers on the row buttons both depend
// on the selection.
void PassivesPage::select_slot(int slot) {
    _passive_slot = slot;
    rebuild();
}

// Does nothing while hidden, so whoever shows the page has to call it again. The old widgets are
// cleared before the subject is read, which leaves an empty page when there is none.
void PassivesPage::rebuild() {
    if (!is_visible_in_tree()) return;
    NpcUI::clear(_slots);
    NpcUI::clear(_list);
    const auto h = holder();
    if (!h) return;
    const int open = PassiveSystem::unlocked_slots(h->level);
    // The selection can outlive its slot when the subject or level changes: slot 3 with two open
    // slots becomes 0. With no open slot it is 0 as well, but no card is then drawn as selected.
    if (_passive_slot >= open) _passive_slot = 0;
    for (int i = 0; i < PassiveSystem::SLOT_COUNT; ++i) add_card(i, i < open, *h);
    const std::vector<std::string> all = PassiveSystem::available_for(h->class_id);
    std::vector<std::string> simple, tradeoffs, own;
    for (const std::string& id : all) {
        // The class test comes first, so a class passive that is also a trade-off is listed with
        // the class's own; add_row() still gives it the trade-off chip. The order from
        // available_for() is kept within each group.
        if (!PassiveSystem::class_of(id).empty())
            own.push_back(id);
        else if (PassiveSystem::is_tradeoff(id))
            tradeoffs.push_back(id);
        else
            simple.push_back(id);
    }
    const std::array<std::pair<const char*, const std::vector<std::string>*>, 3> groups = {{
        {"Passifs simples : un petit bonus, sans contrepartie", &simple},
        {"Compromis : un gros bonus, payé par un vrai malus", &tradeoffs},
        {"Passifs de ta classe", &own},
    }};
    for (const auto& [title, ids] : groups) {
        if (ids->empty()) continue;
        NpcUI::section(_list, title);
        for (const std::string& id : *ids) add_row(id, open > 0, *h);
    }
}

// The slot must be below SLOT_COUNT, as it indexes SLOT_LEVELS directly. The card is named "Slot"
// plus that index, the name by which slot_card() finds it.
void PassivesPage::add_card(int slot, bool unlocked, const Holder& h) {
    const std::string id =
        static_cast<size_t>(slot) < h.passives.size() ? h.passives[static_cast<size_t>(slot)] : std::string();
    const int opens_at = PassiveSystem::SLOT_LEVELS[static_cast<size_t>(slot)];
    auto* card = _slots->add_child(std::make_unique<engine::UiButton>("", "Slot" + std::to_string(slot)));
    card->set_focus_mode(FocusMode::Never);
    card->set_requested_minimum(engine::Vec2(0, CARD_MIN_HEIGHT));
    card->set_h_flags(CELL_EXPAND_FILL);
    card->set_disabled(!unlocked);
    const bool selected = unlocked && slot == _passive_slot;
    style_card(*card, unlocked ? CARD_OPEN : CARD_LOCKED, selected ? NpcUI::COL_GOLD : NpcUI::COL_BORDER,
               selected ? 3 : 2);
    auto* line = card->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Line"));
    line->set_anchors(0, 0, 1, 1);
    line->set_offsets(8, 6, -8, -6);
    line->set_spacing(8);
    // The content covers the card, so the pointer has to get through it for the card itself to be
    // pressed; the picture and texts ignore the pointer for the same reason.
    line->set_pointer_mode(PointerMode::PassUp);
    std::shared_ptr<const engine::Texture> icon;
    if (!unlocked)
        icon = StatIcons::lock_texture();
    else if (!id.empty())
        icon = texture_at(PassiveSystem::icon_of(id, StatIcons::vocabulary()));
    auto* image = line->add_child(std::make_unique<engine::UiImage>(icon, "Icon"));
    image->set_ignore_picture_size(true);
    image->set_stretch(engine::UiImage::Stretch::FitCentered);
    image->set_requested_minimum(engine::Vec2(40, 40));
    image->set_pointer_mode(PointerMode::Ignore);
    image->set_v_flags(CELL_CENTER);
    auto* texts = line->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Texts"));
    texts->set_h_flags(CELL_EXPAND_FILL);
    texts->set_pointer_mode(PointerMode::Ignore);
    shown_label(*texts, fill("Emplacement %d", {std::to_string(slot + 1)}), 11,
                unlocked ? NpcUI::COL_GOLD : NpcUI::COL_TEXT);
    // A locked slot shows the level that opens it whatever passive the data may hold there; "Vide"
    // is kept for open slots.
    const std::string name = !unlocked    ? fill("Niveau %d", {std::to_string(opens_at)})
                             : id.empty() ? Loc::t("Vide")
                                          : PassiveSystem::display_name(id);
    shown_label(*texts, name, 15, unlocked ? NpcUI::PRIMARY_TEXT : NpcUI::COL_TEXT)->set_name("Name");
    // Returning here leaves a locked card without a press handler, in addition to being disabled.
    if (!unlocked) {
        card->set_tooltip(fill("Se débloque au niveau %d.", {std::to_string(opens_at)}));
        return;
    }
    if (!id.empty()) {
        std::string tip;
        for (const EffectLine& effect : PassiveSystem::effect_lines(id, StatIcons::vocabulary()))
            tip += (tip.empty() ? "" : "\n") + effect.text;
        card->set_tooltip(tip);
        auto* remove = line->add_child(NpcUI::button("✕", false));
        remove->set_auto_translate(AutoTranslate::Off);
        remove->set_requested_minimum(engine::Vec2(30, 30));
        remove->set_v_flags(CELL_CENTER);
        remove->set_tooltip("Retirer ce passif");
        // Captures the slot by value and sends an empty id for it. The passive stays on the card
        // until the page is rebuilt from changed data.
        remove->pressed.connect(this, [this, slot] { request(slot, ""); });
    }
    card->pressed.connect(this, [this, slot] { select_slot(slot); });
}

// The names "Row_" plus id, "Line" and "Choose" form the path that row_button() follows, so they
// must change together with it.
void PassivesPage::add_row(const std::string& id, bool any_slot, const Holder& h) {
    std::optional<int> equipped;
    // Stops at the first slot holding this passive. An optional is used because slot 0 is a valid
    // answer and must differ from not equipped.
    for (size_t i = 0; i < h.passives.size() && !equipped; ++i)
        if (h.passives[i] == id) equipped = static_cast<int>(i);
    auto* panel = _list->add_child(std::make_unique<engine::UiPanel>("Row_" + id));
    panel->set_style(equipped ? NpcUI::style(EQUIPPED_ROW, NpcUI::COL_GOLD, 2, 8, 8)
                              : NpcUI::style(NpcUI::COL_CARD,
                                             Color(NpcUI::COL_SOFT_BORDER.r, NpcUI::COL_SOFT_BORDER.g,
                                                   NpcUI::COL_SOFT_BORDER.b, 0.6),
                                             1, 8, 8));
    auto* line = panel->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Line"));
    line->set_spacing(10);
    line->add_child(NpcUI::icon_rect(texture_at(PassiveSystem::icon_of(id, StatIcons::vocabulary())), 40));
    auto* texts = line->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Texts"));
    texts->set_h_flags(CELL_EXPAND_FILL);
    texts->set_spacing(3);
    auto* head = texts->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Head"));
    head->set_spacing(8);
    shown_label(*head, PassiveSystem::display_name(id), 16, NpcUI::COL_WOOD);
    if (PassiveSystem::is_tradeoff(id))
        head->add_child(SpellDetailsView::chip(Loc::t("Compromis"), SpellDetailsView::type_color(SpellType::DEBUFF),
                                               NpcUI::PRIMARY_TEXT));
    for (const EffectLine& effect : PassiveSystem::effect_lines(id, StatIcons::vocabulary())) {
        auto* effect_line = texts->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Effect"));
        effect_line->set_spacing(6);
        // An effect without a usable icon still gets its text, with no blank space reserved for
        // the picture.
        if (auto icon = texture_at(effect.icon)) effect_line->add_child(NpcUI::icon_rect(std::move(icon), 18));
        // The sign is read from the finished text: "Vitesse : -5" contains the searched sequence
        // and is drawn in the bad colour, "Vitesse : 5" is not. Wording that puts the minus sign
        // elsewhere would lose the colour.
        const bool negative = effect.text.find(": -") != std::string::npos;
        auto* text =
            effect_line->add_child(NpcUI::wrapped(effect.text, 13, negative ? NpcUI::COL_BAD : NpcUI::COL_TEXT));
        text->set_auto_translate(AutoTranslate::Off);
        text->set_h_flags(CELL_EXPAND_FILL);
    }
    auto* description = texts->add_child(NpcUI::wrapped(PassiveSystem::description(id), 12, NpcUI::COL_MUTED));
    description->set_auto_translate(AutoTranslate::Off);

    // Used for the button's wording and disabled state only; select_slot() rebuilds the rows,
    // which keeps these in step with the live value read at the press.
    const int chosen_slot = _passive_slot;
    std::unique_ptr<engine::UiButton> button;
    // An equipped passive shows its own slot and can be pressed to move it. If it sits in slot 0
    // while slot 2 is selected, the button reads "Emplacement 1" and its tooltip names 3; when
    // both are the same slot the button is disabled. The level is not tested again for it.
    if (equipped) {
        button = NpcUI::button(fill("Emplacement %d", {std::to_string(*equipped + 1)}), false);
        button->set_disabled(*equipped == chosen_slot);
        button->set_tooltip(
            fill("Déjà choisi : clique pour le déplacer dans l'emplacement %d.", {std::to_string(chosen_slot + 1)}));
    } else {
        button = NpcUI::button(Loc::t("Choisir"), true);
        const int needed = PassiveSystem::required_level(id);
        // Having no open slot is reported before the passive's own level, as no choice is possible
        // until one opens. The level test is inclusive: a passive needing 10 is refused at 9 and
        // offered at 10.
        if (!any_slot) {
            button->set_disabled(true);
            button->set_tooltip(fill(STATUS_NO_SLOT, {std::to_string(PassiveSystem::SLOT_LEVELS[0])}));
        } else if (h.level < needed) {
            button->set_disabled(true);
            button->set_tooltip(fill("Ce passif demande le niveau %d.", {std::to_string(needed)}));
        } else {
            button->set_tooltip(fill("Placer ce passif dans l'emplacement %d.", {std::to_string(chosen_slot + 1)}));
        }
    }
    button->set_name("Choose");
    button->set_auto_translate(AutoTranslate::Off);
    button->set_requested_minimum(engine::Vec2(130, 36));
    button->set_v_flags(CELL_CENTER);
    // The slot chosen when the press comes, not when the row was made.
    button->pressed.connect(this, [this, id] { request(_passive_slot, id); });
    // Ownership passes to the row here, so the local pointer is empty afterwards and all setup of
    // the button has to come before.
    line->add_child(std::move(button));
}

// Skips rows queued for deletion, since after a rebuild an outgoing row can bear the same name as
// its replacement and would yield a button about to vanish.
engine::UiButton* PassivesPage::row_button(const std::string& passive_id) const {
    for (int i = 0; i < _list->child_count(); ++i) {
        engine::Node* row = _list->child(i);
        if (row->name() == "Row_" + passive_id && !row->is_queued_for_deletion())
            return dynamic_cast<engine::UiButton*>(row->find("Line/Choose"));
    }
    return nullptr;
}

// Searches by name and skips outgoing cards as row_button() does; a slot with no card gives null.
engine::UiButton* PassivesPage::slot_card(int slot) const {
    for (int i = 0; i < _slots->child_count(); ++i)
        if (_slots->child(i)->name() == "Slot" + std::to_string(slot) && !_slots->child(i)->is_queued_for_deletion())
            return dynamic_cast<engine::UiButton*>(_slots->child(i));
    return nullptr;
}

void PassivesPage::refresh_status(PlayerSpellCaster* caster) {
    const bool hero = _hero_slot >= 0;
    // The caster is required only for the avatar, and may be null for a hero. This test is what
    // allows it to be dereferenced without a check at the end of the method.
    if (!hero && (!_subject.valid() || !caster)) {
        _status->set_text({});
        return;
    }
    // Comes before the rest check, because being rested is of no use to a subject without an open
    // slot.
    if (PassiveSystem::unlocked_slots(subject_level()) == 0) {
        _status->set_text(
            fill(hero ? HERO_STATUS_NO_SLOT : STATUS_NO_SLOT, {std::to_string(PassiveSystem::SLOT_LEVELS[0])}));
        _status->set_font_color(NpcUI::COL_MUTED);
        return;
    }
    if (hero) {
        // This client sees no hero cooldowns: rest is vitality and mana, the server judges the rest.
        engine::NodeTree* t = tree();
        // For a hero the sentence stays the same and only the colour tells whether it is rested;
        // without a tree it counts as not rested.
        const bool rested = t && _hero.rested(*t);
        _status->set_text(Loc::t(HERO_STATUS));
        _status->set_font_color(rested ? NpcUI::COL_OK : NpcUI::COL_BAD);
        return;
    }
    // For the avatar the caster decides, and here both the sentence and the colour follow its
    // answer.
    const bool may = caster->can_change_spells();
    _status->set_text(Loc::t(may ? STATUS_READY : STATUS_TIRED));
    _status->set_font_color(may ? NpcUI::COL_OK : NpcUI::COL_BAD);
}

}  // namespace velmora::game
