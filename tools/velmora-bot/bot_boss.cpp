/*
 * Follows one boss from first sight to the experience its fall brought. While a living boss is
 * found, frame records the total experience and, with --approach, walks to the unit to fight. The
 * chat handler made by the constructor sets _fallen; from then on frame only counts out
 * BOSS_XP_WAIT, prints the difference and sets _done, which ends its work.
 */
#include "tools/velmora-bot/bot_boss.hpp"

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotBoss::BotBoss(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _on(args.has("--boss")), _fight(args.has("--approach")) {
    // Its fall is the server's announcement: the body may leave the view between phases.
    if (_on)
        network.chat_message_received.connect([this](std::string channel, std::string, std::string text) {
            // A defeat announced before this bot has seen a boss is ignored, and _fallen keeps a
            // second announcement from being told.
            if (channel != "system" || !_seen || _fallen || text.find(DEFEAT_WORDS) == std::string::npos) return;
            _fallen = true;
            bot_say("boss vaincu");
        });
}

// The boss itself is the target unless another living unit of the zone stands within UNIT_RANGE of
// it. The search measures from the boss, not from the avatar.
void BotBoss::walk_to_fight(PlayerCharacter& avatar, const Monster& boss) {
    const engine::WorldNode* target = &boss;
    double best = UNIT_RANGE;
    bool best_pinned = false;
    for (engine::Node* node : avatar.tree()->nodes_in_group("enemies")) {
        auto* unit = dynamic_cast<Monster*>(node);
        if (!unit || unit == &boss || unit->is_dead || unit->current_zone != avatar.current_zone) continue;
        const double away = unit->global_position().distance_to(boss.global_position());
        if (away >= UNIT_RANGE) continue;
        // The shell breaks only with the tentacles, which never walk: they come before the ink
        // adds, which rise closer to the body and would hold the bot's casts for good.
        const bool pinned = unit->speed <= 0.0;
        // A pinned unit wins over a moving one at any distance in range: with both in range, a
        // moving unit at 50 gives way to a pinned one at 200, and no later moving unit takes the
        // place back. Within one kind the nearer wins.
        if (best_pinned && !pinned) continue;
        if (pinned == best_pinned && away >= best) continue;
        best = away;
        best_pinned = pinned;
        target = unit;
    }
    AvatarWalker& walker = avatar.walker();
    if (avatar.global_position().distance_to(target->global_position()) <= NEAR_ENOUGH) {
        walker.stop();
        return;
    }
    if (!walker.moving || walker.target_position.distance_to(target->global_position()) > 10.0)
        walker.walk_to(target->global_position());
}

int64_t BotBoss::total_xp() const {
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    const CharacterStats* stats = avatar ? avatar->stats() : nullptr;
    // Level and xp go into one total, so a level gained between two readings is counted in the
    // difference.
    return stats ? CharacterStats::cumulative_xp(stats->level, stats->xp) : 0;
}

Monster* BotBoss::find_boss(const PlayerCharacter& avatar) const {
    for (engine::Node* node : avatar.tree()->nodes_in_group(Monster::BOSS_GROUP))
        if (auto* boss = dynamic_cast<Monster*>(node);
            boss && !boss->is_dead && boss->current_zone == avatar.current_zone && !boss->is_queued_for_deletion())
            return boss;
    return nullptr;
}

void BotBoss::frame(double delta) {
    if (!_on || _done) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree()) return;
    // Tested before the search for a boss, so that _xp_before keeps its last value from the fight:
    // 1500 then and 1730 after the wait prints +230.
    if (_fallen) {
        _since_fall += delta;
        if (_since_fall < BOSS_XP_WAIT) return;
        bot_say("expérience après le boss : +" + std::to_string(total_xp() - _xp_before));
        _done = true;
        return;
    }
    Monster* boss = find_boss(*avatar);
    _in_view = boss != nullptr;
    if (!boss) return;
    if (!_seen) {
        _seen = true;
        bot_say("boss en vue : " + boss->boss_display_name());
    }
    _xp_before = total_xp();
    if (_fight) walk_to_fight(*avatar, *boss);
}

}  // namespace velmora::game
