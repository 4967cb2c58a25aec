/*
 * Lists the destinations, explains the selected one and starts the journey. open() takes a
 * snapshot of the player's level and zone, picks a selection and rebuilds both columns; typing
 * rebuilds only the list. A row's single press goes to select(), while its double press and the
 * travel button go to confirm(), which hands over to travel_to() when the status allows it. The
 * selection is held as a key, not as a row pointer, so it outlives list rebuilds.
 */
#include "game/hud/travik_menu.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/travik_destination_row.hpp"
#include "game/hud/travik_level_gauge.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::Vec2;

namespace {

constexpr Vec2 MIN_SIZE{900, 600};
constexpr Vec2 SEARCH_MIN{260, 32};
constexpr int ROW_PICTURE = 36;
constexpr int HEAD_PICTURE = 84;
constexpr double DIMMED = 0.5;
// The list's rows have their size two frames after a rebuild.
constexpr int SCROLL_DELAY_FRAMES = 2;

// Text made only of blanks gives an empty string, which matching_rows() takes as no filter.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// For text that is already translated or filled in, hence no automatic translation. Ignoring the
// pointer lets presses reach the row beneath the label.
engine::UiLabel* plain_label(engine::Node* parent, const std::string& text, int size, engine::Color colour) {
    auto* label = parent->add_child(NpcUI::label(text, size, colour));
    label->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    label->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    return label;
}

// Both texts are untranslated keys, which may hold a "%d" for the required level; they go through
// filled() before display. An empty badge means that none is shown.
struct StatusText {
    const char* badge;
    const char* sentence;
};

StatusText text_of(TravikMenu::Status s) {
    switch (s) {
        case TravikMenu::Status::HERE: return {"Tu es ici", "Tu te trouves déjà dans cette zone."};
        case TravikMenu::Status::LOCKED: return {"Niveau %d requis", "Il te faut le niveau %d pour t'y rendre."};
        case TravikMenu::Status::RECOMMENDED: return {"Pour ton niveau", "Cette zone correspond à ton niveau."};
        case TravikMenu::Status::EASY: return {"Facile", "Les monstres de cette zone sont plus faibles que toi."};
        case TravikMenu::Status::OPEN: break;
    }
    return {"", "Zone ouverte à tous les niveaux."};
}

engine::Color badge_colour(TravikMenu::Status s) {
    switch (s) {
        case TravikMenu::Status::LOCKED: return TravikMenu::COL_LOCKED;
        case TravikMenu::Status::RECOMMENDED: return TravikMenu::COL_RECOMMENDED;
        case TravikMenu::Status::EASY: return TravikMenu::COL_EASY;
        default: return NpcUI::COL_MUTED;
    }
}

// Translates before filling, because the lookup needs the key with its "%d" still in place.
std::string filled(const char* text, const TravikDestination& row) {
    return Loc::fill(Loc::t(text), {std::to_string(row.min_level)});
}

}  // namespace

TravikMenu::TravikMenu() : NpcWindow(NODE_NAME) {}

// The order of the tests matters: being there comes before any level rule, and a row without
// bounds is open before its zeros could be compared. For a zone of levels 10 to 20, level 8 is
// LOCKED, 10 and 20 are RECOMMENDED and 21 is EASY.
TravikMenu::Status TravikMenu::status_of(const TravikDestination& row, int64_t level, const std::string& zone,
                                         const Vec2* at) {
    // A row with an arrival point counts as here only within HERE_RADIUS of it, so another point
    // of the same zone stays a possible destination. When either the arrival or the player's
    // position is unknown, the zone alone decides.
    if (row.scene == zone && (!row.arrival || !at || at->distance_to(*row.arrival) <= HERE_RADIUS)) return Status::HERE;
    if (row.min_level <= 0 && row.max_level <= 0) return Status::OPEN;
    if (level < row.min_level) return Status::LOCKED;
    if (level <= row.max_level) return Status::RECOMMENDED;
    return Status::EASY;
}

engine::Color TravikMenu::lightened(engine::Color c, double by) {
    return {c.r + (1.0 - c.r) * by, c.g + (1.0 - c.g) * by, c.b + (1.0 - c.b) * by, c.a};
}

bool TravikMenu::can_travel(Status s) { return s == Status::RECOMMENDED || s == Status::EASY || s == Status::OPEN; }

