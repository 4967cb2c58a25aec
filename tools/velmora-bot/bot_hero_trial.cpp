/*
 * Runs a staged scenario in which a chat command opens each stage and the hero mirrors and
 * replicas are polled every frame for its effect. Sending a command advances the stage and
 * restarts the clock, so a stage is timed from the command that opened it. Success and failure
 * both end in DONE; the printed line alone tells them apart.
 */
#include "tools/velmora-bot/bot_hero_trial.hpp"

#include "engine/core/log.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

bool mirror_ko(const engine::Variant& m) { return m.contains("ko") && m["ko"].is_boolean() && m["ko"].get<bool>(); }

}  // namespace

BotHeroTrial::BotHeroTrial(NetworkManager& network, const engine::CommandLine& args) : _network(network) {
    const auto value = args.last_value("--hero-trial");
    if (!value) return;
    // The first comma splits the value and neither side may be empty: "loup,plaine" gives "loup"
    // and "plaine", while "loup," is refused because 4 + 1 reaches its size of 5. A refused value
    // leaves _monster empty, which keeps the trial inactive.
    const size_t comma = value->find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= value->size()) {
        bot_say("--hero-trial attend MONSTRE,ZONE");
        return;
    }
    _monster = value->substr(0, comma);
    _zone = value->substr(comma + 1);
}

void BotHeroTrial::send(const std::string& line) {
    _network.send_chat_message(line);
    bot_say("épreuve : " + line);
    _waited = 0.0;
    ++_step;
}

void BotHeroTrial::give_up(const char* step) {
    bot_say(std::string("épreuve arrêtée : ") + step);
    _step = DONE;
}

void BotHeroTrial::frame(double delta) {
    HeroManager* heroes = HeroManager::of(&_network);
    const ZoneEntity* own = ZoneEntity::of(_network.local_player.get());
    // Frames without a hero manager or an own zone return before the clock, so they do not use up
    // a stage's wait.
    if (!active() || finished() || !heroes || !own) return;
    _waited += delta;
    const std::vector<int> slots = heroes->mirror_slots();
    bool any_ko = false;
    // No mirrors at all must not pass for a team that is back on its feet.
    bool all_up = !slots.empty();
    for (int slot : slots) {
        const bool ko = mirror_ko(heroes->mirror(slot));
        any_ko = any_ko || ko;
        all_up = all_up && !ko;
    }
    switch (_step) {
        case START:
            // The heroes stand and have had a moment to take their formation.
            if (!slots.empty() && heroes->local_heroes().size() == slots.size() && _waited >= 3.0) {
                _leader_zone = own->current_zone;
                send(engine::format_text("/spawn %s %d", _monster.c_str(), MONSTERS));
            }
            break;
        case FIGHT:
            if (any_ko)
                send("/killall");
            else if (_waited >= STEP_WAIT)
                give_up("aucun héros K.O.");
            break;
        case DOWN:
            if (all_up && _waited >= 1.0)
                send("/tpzone " + _zone);
            else if (_waited >= STEP_WAIT)
                give_up("héros pas relevé");
            break;
        case JOURNEY: {
            // The leader must have left the zone noted at the spawn, or the heroes standing beside
            // it there would count as arrived at once. A replica without a zone also holds the
            // arrival back.
            bool arrived = own->current_zone != _leader_zone && !heroes->local_heroes().empty();
            for (const auto& [slot, node] : heroes->local_heroes()) {
                const ZoneEntity* z = ZoneEntity::of(node);
                arrived = arrived && z && z->current_zone == own->current_zone;
            }
            if (arrived) {
                bot_say("épreuve des héros faite : " + own->current_zone);
                _step = DONE;
            } else if (_waited >= STEP_WAIT) {
                give_up("héros restés en arrière");
            }
            break;
        }
        default: break;
    }
}

}  // namespace velmora::game
