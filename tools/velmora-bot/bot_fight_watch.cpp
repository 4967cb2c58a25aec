/*
 * Follows the monsters, summons, pet and drops around the avatar by comparing each frame with what
 * earlier frames remembered, and prints a line when something changed. Nodes are remembered by
 * name rather than by pointer, so one that was deleted can still be reported as gone. The
 * experience and the three reports come first, and with `--fight` the walk follows, using the
 * kills and drops just counted to know when to stop.
 */
#include "tools/velmora-bot/bot_fight_watch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/pet.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/world/ground_item.hpp"
#include "tools/velmora-bot/bot_say.hpp"
#include "tools/velmora-bot/bot_targets.hpp"

namespace velmora::game {

namespace {

// How far from the avatar a death counts as one it saw.
constexpr double SIGHT = 700.0;
// A fighter keeps this share of its spell's reach between it and its prey.
constexpr double REACH_SHARE = 0.7;
constexpr double FALLBACK_REACH = 60.0;
constexpr double RETARGET = 12.0;
// A summon is judged once the server's state reached its copy, or after this long.
constexpr double SUMMON_SETTLE_SECONDS = 2.0;

// A null root is treated as having no children. A `return` inside `fn` only skips to the next
// child.
template <class Fn>
void for_each_child(engine::Node* root, Fn fn) {
    for (int i = 0; root && i < root->child_count(); ++i) fn(root->child(i));
}

}  // namespace

BotFightWatch::BotFightWatch(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _fight(args.has("--fight")), _watch(args.has("--watch-kills")) {
    // The digit's character code minus that of '0' gives the slot, so "3" becomes 3. Without a
    // digit from 0 to 5 the slot stays 0.
    if (auto cast = args.last_value("--cast"); cast && !cast->empty() && (*cast)[0] >= '0' && (*cast)[0] <= '5')
        _cast_slot = (*cast)[0] - '0';
}

// Pets about to be deleted are passed over, so a pet being removed no longer counts as the bot's
// own.
engine::Node* BotFightWatch::own_pet() const {
    engine::Node* found = nullptr;
    for_each_child(_network.pets_root, [&](engine::Node* node) {
        auto* pet = dynamic_cast<Pet*>(node);
        if (pet && !pet->is_queued_for_deletion() && pet->owner_peer_id == _network.own_peer_id()) found = pet;
    });
    return found;
}

double BotFightWatch::base_vitality(const std::string& scene_path) {
    if (auto it = _base_vitality.find(scene_path); it != _base_vitality.end()) return it->second;
    double base = 0.0;
    // Builds the scene outside the world just to read its vitality, and the copy is freed at once.
    // A scene that can't be built or has no statistics is stored as 0, so it isn't built again
    // either.
    if (std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(scene_path))
        if (const CharacterStats* s = CharacterStats::of(built.get())) base = s->max_vitality;
    _base_vitality[scene_path] = base;
    return base;
}

void BotFightWatch::frame(double delta) {
    if (!active()) return;
    _time += delta;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar) return;
    if (const CharacterStats* s = avatar->stats()) {
        const int64_t total = CharacterStats::cumulative_xp(s->level, s->xp);
        // Totals are compared rather than the current level's experience, so a level gained in
        // between doesn't spoil the difference. `_xp_seen` starts at -1, which makes the first
        // reading a starting point and not a gain: 1200 then 1350 prints 150.
        if (_xp_seen >= 0 && total > _xp_seen) bot_say("expérience gagnée : " + std::to_string(total - _xp_seen));
        _xp_seen = total;
    }
    report_monsters(*avatar);
    // Before the drops, which need the pet's position of this frame to tell whether it took one.
    report_pet(*avatar);
    report_drops(*avatar);
    if (_fight) walk(*avatar);
}

void BotFightWatch::report_monsters(const PlayerCharacter& avatar) {
    std::set<std::string> present;
    for_each_child(_network.monsters_root, [&](engine::Node* node) {
        auto* m = dynamic_cast<Monster*>(node);
        if (!m || m->is_queued_for_deletion() || m->current_zone != avatar.current_zone) return;
        present.insert(m->name());
        const bool near = m->position().distance_to(avatar.position()) <= SIGHT;
        if (!m->is_dead) {
            // Only a monster seen alive within sight enters `_alive`. Its death is told wherever
            // it then lies in the zone, and taking the name out makes sure the body is counted
            // once.
            if (near) _alive.insert(m->name());
        } else if (_alive.erase(m->name()) > 0) {
            bot_say("tué : " + m->name());
            ++_kills;
        }
        // Taking the name out here also keeps the loop below from reporting a dead summon as taken
        // away when its body disappears.
        if (m->is_dead && _summons.erase(m->name()) > 0) bot_say("invocation tombée : " + m->name());
        if (m->is_dead || !m->is_in_group("allies") || _summons.count(m->name()) > 0) return;
        // Its summoner: the avatar of the peer its spawn named.
        const engine::Variant peer = m->get_meta("summoner_peer");
        const auto* master = peer.is_number_integer() && _network.players_root
                                 ? dynamic_cast<PlayerCharacter*>(_network.players_root->find_child(
                                       "Player_" + std::to_string(peer.get<int64_t>())))
                                 : nullptr;
        // A summoner whose statistics are missing counts as not found, and the summon is tried
        // again next frame.
        if (master && !master->stats()) master = nullptr;
        const CharacterStats* stats = m->stats();
        const auto scene = engine::SceneFile::scene_path_of(*m);
        if (!master || !stats || !scene) return;
        const double base = base_vitality(*scene);
        const double max = stats->effective_max_vitality();
        const double owner = master->stats()->effective_max_vitality();
        // The server's share may not have reached this copy yet.
        const double seen_at = _summon_seen_at.try_emplace(m->name(), _time).first->second;
        // A maximum still at the scene's own value suggests the summoner's share is not there yet.
        // A summon first seen at 10.0 s is told as soon as its maximum rises, or at 12.0 s as it
        // stands.
        if (max <= base && _time - seen_at < SUMMON_SETTLE_SECONDS) return;
        _summon_seen_at.erase(m->name());
        _summons.insert(m->name());
        // What the summon has above its scene's vitality, as a percentage of its summoner's: max
        // 500, base 300 and owner 1000 give 20. An owner at 0 gives 0 instead of a division by
        // zero.
        const double share = owner > 0.0 ? (max - base) / owner * 100.0 : 0.0;
        bot_say(engine::format_text("invocation : %s vitalité max=%.0f base=%.0f maître=%.0f part=%.0f %%",
                                    m->name().c_str(), max, base, owner, share));
    });
    // A summon seen alive that is no longer there went with whatever ended it.
    for (auto it = _summons.begin(); it != _summons.end();) {
        if (present.count(*it) > 0) {
            ++it;
            continue;
        }
        bot_say("invocation partie : " + *it);
        _alive.erase(*it);
        it = _summons.erase(it);
    }
    // Out of sight or gone without dying: no longer followed.
    std::erase_if(_alive, [&](const std::string& name) { return present.count(name) == 0; });
}

void BotFightWatch::report_pet(const PlayerCharacter& avatar) {
    auto* pet = dynamic_cast<Pet*>(own_pet());
    // Stays true once a pet was seen, even if it vanishes later, because `finished` then allows it
    // time to take a drop.
    _pet_seen = _pet_seen || pet;
    if (!pet) return;
    _pet_at = pet->position();
    const double apart = pet->position().distance_to(avatar.position());
    if (!_pet_told && _time > 2.0 && apart <= pet->follow_buffer * 3.0) {
        _pet_told = true;
        bot_say(engine::format_text("familier : %s suit à %.0f px", pet->name().c_str(), apart));
    }
}

void BotFightWatch::report_drops(const PlayerCharacter& avatar) {
    const int own = _network.own_peer_id();
    std::set<std::string> present;
    for_each_child(_network.items_root, [&](engine::Node* node) {
        auto* drop = dynamic_cast<GroundItem*>(node);
        if (!drop || drop->is_queued_for_deletion() || drop->current_zone != avatar.current_zone) return;
        // A drop without owners counts as the bot's too; one that names owners must name this
        // client.
        if (!drop->owners.empty() && std::find(drop->owners.begin(), drop->owners.end(), own) == drop->owners.end())
            return;
        present.insert(drop->name());
        if (_drops.count(drop->name()) > 0) {
            // The position is kept current, since it is compared with the pet's once the drop is
            // gone.
            _drops[drop->name()].at = drop->position();
            return;
        }
        const std::string label = drop->item ? drop->item->record_path() : "sivres " + std::to_string(drop->sivres);
        _drops[drop->name()] = Drop{label, drop->position()};
        bot_say("butin au sol : " + label);
        // Only the first drop starts the wait for the pet.
        if (_first_drop_at < 0.0) _first_drop_at = _time;
    });
    for (auto it = _drops.begin(); it != _drops.end();) {
        if (present.count(it->first) > 0) {
            ++it;
            continue;
        }
        // A drop that vanishes names no taker, so it is judged by distance: within 120 of the pet,
        // the pet took it. Further away, it is forgotten without a line.
        if (own_pet() && _pet_at.distance_to(it->second.at) <= PET_TAKE_DISTANCE) {
            bot_say("ramassé par le familier : " + it->second.label);
            _pet_took = true;
        }
        it = _drops.erase(it);
    }
}

void BotFightWatch::walk(PlayerCharacter& avatar) {
    engine::WorldNode* prey = nearest_monster(_network, avatar.current_zone, avatar.global_position());
    AvatarWalker& walker = avatar.walker();
    // A finished fight also stops the avatar, even with monsters left.
    if (!prey || finished()) {
        if (walker.moving) walker.stop();
        return;
    }
    double reach = FALLBACK_REACH;
    if (const PlayerSpellCaster* caster = PlayerSpellCaster::of(&avatar))
        if (const SpellRef spell = caster->spell_at(_cast_slot))
            reach = std::max(0.0, spell->range_for(avatar.stats()));
    const engine::Vec2 at = prey->position();
    // With the fallback reach of 60 the avatar stops at 42, which leaves the prey some room to
    // move before it is out of reach.
    if (at.distance_to(avatar.position()) <= reach * REACH_SHARE) {
        if (walker.moving) walker.stop();
        return;
    }
    // The walk goes on unchanged while the prey is within 12 of the point it leads to; beyond that
    // a new one is ordered.
    if (walker.moving && walker.target_position.distance_to(at) < RETARGET) return;
    walker.walk_to(at);
}

bool BotFightWatch::finished() const {
    if (!_fight || _kills < 1 || _first_drop_at < 0.0) return false;
    // A bot that never saw a pet is done at once. With one, it waits for the pet to take a drop or
    // for 12 seconds: a first drop at 30 s ends the fight at 42 s at the latest.
    return !_pet_seen || _pet_took || _time - _first_drop_at >= PET_WAIT_SECONDS;
}

}  // namespace velmora::game
