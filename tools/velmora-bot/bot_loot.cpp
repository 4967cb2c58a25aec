/*
 * Alternates between walking to monsters and going for one drop at a time. Choosing a drop takes a
 * snapshot of the bag and purse, and later frames compare against it until the gain shows or the
 * wait runs out. The avatar's walker does the moving and collecting, so its pending target tells
 * how far the pick-up has got. A sudden move of the avatar interrupts either walk.
 */
#include "tools/velmora-bot/bot_loot.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/ground_item.hpp"
#include "tools/velmora-bot/bot_say.hpp"
#include "tools/velmora-bot/bot_targets.hpp"

namespace velmora::game {

BotLoot::BotLoot(NetworkManager& network, const engine::CommandLine& args) : _network(network) {
    // The clamp comes before the narrowing to int, so a huge value becomes 1000 instead of
    // wrapping. A missing or negative count gives 0, which leaves the bot inactive.
    _wanted = static_cast<int>(std::clamp<int64_t>(args.int_value("--loot").value_or(0), 0, 1000));
}

GroundItem* BotLoot::nearest_drop(PlayerCharacter& avatar) const {
    engine::NodeTree* tree = avatar.tree();
    GroundItem* best = nullptr;
    if (!tree) return best;
    for (engine::Node* node : tree->nodes_in_group(GroundItem::GROUP)) {
        auto* drop = dynamic_cast<GroundItem*>(node);
        // What this client is shown of its own zone, as a player sees it.
        if (!drop || drop->is_queued_for_deletion() || !drop->is_visible() || !drop->is_collectable() ||
            drop->current_zone != avatar.current_zone || !drop->can_be_collected_by(&avatar) ||
            _handled.contains(drop->name()))
            continue;
        if (!best || drop->global_position().distance_to(avatar.global_position()) <
                         best->global_position().distance_to(avatar.global_position()))
            best = drop;
    }
    return best;
}

void BotLoot::approach_monster(PlayerCharacter& avatar) {
    // Monsters given up after a put-back are filtered out by name, otherwise the same blocked walk
    // would start again.
    engine::WorldNode* nearest = nearest_monster(
        _network, avatar.current_zone, avatar.global_position(), std::numeric_limits<double>::infinity(),
        [this](const engine::WorldNode& m) { return _given_up.contains(m.name()); });
    AvatarWalker& walker = avatar.walker();
    _prey = nearest ? nearest->name() : std::string();
    if (!nearest || nearest->position().distance_to(avatar.position()) < MONSTER_APPROACH) {
        walker.stop();
        return;
    }
    // The walk is renewed only when the monster has strayed more than 45 px from the walk's
    // target, half of MONSTER_APPROACH, rather than on every frame.
    if (!walker.moving || walker.target_position.distance_to(nearest->position()) > MONSTER_APPROACH / 2.0)
        walker.walk_to(nearest->position());
}

bool BotLoot::tell_pick_up(PlayerCharacter& avatar) {
    const PlayerInventory& bag = avatar.inventory();
    // A pile shows in the purse and not in the bag, and returns without raising _picked.
    if (_drop_sivres > 0) {
        if (bag.sivres <= _sivres_before) return false;
        bot_say("ramassé : sivres +" + std::to_string(bag.sivres - _sivres_before));
        return true;
    }
    for (const ItemData& item : bag.items) {
        if (item.record_path() != _drop_template) continue;
        // The gain is either a uid absent from the snapshot or a known uid with a larger quantity.
        // An entry of 3 that now holds 5 is told as "quantité=5 empilé": the entry's total, not
        // the 2 gained.
        auto before = _bag_before.find(item.uid);
        const bool fresh = before == _bag_before.end();
        if (!fresh && item.quantity <= before->second.quantity) continue;
        bot_say("ramassé : " + _drop_template + " uid=" + std::to_string(item.uid) +
                " quantité=" + std::to_string(item.quantity) + (fresh ? " nouveau" : " empilé"));
        ++_picked;
        return true;
    }
    return false;
}

void BotLoot::frame(PlayerCharacter& avatar, double delta) {
    if (!active() || finished()) return;
    if (avatar.is_dead) {
        // The server's respawn moves it: no put-back.
        _last_position.reset();
        return;
    }
    AvatarWalker& walker = avatar.walker();
    const engine::Vec2 here = avatar.global_position();
    // Compares with the previous frame's position, which is then overwritten at once, so one jump
    // counts as one put-back.
    const bool put_back = _last_position && _last_position->distance_to(here) > PUT_BACK_DISTANCE;
    _last_position = here;
    if (put_back) {
        // Walls the server's walk sees and this one does not: a player goes round another way.
        bot_say(engine::format_text("replacé : %.0f,%.0f", here.x, here.y));
        if (!_prey.empty()) _given_up.insert(_prey);
        // A drop that still exists is abandoned, and its name stays in _handled so it is not
        // chosen again. If it has already vanished, the pick-up stays open because the bag may yet
        // show it.
        if (_going && _drop.get()) {
            _going = false;
            walker.pending_pickup_target = nullptr;
        }
        walker.stop();
        return;
    }
    if (_going) {
        if (tell_pick_up(avatar)) {
            _going = false;
            return;
        }
        GroundItem* drop = _drop.get();
        // An empty pending target means the walker no longer has this drop to collect: it has
        // asked for it, or something else cleared the target. The distance test below separates
        // the two.
        const bool asked = !walker.pending_pickup_target.life_token();
        if (drop && !asked) return;  // still on its way
        if (drop && drop->global_position().distance_to(avatar.global_position()) > AvatarWalker::PICKUP_RANGE * 2) {
            // Something else took the walk (a cast); it goes again.
            walker.pending_pickup_target = engine::NodeRef<engine::Node>(drop);
            walker.walk_to(drop->global_position());
            return;
        }
        // The wait counts only frames after the walk is over, so a long way to the drop does not
        // use up ANSWER_WAIT.
        _waited += delta;
        if (_waited < ANSWER_WAIT) return;
        _going = false;
        // A drop still lying there ends the whole run as a refusal; one that has vanished is
        // merely lost, and the next frame looks for another.
        if (drop) {
            bot_say("refusé : " + (_drop_sivres > 0 ? "sivres" : _drop_template));
            _refused = true;
        } else {
            bot_say("perdu : " + (_drop_sivres > 0 ? "sivres" : _drop_template));
        }
        return;
    }
    GroundItem* drop = nearest_drop(avatar);
    if (!drop) {
        approach_monster(avatar);
        return;
    }
    _drop = engine::NodeRef<GroundItem>(drop);
    // Marked when chosen, not when collected, so each drop name is tried once whatever the
    // outcome.
    _handled.insert(drop->name());
    _drop_sivres = drop->sivres;
    _drop_template = drop->item ? drop->item->record_path() : std::string();
    // The snapshot must precede the walk, since the walker may collect on arrival and tell_pick_up
    // needs the state from before.
    _bag_before.clear();
    for (const ItemData& item : avatar.inventory().items) _bag_before[item.uid] = {item.record_path(), item.quantity};
    _sivres_before = avatar.inventory().sivres;
    _going = true;
    _waited = 0.0;
    bot_say("au sol : " + (_drop_sivres > 0 ? "sivres " + std::to_string(_drop_sivres)
                                            : _drop_template + " uid=" + std::to_string(drop->item->uid)));
    walker.pending_pickup_target = engine::NodeRef<engine::Node>(drop);
    walker.walk_to(drop->global_position());
}

}  // namespace velmora::game
