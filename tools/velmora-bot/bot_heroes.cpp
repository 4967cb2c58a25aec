/*
 * Each frame compares the hero mirrors and replicas with what was last told and prints the
 * differences, then, with --hero-orders, gives the next order once its delay is over. Reporting
 * comes before ordering, so a frame's lines describe the heroes as they were before that frame's
 * order. Both read the hero manager afresh and do without it while it is absent.
 */
#include "tools/velmora-bot/bot_heroes.hpp"

#include <cmath>
#include <sstream>

#include "engine/core/log.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {
constexpr size_t MAX_IDS = 4;
}

BotHeroes::BotHeroes(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _orders(args.has("--hero-orders")) {
    // Empty entries are skipped and the list stops at MAX_IDS: "a,,b" gives two ids, and a fifth
    // id is dropped without a message.
    if (auto list = args.last_value("--heroes")) {
        std::stringstream in(*list);
        for (std::string id; std::getline(in, id, ',') && _ids.size() < MAX_IDS;)
            if (!id.empty()) _ids.push_back(id);
    }
}

void BotHeroes::frame(double delta) {
    if (_ids.empty() && !_orders) return;
    report();
    _since_report += delta;
    _since_step += delta;
    if (_orders) give_orders();
}

void BotHeroes::report() {
    HeroManager* heroes = HeroManager::of(&_network);
    if (!heroes) return;
    for (int slot : heroes->mirror_slots()) {
        const engine::Variant m = heroes->mirror(slot);
        // The hero is told only once its mirror carries a stance, so the line is not spent on a
        // mirror still lacking it.
        if (!_told[slot] && m.contains("stance")) {
            _told[slot] = true;
            bot_say(engine::format_text("héros : %d %s %s", slot, engine::variant_string(m, "character_name").c_str(),
                                        engine::variant_string(m, "stance").c_str()));
        }
        const bool ko = m.contains("ko") && m["ko"].is_boolean() && m["ko"].get<bool>();
        // A slot starts as not knocked out, the map's default, so a hero first seen standing
        // prints no revive line.
        if (ko != _ko[slot]) {
            _ko[slot] = ko;
            bot_say(engine::format_text(ko ? "héros K.O. : %d" : "héros relevé : %d", slot));
        }
        const std::string order = engine::variant_string(m, "order");
        // An empty order keeps the last one told; the same order coming back after a gap is not
        // told again.
        if (!order.empty() && order != _order[slot]) {
            _order[slot] = order;
            bot_say(engine::format_text("ordre : %d %s", slot, order.c_str()));
        }
    }
    auto* own = dynamic_cast<engine::WorldNode*>(_network.local_player.get());
    const ZoneEntity* own_zone = ZoneEntity::of(_network.local_player.get());
    const auto local = heroes->local_heroes();
    for (const auto& [slot, node] : local) {
        const ZoneEntity* z = ZoneEntity::of(node);
        // The first local hero alone speaks for the team, and only when it stands in the leader's
        // zone, so a replica still in the old zone prints nothing. The first zone seen is recorded
        // silently because no journey led to it.
        if (z && own_zone && z->current_zone == own_zone->current_zone && z->current_zone != _hero_zone &&
            slot == local.front().first) {
            if (!_hero_zone.empty()) bot_say("zone des héros : " + z->current_zone);
            _hero_zone = z->current_zone;
        }
    }
    // The timer is not reset while the own avatar is absent, so distances are told as soon as it
    // is back.
    if (_since_report < FORMATION_REPORT_SECONDS || !own) return;
    _since_report = 0.0;
    for (const auto& [slot, node] : local)
        if (auto* body = dynamic_cast<engine::WorldNode*>(node))
            bot_say(engine::format_text("formation : %d %.0f px", slot, body->position().distance_to(own->position())));
}

void BotHeroes::give_orders() {
    HeroManager* heroes = HeroManager::of(&_network);
    auto* own = dynamic_cast<engine::WorldNode*>(_network.local_player.get());
    // The clock keeps running while heroes or avatar are absent, so the first order may leave the
    // moment they appear. The check for empty slots is what allows slots.front() below.
    if (!heroes || !own || heroes->mirror_slots().empty() || _since_step < STEP_SECONDS || _step >= 5) return;
    const std::vector<int> slots = heroes->mirror_slots();
    _since_step = 0.0;
    // The step advances before its action runs, so each case happens once. Case 4, the default,
    // brings _step to 5, which finished() waits for.
    switch (_step++) {
        case 0: {
            const engine::Vec2 at = own->position() + engine::Vec2{120.0, 0.0};
            heroes->request_order(slots, "hold", engine::Variant{{"pos", engine::vec2_to_variant(at)}});
            bot_say(engine::format_text("ordre donné : hold %.0f %.0f", at.x, at.y));
            break;
        }
        case 1:
            heroes->request_order(slots, "follow");
            bot_say("ordre donné : follow");
            break;
        case 2: {
            const std::string now = engine::variant_string(heroes->mirror(slots.front()), "stance");
            // An unknown stance falls back to "melee". The modulo wraps the last stance to the
            // first: with three stances, index 2 gives (2 + 1) % 3 = 0.
            std::string next = "melee";
            for (size_t i = 0; i < HeroManager::STANCES.size(); ++i)
                if (HeroManager::STANCES[i] == now)
                    next = std::string(HeroManager::STANCES[(i + 1) % HeroManager::STANCES.size()]);
            heroes->request_stance(slots.front(), next);
            bot_say(engine::format_text("posture donnée : %d %s", slots.front(), next.c_str()));
            break;
        }
        case 3:
            heroes->request_order(slots, "assist");
            bot_say("ordre donné : assist");
            break;
        default:
            // At least two steps of STEP_SECONDS separate this from the stance request, which
            // gives the mirror 4 s to show the new stance.
            for (int slot : slots)
                bot_say(engine::format_text("posture : %d %s", slot,
                                            engine::variant_string(heroes->mirror(slot), "stance").c_str()));
            bot_say("ordres faits");
            break;
    }
}

}  // namespace velmora::game
