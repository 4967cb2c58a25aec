/*
 * Works through the steps one at a time, each in two phases. First frame walks the avatar to the
 * nearest character of the class the step needs, keeps a dump of the bag and calls send. On later
 * frames it waits until a refusal line, a changed dump or the time limit ends the step and moves
 * to the next. The chat handler and frame share the refusal text, which is recorded only while a
 * step waits.
 */
#include "tools/velmora-bot/bot_services.hpp"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/node_tree.hpp"
#include "game/data/mystic_system.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string part;
    // Empty parts are dropped between steps but kept inside one: "buy:2,,recolor" gives two steps,
    // while "socket::ruby" keeps its empty template so that the gem stays third.
    while (std::getline(in, part, by))
        if (!part.empty() || by == ':') out.push_back(part);
    return out;
}

// The class of character that serves a step, by the step's first word.
std::string_view class_of_step(std::string_view kind) {
    if (kind == "buy") return "Vendeuse";
    if (kind == "craft") return "Alchimiste";
    if (kind == "smelt") return "Forgeron";
    if (kind == "upgrade" || kind == "socket" || kind == "unsocket") return "Bijoutiere";
    if (kind == "sacrifice") return "Bibliothecaire";
    if (kind == "reroll") return "Mystique";
    if (kind == "recolor") return "Coloriste";
    return {};
}

// Returns -1 for a missing part, for text that does not start with a number and for a value too
// large, so callers can refuse a negative index. Parsing stops at the first character that is no
// digit: "3x" reads as 3.
int64_t number(const std::vector<std::string>& parts, size_t at) {
    if (at >= parts.size()) return -1;
    try {
        return std::stoll(parts[at]);
    } catch (...) {
        return -1;
    }
}

std::vector<int64_t> uids_of(const PlayerInventory& bag, const std::string& path) {
    std::vector<int64_t> out;
    for (const ItemData& item : bag.items)
        if (item.record_path() == path) out.push_back(item.uid);
    return out;
}

}  // namespace

BotServices::BotServices(NetworkManager& network, const engine::CommandLine& args) : _network(network) {
    if (auto steps = args.last_value("--services")) _steps = split(*steps, ',');
    _network.chat_message_received.connect(&_network, [this](std::string channel, std::string, std::string text) {
        // Lines that arrive between steps are ignored, so an old message cannot refuse the next
        // request. If several come before the next frame, the last one is kept.
        if (_waiting && (channel == "system" || channel == "error")) _refusal = text;
    });
}

// Prints the current step before the index moves on, so a caller must not advance it first.
void BotServices::end_step(const std::string& line) {
    bot_say(line + _steps[_next]);
    _waiting = false;
    _refusal.clear();
    ++_next;
}

void BotServices::frame(PlayerCharacter& avatar, double delta) {
    if (!active() || finished() || !avatar.tree()) return;
    PlayerInventory& bag = avatar.inventory();
    if (_waiting) {
        _waited += delta;
        // Looked at before the bag, so a refusal wins when both arrive between two frames. The
        // step is closed by hand here because the refusal text follows its name.
        if (!_refusal.empty()) {
            bot_say("service refusé : " + _steps[_next] + " (" + _refusal + ")");
            _waiting = false;
            _refusal.clear();
            ++_next;
        } else if (bag.build_mirror_state().dump() != _before) {
            end_step("service fait : ");
        } else if (_waited > ANSWER_WAIT) {
            end_step("service sans réponse : ");
        }
        return;
    }
    const std::vector<std::string> parts = split(_steps[_next], ':');
    // An unknown first word gives an empty class, and the step ends as impossible: either no
    // character matches or send finds no branch for it.
    const std::string_view wanted = parts.empty() ? std::string_view() : class_of_step(parts[0]);
    ServiceNpc* npc = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (engine::Node* node : avatar.tree()->nodes_in_group(ServiceNpc::GROUP)) {
        auto* candidate = dynamic_cast<ServiceNpc*>(node);
        if (!candidate || candidate->class_name() != wanted) continue;
        const double away = candidate->global_position().distance_to(avatar.global_position());
        if (away < best) best = away, npc = candidate;
    }
    if (!npc) {
        end_step("service impossible : ");
        return;
    }
    AvatarWalker& walker = avatar.walker();
    // The walk is ordered again only when the avatar stands still, and the answer timer does not
    // run during it. At exactly 90 the avatar is near enough to ask.
    if (avatar.global_position().distance_to(npc->global_position()) > TALK_DISTANCE) {
        if (!walker.moving) walker.walk_to(npc->global_position());
        return;
    }
    walker.stop();
    // Must be taken before the request: a bag that changed during the call would otherwise be its
    // own baseline, and the step would look unanswered.
    _before = bag.build_mirror_state().dump();
    if (!send(avatar, parts, npc)) {
        end_step("service impossible : ");
        return;
    }
    bot_say("service demandé : " + _steps[_next]);
    _waiting = true;
    _waited = 0.0;
}

