/*
 * Turns the monsters of the boss group into a column of rows, once per frame. The update drops
 * rows whose boss node was freed, asks for the filtered, sorted and capped list of bosses, removes
 * the rows of those not in it, then creates, refreshes and places a row for each one that is. The
 * row list only pairs bosses with their rows; the order on screen comes from the child positions.
 */
#include "game/hud/boss_bar.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/boss_bar_row.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

BossBar::BossBar() : UiBox(Orientation::Vertical, std::string(NODE_NAME)) {
    set_spacing(6);
    set_pointer_mode(PointerMode::Ignore);
    set_requested_minimum(engine::Vec2(BAR_WIDTH, 0));
    place_at(AnchorPreset::MiddleTop, TOP_MARGIN);
    set_grow_horizontal(Grow::BothWays);
    // Hidden until update finds a boss to show. The per-frame work must go on while hidden, since
    // it is what makes the bar visible again.
    hide();
}

void BossBar::on_enter_tree() {
    UiBox::on_enter_tree();
    set_update_enabled(true);
}

void BossBar::setup(PlayerCharacter* avatar) { _avatar = avatar; }

PlayerCharacter* BossBar::local_avatar() const {
    // Looked up on every call, so a replaced avatar is picked up without another setup. While the
    // network is active a failed lookup gives null; the avatar from setup is not used as a
    // fallback.
    const NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active())
        return dynamic_cast<PlayerCharacter*>(network->player_of(network->own_peer_id()));
    return _avatar.get();
}

std::vector<Monster*> BossBar::shown_bosses() const {
    std::vector<Monster*> out;
    PlayerCharacter* avatar = local_avatar();
    engine::NodeTree* t = tree();
    if (!avatar || !t) return out;
    const std::string& zone = avatar->current_zone;
    const bool instance = DungeonManager::is_dungeon_zone(zone);
    const engine::Vec2 here = avatar->global_position();
    for (engine::Node* node : t->nodes_in_group(Monster::BOSS_GROUP)) {
        auto* boss = dynamic_cast<Monster*>(node);
        if (!boss || !boss->boss_engaged || boss->is_dead || node->is_queued_for_deletion()) continue;
        const CharacterStats* stats = boss->stats();
        // Either death flag rules a boss out, the monster's own or that of its statistics; one
        // without statistics is judged by its own flag alone.
        if ((stats && stats->is_dead) || boss->current_zone != zone || !boss->is_in_group("enemies")) continue;
        if (!instance && here.distance_to(boss->global_position()) > OPEN_WORLD_RANGE) continue;
        out.push_back(boss);
    }
    // The sort must come before the cut, so that the bosses engaged earliest keep their bars: of
    // five, the last to engage is left out. Being stable, it leaves bosses engaged in the same
    // millisecond in group order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Monster* a, const Monster* b) { return a->boss_engaged_msec < b->boss_engaged_msec; });
    if (out.size() > static_cast<size_t>(MAX_BARS)) out.resize(MAX_BARS);
    return out;
}

std::vector<BossBarRow*> BossBar::rows() const {
    std::vector<BossBarRow*> out;
    for (int i = 0; i < child_count(); ++i)
        if (auto* row = dynamic_cast<BossBarRow*>(child(i)); row && !row->is_queued_for_deletion()) out.push_back(row);
    return out;
}

BossBarRow* BossBar::row_of(const Monster* boss) const {
    const engine::NodeRef<Monster> key(const_cast<Monster*>(boss));
    for (const Row& r : _rows)
        if (r.boss == key) return r.row.get();
    return nullptr;
}

void BossBar::free_row(BossBarRow* row) {
    if (!row) return;
    // Out of the column now, so the rows left keep their places; freed at the frame's end.
    std::unique_ptr<engine::Node> gone = remove_child(row);
    engine::NodeTree* t = tree();
    // Outside a tree there is no root to hand the row to, so it is destroyed here as the owning
    // pointer goes out of scope.
    if (!gone || !t) return;
    // The root owns the row until its deferred deletion; hiding it keeps it from being drawn there
    // meanwhile.
    engine::Node* held = t->root()->add_child(std::move(gone));
    if (auto* control = dynamic_cast<UiControl*>(held)) control->hide();
    held->delete_later();
}

void BossBar::log_row_change(const char* change, const Monster& boss) const {
    // Where the player stood when a bar came or went, for whoever reads the client's journal.
    const PlayerCharacter* avatar = local_avatar();
    // Reads 0.0 when there is no avatar, for instance when rows are removed because the avatar
    // itself went away.
    const double distance = avatar ? avatar->global_position().distance_to(boss.global_position()) : 0.0;
    engine::log_info(engine::format_text("[HUD] Barre de boss %s : %s à %.1f px", change,
                                         boss.boss_display_name().c_str(), distance));
}

void BossBar::update(double delta) {
    UiBox::update(delta);
    // A boss freed since the last frame takes its row with it before anything else.
    std::erase_if(_rows, [this](Row& r) {
        if (r.boss.valid()) return false;
        free_row(r.row.get());
        return true;
    });
    const std::vector<Monster*> shown = shown_bosses();
    // The pass above left only rows with a live boss, which is why the reference can be
    // dereferenced for the log.
    std::erase_if(_rows, [&](Row& r) {
        Monster* boss = r.boss.get();
        if (std::find(shown.begin(), shown.end(), boss) != shown.end()) return false;
        log_row_change("retirée", *boss);
        free_row(r.row.get());
        return true;
    });
    for (size_t i = 0; i < shown.size(); ++i) {
        Monster* boss = shown[i];
        const engine::NodeRef<Monster> key(boss);
        auto it = std::find_if(_rows.begin(), _rows.end(), [&](const Row& r) { return r.boss == key; });
        BossBarRow* row = it != _rows.end() ? it->row.get() : nullptr;
        if (!row) {
            log_row_change("affichée", *boss);
            row = add_child(std::make_unique<BossBarRow>());
            // An entry whose row node was freed elsewhere gets the new row, so a boss never has
            // two entries.
            if (it != _rows.end())
                it->row = row;
            else
                _rows.push_back({key, row});
        }
        row->refresh(*boss);
        // A new row is appended last, then moved to its boss's index. Going up from 0 leaves the
        // rows in the order of the list.
        move_child(row, static_cast<int>(i));
    }
    set_visible(!shown.empty());
}

}  // namespace velmora::game
