/*
 * Manager signals record how far the trade has come, and frame acts on those flags, since it is
 * the one handed the avatar and the clock. A run goes from the social list to a request, then an
 * opened trade, an offer, readiness and the end. The time set for getting ready is shared: offers
 * and a lost ready flag move it forward, and after the end it marks when the trade closed. Without
 * a trade manager frame only notes the time.
 */
#include "tools/velmora-bot/bot_trade.hpp"

#include "engine/core/log.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/trade/trade_manager.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotTrade::BotTrade(NetworkManager& network, const engine::CommandLine& args)
    : _network(network),
      _with(args.last_value("--trade-with")),
      _offer(args.last_value("--offer")),
      _sivres(args.int_value("--offer-sivres").value_or(0)),
      _accept(args.has("--accept-trades")),
      _change(args.has("--change-offer")),
      _quit(args.has("--quit-in-trade")) {
    _trades = TradeManager::of(&network);
    if (!_trades) return;
    _trades->trade_requested.connect([this](int requester, std::string name) {
        bot_say("demande d'échange : " + name);
        if (_accept) _trades->answer_request(requester, true);
    });
    _trades->request_refused.connect([](std::string text) { bot_say("échange refusé : " + text); });
    _trades->trade_started.connect([this](int, int partner, std::string name) {
        bot_say("échange ouvert avec " + name);
        // The partner's id is kept because later signals carry just a peer: whoever is not the
        // partner is taken as this bot.
        _partner = partner;
        _started = true;
        _opened_at = _now;
        // The offer is left to the next frame, because building it needs the avatar's bag. The
        // opening time is that of the last frame.
        _offer_due = true;
    });
    _trades->trade_offer_changed.connect([this](int, int from, engine::Variant items, int64_t sivres) {
        bot_say(engine::format_text("offre de %s : %zu objets, %lld sivres", from == _partner ? "l'autre" : "moi",
                                    items.is_array() ? items.size() : size_t{0}, static_cast<long long>(sivres)));
    });
    _trades->trade_ready_changed.connect([this](int, int peer, bool flag) {
        const bool own = peer != _partner;
        bot_say(std::string("prêt : ") + (own ? "moi " : "l'autre ") + (flag ? "oui" : "non"));
        (own ? _own_ready : _partner_ready) = flag;
        // When the own ready flag falls, a new attempt is set for one second later; otherwise the
        // bot would stay unready, as the time was cleared when it last said ready.
        if (own && !flag) _ready_at = _now + 1.0;
    });
    _trades->trade_completed.connect([this](int) {
        bot_say("échange réussi");
        _ended = true;
        _ready_at = _now;
    });
    _trades->trade_ended.connect([this](int, std::string reason) {
        bot_say("échange annulé : " + reason);
        _ended = true;
        _ready_at = _now;
    });
    network.social_list_received.connect([this](engine::Variant list) {
        // Once a trade has started, a late list must not send another request.
        if (!_with || _started || !list.is_array()) return;
        for (const engine::Variant& entry : list)
            if (entry.is_object() && entry.value("name", std::string()) == *_with) {
                _trades->request_trade(entry.value("pid", 0));
                bot_say("échange demandé : " + *_with);
            }
    });
}

void BotTrade::send_offer(PlayerCharacter& avatar) {
    engine::Variant items = engine::Variant::array();
    const PlayerInventory& bag = avatar.inventory();
    if (_offer) {
        // "potion:5" offers five of "potion", or three if the first matching stack holds three;
        // without a colon the quantity is 1. Only that first stack is used, and with no match the
        // offer goes out with no item.
        const size_t colon = _offer->find(':');
        const std::string path = _offer->substr(0, colon);
        const int64_t quantity = colon == std::string::npos ? 1 : std::atoll(_offer->c_str() + colon + 1);
        for (const ItemData& item : bag.items)
            if (item.template_path == path || item.template_path == path + ".tres") {
                engine::Variant entry = SaveManager::serialize_item(item);
                entry["quantity"] = std::min(quantity, item.quantity);
                items.push_back(entry);
                break;
            }
    }
    // The second offer adds one sivre so that it differs from the first: 10 becomes 11.
    const int64_t sivres = _sivres + (_changed ? 1 : 0);
    _trades->update_offer(items, sivres);
    bot_say(
        engine::format_text("offre envoyée : %zu objets, %lld sivres", items.size(), static_cast<long long>(sivres)));
    // Readiness follows an offer by a second: sent at 5.0, the bot says ready from 6.0 on.
    _ready_at = _now + 1.0;
}

void BotTrade::tell_bag(PlayerCharacter& avatar) const {
    const PlayerInventory& bag = avatar.inventory();
    int64_t count = 0;
    for (const ItemData& item : bag.items) count += item.quantity;
    bot_say(engine::format_text("sac : %lld objets, %lld sivres", static_cast<long long>(count),
                                static_cast<long long>(bag.sivres)));
}

void BotTrade::frame(PlayerCharacter& avatar, double seconds) {
    _now = seconds;
    if (!_trades) return;
    if (_with && !_started && seconds >= _next_ask) {
        _next_ask = seconds + 3.0;
        // Asks are three seconds apart, so at most one falls before 2.5 and the bag is told at
        // most once ahead of the trade.
        if (seconds < 2.5) tell_bag(avatar);
        _network.request_social_list();
    }
    if (seconds < 1.0 && !_started && !_with) return;
    // Comes before the trade id test, so the closing account of the bag is given whatever the id
    // is after the end.
    if (_ended) {
        if (!_finished) {
            // The bag as the server pushed it after the swap.
            if (seconds >= _ready_at + 1.0) {
                tell_bag(avatar);
                _finished = true;
            }
        }
        return;
    }
    if (!_started || _trades->my_trade_id < 0) return;
    if (_offer_due) {
        _offer_due = false;
        send_offer(avatar);
    }
    // Leaving is a matter of marking the bot finished two seconds after the opening; the trade
    // manager is not told.
    if (_quit && seconds - _opened_at >= 2.0) {
        bot_say("départ en plein échange");
        _finished = true;
        return;
    }
    // The changed offer waits for the partner's ready flag, so that the change lands on a partner
    // who had already agreed. The flag makes it happen once.
    if (_change && !_changed && _partner_ready) {
        _changed = true;
        send_offer(avatar);
        return;
    }
    // A bot that is to change its offer waits for the partner to be ready first.
    if ((_change && !_changed) || _quit) return;
    // Clearing the time before asking keeps the request from being sent again each frame until the
    // ready signal arrives.
    if (!_own_ready && _ready_at >= 0.0 && seconds >= _ready_at) {
        _ready_at = -1.0;
        _trades->set_ready(true);
        bot_say("je suis prêt");
    }
}

}  // namespace velmora::game
