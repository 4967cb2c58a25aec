/*
 * Runs the steps one at a time, each as a request followed by a wait. Once the auction house is
 * connected and the trader reached, frame hands a step to send and sets _waiting; the signal
 * handlers read _step to know which answer they are looking at, and answered ends the wait. A buy
 * or cancel takes two exchanges: a browse to find the listing, then a request on its id.
 */
#include "tools/velmora-bot/bot_auction.hpp"

#include <sstream>

#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/trade/auction_house.hpp"
#include "tools/velmora-bot/bot_bank.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

std::string template_of(const engine::Variant& listing) {
    return engine::variant_string(listing.value("item", engine::Variant::object()), "template_path");
}

}  // namespace

BotAuction::BotAuction(NetworkManager& network, const engine::CommandLine& args) : _network(network) {
    if (auto steps = args.last_value("--auction")) {
        _on = true;
        for (const std::string& s : BotBank::split(*steps, ','))
            if (!s.empty()) _steps.push_back(s);
    }
}

// Answers and timeouts both end a wait through here, so the gap is kept before the next request in
// either case.
void BotAuction::answered() {
    _waiting = false;
    _gap = STEP_GAP;
}

void BotAuction::frame(PlayerCharacter& avatar, double delta) {
    if (!_on || _done || !avatar.tree()) return;
    // The handlers are connected on the frame the house is found; the pointer then stays set, so
    // they are connected once and each answer is told once.
    if (!_house) {
        _house = dynamic_cast<AuctionHouse*>(_network.find_child(AuctionHouse::NODE_NAME));
        if (!_house) return;
        _house->action_result.connect(&_network, [this](bool ok, std::string text) {
            bot_say(std::string(ok ? "hdv ok : " : "hdv refus : ") + text);
            // A sale's or withdrawal's browse reply follows: the next step waits for the gap.
            if (_waiting) answered();
        });
        _house->summary_received.connect(&_network, [this](engine::Variant summary, engine::Variant) {
            if (!_waiting || !_step.starts_with("search:")) return;
            std::string names;
            for (const auto& group : summary) names += " " + engine::variant_string(group, "template");
            // The 7 is the length of "search:", so "search:bow" prints "bow". substr(1) drops the
            // leading space of the names and is skipped for an empty list, where it would throw.
            bot_say("hdv recherche : " + _step.substr(7) + " -> " + std::to_string(summary.size()) + " modèles (" +
                    (names.empty() ? names : names.substr(1)) + ")");
            answered();
        });
        _house->listings_received.connect(&_network, [this](engine::Variant results, engine::Variant mine) {
            if (!_waiting) return;
            const std::vector<std::string> parts = BotBank::split(_step, ':');
            const std::string path = parts.size() > 1 ? parts[1] : std::string();
            if (parts[0] == "mine") {
                bot_say("hdv mes ventes : " + std::to_string(mine.size()));
                return answered();
            }
            if (parts[0] == "buy") {
                bot_say("hdv offres : " + path + " -> " + std::to_string(results.size()));
                for (const auto& listing : results) {
                    if (listing.value("mine", false) || template_of(listing) != path) continue;
                    // The wait goes on with _waited still running, so both exchanges share one
                    // ANSWER_WAIT. Under its new name the step matches no branch here, so a
                    // further listings reply cannot buy again and action_result ends the step.
                    _house->request_buy(listing.value("id", int64_t{0}), listing.value("price", int64_t{0}));
                    // The purchase's result ends the step.
                    _step = "bought";
                    return;
                }
                bot_say("hdv impossible : " + _step);
                return answered();
            }
            if (parts[0] == "cancel") {
                for (const auto& listing : mine) {
                    if (template_of(listing) != path) continue;
                    _house->request_cancel(listing.value("id", int64_t{0}));
                    _step = "cancelled";
                    return;
                }
                bot_say("hdv impossible : " + _step);
                return answered();
            }
        });
    }
    if (!_arrived) {
        bool missing = false;
        if (!BotBank::walk_to(avatar, AuctionHouse::TRADER_CLASS, missing)) {
            if (missing) {
                bot_say("hdv impossible : aucun hôtel de vente");
                _done = true;
            }
            return;
        }
        _arrived = true;
    }
    if (_waiting) {
        _waited += delta;
        if (_waited > ANSWER_WAIT) {
            bot_say("hdv sans réponse : " + _step);
            answered();
        }
        return;
    }
    // The gap runs down only on frames that are not waiting: with frames of 0.5 s, 1.2 becomes
    // 0.7, 0.2, then -0.3, and the third frame goes on. The end of the list is tested after it, so
    // _done also waits for the last gap.
    if ((_gap -= delta) > 0.0) return;
    if (_next >= _steps.size()) {
        _done = true;
        return;
    }
    _step = _steps[_next++];
    // A step that cannot be sent starts no wait and no gap, so the next one is tried on the next
    // frame.
    if (!send(avatar, _step)) {
        bot_say("hdv impossible : " + _step);
        return;
    }
    _waiting = true;
    _waited = 0.0;
}

bool BotAuction::send(PlayerCharacter& avatar, const std::string& step) {
    const std::vector<std::string> parts = BotBank::split(step, ':');
    const std::string kind = parts.empty() ? std::string() : parts[0];
    const std::string arg = parts.size() > 1 ? parts[1] : std::string();
    if (kind == "sell") {
        // sell:T:3:50 takes the first bag entry whose record path is T, with 3 as the quantity and
        // 50 as the price.
        for (const ItemData& item : avatar.inventory().items) {
            if (item.record_path() != arg) continue;
            _house->request_sell(&item, BotBank::number_at(parts, 2), BotBank::number_at(parts, 3));
            return true;
        }
        return false;
    }
    if (kind == "search") {
        _house->request_summary(engine::Variant{{"text", arg}});
        return true;
    }
    if (kind == "buy") {
        _house->request_browse(engine::Variant{{"template", arg}});
        return true;
    }
    if (kind == "cancel" || kind == "mine") {
        // For these two steps the handler reads only the second list of the reply, the account's
        // own listings.
        _house->request_browse(engine::Variant{{"category", "none"}});
        return true;
    }
    return false;
}

}  // namespace velmora::game
