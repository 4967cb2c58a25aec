/*
 * Moves the avatar from zone to zone as a small state machine stepped by `frame`. With `_active`
 * set, it waits while `_expected` is filled, walks while only `_walking_to` is, and with both
 * empty picks the next exit from the top of `_stack`. `arrived` turns an arrival into a new Stop,
 * a step back or the end of a return. Without `_active`, `ask_journeys` works through the
 * `_travik` keys and then the ferry.
 */
#include "tools/velmora-bot/bot_travel.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/totem.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotTravel::BotTravel(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _active(args.has("--walk-world")), _ferry(args.last_value("--ferry")) {
    if (auto keys = args.last_value("--travik")) {
        size_t start = 0;
        while (start <= keys->size()) {
            size_t comma = keys->find(',', start);
            if (comma == std::string::npos) comma = keys->size();
            // Empty keys are dropped: "a,,b" gives "a" and "b", and a trailing comma adds nothing.
            if (comma > start) _travik.push_back(keys->substr(start, comma - start));
            start = comma + 1;
        }
    }
}

void BotTravel::ask_journeys(PlayerCharacter& avatar, double delta) {
    _since_journey += delta;
    const std::string zone = DungeonManager::strip_instance_key(avatar.current_zone);
    if (zone != _last_zone) {
        if (!_last_zone.empty()) bot_say("zone : " + zone);
        _last_zone = zone;
    }
    // The Travik journeys first, then the crossing.
    const bool ferry = _ferry && _travik.empty();
    const char* group = ferry ? "npcs" : Totem::GROUP;
    engine::WorldNode* target = nullptr;
    for (engine::Node* node : avatar.tree()->nodes_in_group(group)) {
        auto* body = dynamic_cast<engine::WorldNode*>(node);
        if (!body) continue;
        if (ferry ? node->name() != *_ferry : !dynamic_cast<Totem*>(node) || !dynamic_cast<Totem*>(node)->is_teleport())
            continue;
        if (!target || body->global_position().distance_to(avatar.global_position()) <
                           target->global_position().distance_to(avatar.global_position()))
            target = body;
    }
    if (!target) return;
    AvatarWalker& walker = avatar.walker();
    if (avatar.global_position().distance_to(target->global_position()) > ASK_DISTANCE) {
        if (!walker.moving) walker.walk_to(target->global_position());
        return;
    }
    walker.stop();
    // The clock also runs during the walk, so only what is left of the 3 s is waited here; frames
    // under a loading screen do not reach it.
    if (_since_journey < 3.0) return;
    _since_journey = 0.0;
    if (ferry) {
        bot_say("passeur : " + *_ferry);
        avatar.request_ferry(*target, 0);
        // The crossing is asked once: with `_ferry` empty and no key left, active() turns false
        // and `frame` does nothing more.
        _ferry.reset();
        return;
    }
    if (_travik.empty()) {
        _finished = !_ferry;
        return;
    }
    bot_say("travik : " + _travik.front());
    avatar.request_travel("travik", _travik.front());
    _travik.erase(_travik.begin());
}

std::vector<std::pair<std::string, std::string>> BotTravel::exits_here(PlayerCharacter& avatar) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (engine::Node* npc : avatar.tree()->nodes_in_group(GardePanda::GROUP))
        if (auto* keeper = dynamic_cast<GardePanda*>(npc); keeper && !keeper->destination_zone().empty())
            out.emplace_back(keeper->name(), keeper->destination_zone());
    std::sort(out.begin(), out.end());
    return out;
}

