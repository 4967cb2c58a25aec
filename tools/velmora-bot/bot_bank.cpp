/*
 * Opens the bank, then runs the steps against it, with one wait for both: bank_state_received
 * counts as the answer to the opening and to each step alike. Each state replaces _items, the list
 * in which send looks up withdrawals. The static helpers walk_to, split and number_at also serve
 * BotAuction.
 */
#include "tools/velmora-bot/bot_bank.hpp"

#include <limits>
#include <sstream>

#include "engine/core/node_tree.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/trade/bank_manager.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotBank::BotBank(NetworkManager& network, const engine::CommandLine& args) : _network(network) {
    if (auto steps = args.last_value("--bank")) {
        _on = true;
        for (const std::string& s : split(*steps, ','))
            if (!s.empty()) _steps.push_back(s);
    }
}

// An empty text gives no parts and a trailing separator adds none: "mine:" gives one part, while
// "a::b" gives three, the middle one empty. This is why send tests the size before it indexes.
std::vector<std::string> BotBank::split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, by)) out.push_back(part);
    return out;
}

// stoll throws on text that does not start with a number and on one too large for it; both give
// -1, like a missing part. Text after the digits is ignored: "12x" gives 12.
int64_t BotBank::number_at(const std::vector<std::string>& parts, size_t at) {
    if (at >= parts.size()) return -1;
    try {
        return std::stoll(parts[at]);
    } catch (...) {
        return -1;
    }
}

// To be called every frame until it returns the character. Each call searches for the nearest one
// again, but a walk is begun only when the walker is idle.
ServiceNpc* BotBank::walk_to(PlayerCharacter& avatar, std::string_view class_name, bool& missing) {
    ServiceNpc* npc = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (engine::Node* node : avatar.tree()->nodes_in_group(ServiceNpc::GROUP)) {
        auto* candidate = dynamic_cast<ServiceNpc*>(node);
        if (!candidate || candidate->class_name() != class_name) continue;
        const double away = candidate->global_position().distance_to(avatar.global_position());
        if (away < best) best = away, npc = candidate;
    }
    missing = npc == nullptr;
    if (!npc) return nullptr;
    AvatarWalker& walker = avatar.walker();
    if (best > TALK_DISTANCE) {
        if (!walker.moving) walker.walk_to(npc->global_position());
        return nullptr;
    }
    walker.stop();
    return npc;
}

void BotBank::frame(PlayerCharacter& avatar, double delta) {
    if (!_on || _done || !avatar.tree()) return;
    // The lookup is retried each frame until it succeeds, and the handler is connected on that
    // frame only, so each state is told once.
    if (!_bank) {
        _bank = BankManager::of(&avatar);
        if (!_bank) return;
        _bank->bank_state_received.connect(&_network, [this](engine::Variant items, int64_t sivres) {
            int64_t count = 0;
            // Entries of 3 and 5 pieces are told as 2 entries and 8 objects. The line must be
            // built before items is moved into _items below.
            for (const auto& entry : items) count += BankManager::entry_quantity(entry);
            bot_say("banque : " + std::to_string(items.size()) + " entrées, " + std::to_string(count) + " objets, " +
                    std::to_string(sivres) + " sivres, " + std::to_string(_bank->last_state_parts) + " parties");
            _items = std::move(items);
            if (_waiting) {
                _waiting = false;
                _gap = STEP_GAP;
            }
        });
    }
    bool missing = false;
    if (!_opened) {
        if (!walk_to(avatar, BankManager::BANKER_CLASS, missing)) {
            if (missing) {
                bot_say("banque impossible : aucun banquier");
                _done = true;
            }
            return;
        }
        _opened = true;
        // The opening is waited for like a step, but without advancing _next.
        _waiting = true;
        _waited = 0.0;
        _bank->request_bank_open();
        return;
    }
    if (_waiting) {
        _waited += delta;
        if (_waited > ANSWER_WAIT) {
            // _next has already moved past the step waited for, hence the -1; it is 0 only while
            // the opening is awaited. The steps go on after a timeout, and a withdrawal then
            // searches the last state received, or the empty array if none came.
            bot_say("banque sans réponse : " + (_next > 0 ? _steps[_next - 1] : std::string("ouverture")));
            _waiting = false;
            _gap = 0.0;
        }
        return;
    }
    if ((_gap -= delta) > 0.0) return;
    if (_next >= _steps.size()) {
        _done = true;
        return;
    }
    const std::string step = _steps[_next++];
    if (!send(avatar, step)) {
        bot_say("banque impossible : " + step);
        return;
    }
    bot_say("banque demandé : " + step);
    _waiting = true;
    _waited = 0.0;
}

bool BotBank::send(PlayerCharacter& avatar, const std::string& step) {
    const std::vector<std::string> parts = split(step, ':');
    const std::string kind = parts.empty() ? std::string() : parts[0];
    const std::string path = parts.size() > 1 ? parts[1] : std::string();
    PlayerInventory& bag = avatar.inventory();
    if (kind == "deposit-sivres" || kind == "withdraw-sivres") {
        const int64_t amount = number_at(parts, 1);
        if (amount <= 0) return false;
        if (kind == "deposit-sivres")
            _bank->request_deposit_sivres(amount);
        else
            _bank->request_withdraw_sivres(amount);
        return true;
    }
    if (kind == "deposit" || kind == "deposit-all") {
        std::vector<int64_t> uids;
        for (const ItemData& item : bag.items)
            if (item.record_path() == path) uids.push_back(item.uid);
        if (uids.empty()) return false;
        if (kind == "deposit-all") {
            _bank->request_deposit_items(uids);
            return true;
        }
        // The uid was read from this same bag just above. deposit:T:5 asks for 5; for deposit:T
        // number_at gives -1, and the whole quantity of the entry is asked.
        const ItemData* item = bag.find_by_uid(uids[0]);
        const int64_t asked = number_at(parts, 2);
        _bank->request_deposit_item(item, asked > 0 ? asked : item->quantity);
        return true;
    }
    if (kind == "withdraw") {
        // The request carries the entry's position in the last state received, so _items must keep
        // the order it came in.
        for (size_t i = 0; i < _items.size(); ++i) {
            if (BankManager::entry_template(_items[i]) != path) continue;
            const int64_t asked = number_at(parts, 2);
            _bank->request_withdraw_item(static_cast<int64_t>(i), _items[i],
                                         asked > 0 ? asked : BankManager::entry_quantity(_items[i]));
            return true;
        }
    }
    return false;
}

}  // namespace velmora::game