// Takes the first recommended row in table order, else the last one that is easy or open, else the
// very first row whatever its status. The table must therefore hold at least one row.
std::string TravikMenu::default_selection(int64_t level, const std::string& zone, const Vec2* at) {
    const auto& rows = TravikDestinations::rows();
    for (const auto& row : rows)
        if (status_of(row, level, zone, at) == Status::RECOMMENDED) return TravikDestinations::key_of(row);
    std::string last;
    for (const auto& row : rows) {
        const Status s = status_of(row, level, zone, at);
        if (s == Status::EASY || s == Status::OPEN) last = TravikDestinations::key_of(row);
    }
    return !last.empty() ? last : TravikDestinations::key_of(rows.front());
}

std::string TravikMenu::level_text(const TravikDestination& row) {
    if (row.min_level <= 0 && row.max_level <= 0) return Loc::t("Tous niveaux");
    return Loc::fill(Loc::t("Niv. %d - %d"), {std::to_string(row.min_level), std::to_string(row.max_level)});
}

// Level and zone are those read by open(), while the position is read now. With the player gone, a
// null position is passed on and not the zero vector, which would count as a real place.
TravikMenu::Status TravikMenu::status(const TravikDestination& row) const {
    const PlayerCharacter* p = _player.get();
    const Vec2 at = p ? p->global_position() : Vec2{};
    return status_of(row, _level, _zone, p ? &at : nullptr);
}

void TravikMenu::build_frame() {
    _picture = engine::Texture::load(PICTURE);
    NpcUI::WindowFrame frame = NpcUI::build_window(*this, "Travik", "Voyage instantané vers une autre région",
                                                   [this] { close(); }, MIN_SIZE, {_picture});
    auto* top = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "TopBar"));
    top->set_spacing(8);
    auto level = NpcUI::label("", 15, NpcUI::COL_WOOD);
    level->set_name("LevelLine");
    level->set_h_flags(engine::UiControl::CELL_EXPAND_FILL);
    _level_line = top->add_child(std::move(level));
    _search = top->add_child(std::make_unique<engine::UiTextField>("Search"));
    _search->set_placeholder("Rechercher une destination...");
    _search->set_requested_minimum(SEARCH_MIN);
    // Only the list depends on the search text; the detail keeps showing the selection even when
    // its row is filtered out.
    _search->text_edited.connect(this, [this](const std::string&) { rebuild_list(); });
    auto* clear = top->add_child(NpcUI::button("✕", false));
    clear->set_name("ClearSearch");
    clear->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    clear->pressed.connect(this, [this] {
        _search->clear();
        rebuild_list();
    });
    NpcUI::TwoColumns columns = NpcUI::two_columns(frame.body, 400);
    _list = columns.left;
    _detail = columns.right;
}

// Level, zone and selection are set before the rebuilds that read them. A null player, or one
// without statistics, is treated as level 1.
void TravikMenu::open(PlayerCharacter* player) {
    _player = engine::NodeRef<PlayerCharacter>(player);
    const CharacterStats* stats = player ? player->stats() : nullptr;
    _level = stats ? stats->level : 1;
    // The instance key is stripped because status_of() compares the zone with the plain scene of
    // each row.
    _zone = player ? DungeonManager::strip_instance_key(player->current_zone) : std::string();
    show_opened();
    _search->clear();
    _level_line->set_text(Loc::fill(Loc::t("Ton niveau : %d"), {std::to_string(_level)}));
    const Vec2 at = player ? player->global_position() : Vec2{};
    _selected_key = default_selection(_level, _zone, player ? &at : nullptr);
    rebuild_list();
    rebuild_detail();
    scroll_to_selection(SCROLL_DELAY_FRAMES);
}