// Needs `_came_from` to hold the zone just left, or nothing at the start: it tells the way back
// from the other exits.
void BotTravel::arrived(PlayerCharacter& avatar) {
    const std::string zone = DungeonManager::strip_instance_key(avatar.current_zone);
    const engine::Vec2 at = avatar.global_position();
    const bool inside = MapLimit::clamp_position(avatar.tree(), at, avatar.current_zone).distance_to(at) < 1.0;
    bot_say(engine::format_text("zone : %s, arrivée (%.0f, %.0f) %s", zone.c_str(), at.x, at.y,
                                inside ? "dans le contour" : "HORS DU CONTOUR"));
    const auto exits = exits_here(avatar);
    if (_returning) {
        // Back in the zone on top of the stack: its next exit comes next.
        _returning = false;
        return;
    }
    // A known zone is not pushed again, which ends the walk on loops: with A, B and C in a ring,
    // C's exit to A arrives here and goes straight back to C, still on top of the stack.
    if (_visited.contains(zone)) {
        // Known already: straight back the way it came.
        for (const auto& [name, dest] : exits)
            if (dest == _came_from) {
                _returning = true;
                return take(avatar, name);
            }
        bot_say("pas de retour depuis " + zone);
        _finished = true;
        return;
    }
    _visited.insert(zone);
    Stop stop{zone, {}, {}};
    for (const auto& [name, dest] : exits) {
        // Only the first exit leading back becomes `back`. Coming from X, with exits a and b both
        // to X, back is a and b stays in the list to be taken.
        if (!_came_from.empty() && dest == _came_from && stop.back.empty())
            stop.back = name;
        else
            stop.exits.push_back(name);
    }
    if (!_came_from.empty() && stop.back.empty()) bot_say("pas de retour depuis " + zone);
    _stack.push_back(std::move(stop));
}

void BotTravel::take(PlayerCharacter& avatar, const std::string& exit) {
    (void)avatar;
    _walking_to = exit;
}

void BotTravel::frame(double delta) {
    if (!active() || _finished) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    if (!_active) {
        ask_journeys(*avatar, delta);
        return;
    }
    const std::string zone = DungeonManager::strip_instance_key(avatar->current_zone);
    if (!_expected.empty()) {
        _waited += delta;
        if (zone == _expected) {
            // Both are cleared before `arrived`, which may fill `_walking_to` with the way back
            // through `take`; cleared after it, that choice would be lost.
            _expected.clear();
            _walking_to.clear();
            arrived(*avatar);
        } else if (_waited > ARRIVAL_WAIT) {
            // An outward exit left its Stop's list when it was chosen, so a refused one is not
            // tried again.
            bot_say("refusé : " + _walking_to);
            _expected.clear();
            _walking_to.clear();
            _returning = false;
        }
        return;
    }
    // True only before the first arrival: at the end the stack is empty too, but `_visited` is
    // not.
    if (_stack.empty() && _visited.empty()) {
        _came_from.clear();
        arrived(*avatar);
        return;
    }
    if (_walking_to.empty()) {
        if (_stack.empty()) {
            bot_say(engine::format_text("monde parcouru : %zu zones, %d sorties", _visited.size(), _legs));
            _finished = true;
            return;
        }
        Stop& top = _stack.back();
        if (!top.exits.empty()) {
            _walking_to = top.exits.front();
            top.exits.erase(top.exits.begin());
        } else {
            // Copied, since pop_back destroys the Stop that `top` refers to.
            const std::string back = top.back;
            _stack.pop_back();
            if (back.empty()) return;  // the start: done at the next frame
            _walking_to = back;
            _returning = true;
        }
    }
    engine::WorldNode* keeper = nullptr;
    for (engine::Node* npc : avatar->tree()->nodes_in_group(GardePanda::GROUP))
        if (npc->name() == _walking_to) keeper = dynamic_cast<engine::WorldNode*>(npc);
    auto* exit = dynamic_cast<GardePanda*>(keeper);
    if (!exit) {
        bot_say("sortie introuvable : " + _walking_to);
        _walking_to.clear();
        return;
    }
    AvatarWalker& walker = avatar->walker();
    if (avatar->global_position().distance_to(exit->global_position()) > ASK_DISTANCE) {
        // Ordered only when the avatar stands, so a path under way is not restarted each frame and
        // one that stopped short is taken up again.
        if (!walker.moving) walker.walk_to(exit->global_position());
        return;
    }
    walker.stop();
    _came_from = zone;
    _expected = exit->destination_zone();
    _waited = 0.0;
    // Counts the journeys asked for, returns and refusals included: two zones joined both ways end
    // as 2 zones, 2 sorties.
    ++_legs;
    bot_say("sortie : " + zone + " -> " + _expected + " (" + _walking_to + ")");
    avatar->request_travel("boat", _walking_to);
}

}  // namespace velmora::game
