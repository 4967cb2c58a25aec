#include "game/hud/travik_menu.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::Vec2;

namespace {

constexpr Vec2 MIN_SIZE{900, 600};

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

std::string filled(const char* text, const TravikDestination& row) {
    return Loc::fill(Loc::t(text), {std::to_string(row.min_level)});
}

}  // namespace

TravikMenu::TravikMenu() : NpcWindow(NODE_NAME) {}

TravikMenu::Status TravikMenu::status_of(const TravikDestination& row, int64_t level, const std::string& zone,
                                         const Vec2* at) {
    if (row.scene == zone && (!row.arrival || !at || at->distance_to(*row.arrival) <= HERE_RADIUS)) return Status::HERE;
    if (row.min_level <= 0 && row.max_level <= 0) return Status::OPEN;
    if (level < row.min_level) return Status::LOCKED;
    if (level <= row.max_level) return Status::RECOMMENDED;
    return Status::EASY;
}

bool TravikMenu::can_travel(Status s) { return s == Status::RECOMMENDED || s == Status::EASY || s == Status::OPEN; }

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

TravikMenu::Status TravikMenu::status(const TravikDestination& row) const {
    const PlayerCharacter* p = _player.get();
    const Vec2 at = p ? p->global_position() : Vec2{};
    return status_of(row, _level, _zone, p ? &at : nullptr);
}

void TravikMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, "Travik", "Voyage instantané vers une autre région", [this] { close(); }, MIN_SIZE);
    auto level = NpcUI::label("", 15, NpcUI::COL_WOOD);
    level->set_name("LevelLine");
    _level_line = frame.body->add_child(std::move(level));
    NpcUI::TwoColumns columns = NpcUI::two_columns(frame.body, 400);
    _list = columns.left;
    _detail = columns.right;
}

void TravikMenu::open(PlayerCharacter* player) {
    _player = engine::NodeRef<PlayerCharacter>(player);
    const CharacterStats* stats = player ? player->stats() : nullptr;
    _level = stats ? stats->level : 1;
    _zone = player ? DungeonManager::strip_instance_key(player->current_zone) : std::string();
    show_opened();
    _level_line->set_text(Loc::fill(Loc::t("Ton niveau : %d"), {std::to_string(_level)}));
    const Vec2 at = player ? player->global_position() : Vec2{};
    _selected_key = default_selection(_level, _zone, player ? &at : nullptr);
    rebuild_list();
    rebuild_detail();
}

void TravikMenu::rebuild_list() {
    if (!_list) return;
    NpcUI::clear(_list);
    for (const TravikDestination& row : TravikDestinations::rows()) {
        const std::string key = TravikDestinations::key_of(row);
        const Status s = status(row);
        std::string text = Loc::t(row.name) + "   " + level_text(row);
        if (const StatusText t = text_of(s); t.badge[0] != '\0') text += "   " + filled(t.badge, row);
        auto* button = _list->add_child(NpcUI::button(text, false));
        button->set_name("Row_" + std::to_string(&row - TravikDestinations::rows().data()));
        button->set_auto_translate(engine::UiControl::AutoTranslate::Off);
        const engine::Color bg = key == _selected_key ? COL_SELECTED : s == Status::HERE ? COL_HERE : NpcUI::COL_CARD;
        button->override_style("normal",
                               NpcUI::style(bg, key == _selected_key ? NpcUI::COL_GOLD : NpcUI::COL_SOFT_BORDER,
                                            key == _selected_key ? 3 : 1));
        button->pressed.connect(this, [this, key] { select(key); });
    }
}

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
    _detail->add_child(NpcUI::label(Loc::t(row->name), 24, NpcUI::COL_WOOD))
        ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _detail->add_child(NpcUI::label(level_text(*row), 15, NpcUI::COL_MUTED))
        ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    if (t.badge[0] != '\0')
        _detail->add_child(NpcUI::label(filled(t.badge, *row), 14, badge_colour(s)))
            ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    NpcUI::section(_detail, "Donjons");
    std::vector<std::string> names;
    for (const DungeonRow& d : DungeonManager::DUNGEONS)
        if (!d.monster_template.empty() && d.return_scene == row->scene) names.push_back(d.display_name);
    std::sort(names.begin(), names.end());
    if (names.empty()) NpcUI::hint(_detail, "Aucun donjon dans cette zone.");
    for (const std::string& n : names)
        _detail->add_child(NpcUI::label("•  " + Loc::t(n), 14))
            ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _detail->add_child(NpcUI::wrapped(filled(t.sentence, *row), 14, NpcUI::COL_MUTED))
        ->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    const std::string key = _selected_key;
    NpcUI::action_button(_detail, "Voyager", can_travel(s), [this, key] { confirm(key); });
}

void TravikMenu::select(const std::string& key) {
    if (!TravikDestinations::find(key)) return;
    _selected_key = key;
    rebuild_list();
    rebuild_detail();
}

void TravikMenu::confirm(const std::string& key) {
    const TravikDestination* row = TravikDestinations::find(key);
    if (!row || !can_travel(status(*row))) {
        select(key);
        return;
    }
    travel_to(key);
}

void TravikMenu::travel_to(const std::string& key) {
    PlayerCharacter* p = _player.get();
    const TravikDestination* row = TravikDestinations::find(key);
    if (!p || !row || !ZoneLoader::zone_exists(row->scene) || _level < row->min_level) return;
    NetworkManager* network = NetworkManager::of(p);
    if (network && network->is_active()) {
        close();
        p->request_travel("travik", key);
        return;
    }
    if (SaveManager* saves = SaveManager::current()) {
        engine::Variant record = saves->capture_player_state(p->record());
        record["position"] =
            row->arrival ? engine::Variant{{"x", row->arrival->x}, {"y", row->arrival->y}} : engine::Variant();
        saves->pending_character = record;
    }
    close();
    ZoneLoader::change_scene(p->tree(), row->scene);
}

}  // namespace velmora::game