// Waits by deferring itself: with 2 frames left the first deferred call only schedules another
// with 1, and that one scrolls. Without a tree nothing is scheduled.
void TravikMenu::scroll_to_selection(int frames_left) {
    engine::NodeTree* t = tree();
    if (!t) return;
    // The callback holds a node reference instead of `this`, since the menu may be destroyed or
    // closed before it runs.
    engine::NodeRef<TravikMenu> self(this);
    t->call_deferred([self, frames_left] {
        TravikMenu* menu = self.get();
        if (!menu || !menu->is_open()) return;
        if (frames_left > 1) {
            menu->scroll_to_selection(frames_left - 1);
            return;
        }
        auto* scroll = dynamic_cast<engine::UiScrollBox*>(menu->_list->get_parent());
        for (int i = 0; i < menu->_list->child_count(); ++i)
            if (auto* row = dynamic_cast<DestinationRow*>(menu->_list->child(i)); row && row->selected() && scroll)
                scroll->ensure_visible(row);
    });
}

// Matches the folded search text anywhere in the folded translated name, so players search in the
// language they see. The pointers returned point into the destination table, whose order is kept.
std::vector<const TravikDestination*> TravikMenu::matching_rows(const std::string& search) {
    const std::string wanted = ItemFilterBar::fold(trimmed(search));
    std::vector<const TravikDestination*> out;
    for (const TravikDestination& row : TravikDestinations::rows())
        if (wanted.empty() || ItemFilterBar::fold(Loc::t(row.name)).find(wanted) != std::string::npos)
            out.push_back(&row);
    return out;
}

std::vector<std::string> TravikMenu::dungeon_names(const TravikDestination& row) {
    std::vector<std::string> names;
    for (const DungeonRow& d : DungeonManager::DUNGEONS) {
        // Dungeons without a monster template are left out of the list.
        if (d.monster_template.empty()) continue;
        const std::string returns_to = d.return_scene.empty() ? DungeonManager::DEFAULT_RETURN_SCENE : d.return_scene;
        // A row that names its dungeons shows exactly those; one that names none shows the
        // dungeons that lead back to its scene.
        const bool listed = row.dungeons.empty()
                                ? returns_to == row.scene
                                : std::find(row.dungeons.begin(), row.dungeons.end(), d.zone) != row.dungeons.end();
        if (listed) names.push_back(d.display_name);
    }
    // Sorts the untranslated names, so the order on screen may not be alphabetical in another
    // language.
    std::sort(names.begin(), names.end());
    return names;
}

// Discards the row widgets and creates new ones, so no pointer to a row may be kept across a call.
// The selected look is restored by comparing keys.
void TravikMenu::rebuild_list() {
    if (!_list) return;
    NpcUI::clear(_list);
    const std::string typed = _search ? _search->text() : std::string();
    const std::vector<const TravikDestination*> rows = matching_rows(typed);
    if (rows.empty()) {
        NpcUI::hint(_list, Loc::fill(Loc::t("Aucune destination ne correspond à \"%s\"."), {typed}))
            ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        return;
    }
    for (const TravikDestination* row : rows) {
        const std::string key = TravikDestinations::key_of(*row);
        const Status s = status(*row);
        auto* card =
            _list->add_child(std::make_unique<DestinationRow>(key, s == Status::HERE ? COL_HERE : NpcUI::COL_CARD));
        // The number is the row's index in the full table, not in the filtered list, so a
        // destination keeps its widget name whatever is typed.
        card->set_name("Row_" + std::to_string(row - TravikDestinations::rows().data()));
        card->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        card->set_selected(key == _selected_key);
        auto* line = card->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Line"));
        line->set_spacing(10);
        line->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
        auto* picture = line->add_child(NpcUI::icon_rect(_picture, ROW_PICTURE));
        picture->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
        if (s == Status::LOCKED || s == Status::HERE) picture->set_modulate(engine::Color(1, 1, 1, DIMMED));
        auto* texts = line->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Texts"));
        texts->set_spacing(2);
        texts->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
        plain_label(texts, Loc::t(row->name), 16, s == Status::LOCKED ? NpcUI::COL_MUTED : NpcUI::COL_TEXT);
        plain_label(texts, level_text(*row), 13, NpcUI::COL_MUTED);
        if (const StatusText t = text_of(s); t.badge[0] != '\0')
            plain_label(texts, filled(t.badge, *row), 13, badge_colour(s));
        // The key is captured by value because the handlers outlive this loop.
        card->chosen.connect(this, [this, key] { select(key); });
        card->confirmed.connect(this, [this, key] { confirm(key); });
    }
}