bool BotServices::send(PlayerCharacter& avatar, const std::vector<std::string>& parts, engine::Node* npc) {
    PlayerInventory& bag = avatar.inventory();
    const std::string& kind = parts[0];
    const std::string first = parts.size() > 1 ? parts[1] : std::string();
    // The comma expression sends the request and yields true; the test before it keeps a bad index
    // from being sent and makes the step impossible. The other branches use the same form.
    if (kind == "buy") return number(parts, 1) >= 0 && (bag.request_buy(npc, number(parts, 1)), true);
    if (kind == "craft")
        return number(parts, 1) >= 0 && (bag.request_craft_potion(npc, number(parts, 1), number(parts, 2)), true);
    if (kind == "recolor") {
        // The fmod wraps each channel into 0 to 1: a red of 0.80 becomes 1.17 and then 0.17. Alpha
        // is set to 1.
        auto colors = avatar.get_colors();
        // Each channel moved round by its own step: always another look than the one worn.
        for (auto& c : colors)
            c = engine::Color(std::fmod(c.r + 0.37, 1.0), std::fmod(c.g + 0.61, 1.0), std::fmod(c.b + 0.13, 1.0), 1.0);
        bag.request_recolor(colors);
        return true;
    }
    if (kind == "upgrade") return !first.empty() && (bag.request_jeweler("upgrade", 0, first), true);
    // The rest name bag or worn items by template.
    std::vector<int64_t> held = uids_of(bag, first);
    // Worn items are added after those in the bag, so held[0] is a bag item whenever there is one.
    // Smelt, sacrifice and reroll work on bag items alone.
    if (kind == "unsocket" || kind == "socket")
        for (const auto& [slot, worn] : bag.equipped)
            if (worn.record_path() == first) held.push_back(worn.uid);
    if (held.empty()) return false;
    if (kind == "smelt") return bag.request_smelt(held), true;
    if (kind == "socket") return parts.size() > 2 && (bag.request_jeweler("socket", held[0], parts[2]), true);
    if (kind == "unsocket") return bag.request_jeweler("unsocket", held[0], ""), true;
    if (kind == "sacrifice") {
        // The first item is the one raised, so copies start at the second. With a limit of five,
        // eight held items give the second to the sixth, and three give the last two; a single
        // item leaves no copy and the step is impossible.
        std::vector<int64_t> copies(held.begin() + 1,
                                    held.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(held.size()),
                                                                            PlayerInventory::SACRIFICE_MAX + 1));
        if (copies.empty()) return false;
        return bag.request_sacrifice(held[0], copies), true;
    }
    if (kind == "reroll") {
        // The lookup can yield null, which is treated like an item with no rerollable line.
        const ItemData* item = bag.find_by_uid(held[0]);
        const auto lines = item ? MysticSystem::rerollable_stats(*item) : std::vector<std::string>();
        if (lines.empty()) return false;
        return bag.request_mystic(held[0], lines[0]), true;
    }
    return false;
}

}  // namespace velmora::game