// Rebuilds the whole column from _selected_key; a key that matches no destination leaves only the
// placeholder.
void TravikMenu::rebuild_detail() {
    if (!_detail) return;
    NpcUI::clear(_detail);
    const TravikDestination* row = TravikDestinations::find(_selected_key);
    if (!row) {
        NpcUI::placeholder(_detail, "Choisis une destination.");
        return;
    }
    const Status s = status(*row);
    const StatusText t = text_of(s);
    auto* head = _detail->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Head"));
    head->set_spacing(12);
    head->add_child(NpcUI::icon_rect(_picture, HEAD_PICTURE));
    auto* titles = head->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Titles"));
    titles->set_spacing(4);
    plain_label(titles, Loc::t(row->name), 24, NpcUI::COL_WOOD);
    plain_label(titles, level_text(*row), 15, NpcUI::COL_MUTED);
    if (t.badge[0] != '\0') plain_label(titles, filled(t.badge, *row), 14, badge_colour(s));
    // Zones without an upper level get no gauge, as they have no band to draw.
    if (row->max_level > 0) {
        NpcUI::section(_detail, "Niveau de la zone");
        _detail->add_child(std::make_unique<TravikLevelGauge>(row->min_level, row->max_level, _level));
    }
    NpcUI::section(_detail, "Donjons");
    const std::vector<std::string> names = dungeon_names(*row);
    if (names.empty()) NpcUI::hint(_detail, "Aucun donjon dans cette zone.");
    for (const std::string& n : names) plain_label(_detail, "•  " + Loc::t(n), 14, NpcUI::COL_TEXT);
    // An empty control that takes the spare height and so pushes the sentence and the button to
    // the bottom.
    auto* room = _detail->add_child(std::make_unique<engine::UiControl>("Room"));
    room->set_v_flags(engine::UiControl::CELL_EXPAND_FILL);
    _detail->add_child(NpcUI::wrapped(filled(t.sentence, *row), 14, NpcUI::COL_MUTED))
        ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    // A copy, so the button travels to the destination it was built for and does not read the
    // member when pressed.
    const std::string key = _selected_key;
    NpcUI::action_button(_detail, "Voyager", can_travel(s), [this, key] {
        confirm(key);
    })->set_requested_minimum({0, 44});
}

// Updates the existing rows in place instead of rebuilding the list: the call can come from a
// row's own signal, and that row must survive it. An unknown key changes nothing.
void TravikMenu::select(const std::string& key) {
    if (!TravikDestinations::find(key)) return;
    _selected_key = key;
    for (int i = 0; i < _list->child_count(); ++i)
        if (auto* row = dynamic_cast<DestinationRow*>(_list->child(i))) row->set_selected(row->key == key);
    rebuild_detail();
}

// The status is computed afresh, since the player may have moved since the row was drawn. A
// destination that cannot be reached is only selected, so the detail column explains why.
void TravikMenu::confirm(const std::string& key) {
    const TravikDestination* row = TravikDestinations::find(key);
    if (!row || !can_travel(status(*row))) {
        select(key);
        return;
    }
    travel_to(key);
}

// Checks the player, the scene and the minimum level again before acting, and returns with the
// window still open if one fails. Online it sends only the key with the request; offline it
// prepares the character record and changes the scene itself.
void TravikMenu::travel_to(const std::string& key) {
    PlayerCharacter* p = _player.get();
    const TravikDestination* row = TravikDestinations::find(key);
    if (!p || !row || !ZoneLoader::zone_exists(row->scene) || _level < row->min_level) return;
    NetworkManager* network = NetworkManager::of(p);
    if (network && network->is_active()) {
        // This branch returns before the save and scene steps, which are for offline play only.
        close();
        p->request_travel("travik", key);
        return;
    }
    if (SaveManager* saves = SaveManager::current()) {
        engine::Variant record = saves->capture_player_state(p->record());
        // The position is overwritten in both cases, so coordinates from the zone being left are
        // not carried over: the row's arrival point if it has one, else a null value.
        record["position"] =
            row->arrival ? engine::Variant{{"x", row->arrival->x}, {"y", row->arrival->y}} : engine::Variant();
        saves->pending_character = record;
    }
    // `p` and `row` are locals, so the scene change below does not depend on what the window keeps
    // after closing.
    close();
    ZoneLoader::change_scene(p->tree(), row->scene);
}

}  // namespace velmora::game
