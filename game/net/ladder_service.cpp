// The ladder and the podium: see ladder_service.hpp.
#include "game/net/ladder_service.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/net/network_manager.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_table.hpp"
#include "game/data/json_value.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/level_podium.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

std::string class_display_name(const std::string& class_id) {
    const Variant* entry = JsonValue::member(ClassTable::classes(), class_id);
    return entry ? engine::variant_string(*entry, "display_name", class_id) : class_id;
}

int64_t record_level(const Variant& summary) {
    return std::clamp<int64_t>(engine::variant_int(summary, "level", 1), 1, CharacterStats::MAX_LEVEL);
}

}  // namespace

LadderService::LadderService(NetworkManager& network) : _network(network) {}

// --- ladder ------------------------------------------------------------------------------------

int64_t LadderService::total_xp(int64_t level, int64_t xp) {
    return CharacterStats::cumulative_xp(level, xp);
}

Variant LadderService::build_ladder() {
    std::vector<Variant> rows;
    if (_network.roster_index()) {
        for (const Variant& summary : _network.roster_index()->_roster_summaries()) {
            std::string name = engine::variant_string(summary, "character_name");
            const int64_t level = record_level(summary);
            rows.push_back(Variant{
                {"name", name.empty() ? std::string("?") : name},
                {"class", class_display_name(engine::variant_string(summary, "class_id"))},
                {"level", level},
                {"xp", total_xp(level, engine::variant_int(summary, "xp", 0))},
            });
        }
    }
    // Equal totals keep the roster's order: the character indexed first stays ahead.
    std::stable_sort(rows.begin(), rows.end(), [](const Variant& a, const Variant& b) {
        return a["xp"].get<int64_t>() > b["xp"].get<int64_t>();
    });
    Variant ladder = Variant::array();
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(LADDER_SIZE); ++i) ladder.push_back(std::move(rows[i]));
    return ladder;
}

void LadderService::request_ladder() {
    if (_network.is_host()) {
        _network.ladder_received.emit(build_ladder());
        return;
    }
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network, "_request_ladder");
}


void LadderService::answer_ladder(int peer) { answer_coalesced(_ladder_answers, peer, &LadderService::send_ladder); }

void LadderService::answer_podium(int peer) { answer_coalesced(_podium_answers, peer, &LadderService::send_podium); }

void LadderService::send_ladder(int peer) {
    _network.send_reply(peer, "_receive_ladder", Variant::array({build_ladder()}));
}


// --- podium ------------------------------------------------------------------------------------

LevelPodium& LadderService::level_podium() {
    if (!_podium)
        _podium = std::make_shared<LevelPodium>(std::filesystem::path(),
                                                _network.tree() ? &_network.tree()->clock() : nullptr);
    return *_podium;
}

void LadderService::request_podium() {
    if (_network.is_host()) {
        _network.podium_received.emit(level_podium().public_entries());
        return;
    }
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network, "_request_podium");
}


void LadderService::send_podium(int peer) {
    _network.send_reply(peer, "_receive_podium", Variant::array({level_podium().public_entries()}));
}


void LadderService::server_podium_reached(engine::Node* player) {
    if (!_network.is_host()) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(player);
    if (!avatar) return;
    const int peer = avatar->authority_peer();
    LevelPodium::Contender contender;
    contender.id = peer > engine::Transport::SERVER_PEER ? _network.peer_character_id(peer) : avatar->network_save_id;
    contender.name = avatar->character_name;
    contender.class_id = avatar->class_id;
    contender.gender = avatar->gender;
    // The inventory is what the avatar wears; an avatar without one still has its identity's items.
    auto* inventory = PlayerInventory::of(avatar);
    contender.equipped = LevelPodium::equipped_of(inventory ? inventory->equipped : avatar->equipped);

    LevelPodium& podium = level_podium();
    const int place = podium.take_place(contender, static_cast<double>(_network.unix_now()));
    if (place <= 0) return;
    const std::string class_name = class_display_name(contender.class_id);
    engine::log_info(format_text("[PODIUM] %s (%s, %s) : place %d", contender.name.c_str(), contender.id.c_str(),
                                 class_name.c_str(), place));
    if (_network.hooks().broadcast_global)
        _network.hooks().broadcast_global(
            format_text(LevelPodium::PODIUM_ANNOUNCES[place - 1], contender.name.c_str(), class_name.c_str()));
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote(&_network, "_receive_podium", podium.public_entries());
}

// --- coalesced answers ---------------------------------------------------------------------

void LadderService::answer_coalesced(CoalescedAnswers& book, int peer, void (LadderService::*send)(int)) {
    if (book.waiting.count(peer)) return;  // the answer due at the end of the window covers this one
    const int64_t now = _network.now_msec();
    const auto window = static_cast<int64_t>(LADDER_ANSWER_INTERVAL * 1000.0);
    auto last = book.answered_at.find(peer);
    if (last == book.answered_at.end() || now - last->second >= window) {
        (this->*send)(peer);
        book.answered_at[peer] = now;
        // Only answers inside their window matter; older stamps (and gone peers) are dropped.
        if (book.answered_at.size() > 64)
            std::erase_if(book.answered_at, [&](const auto& entry) { return now - entry.second >= window; });
        return;
    }
    book.waiting.insert(peer);
    auto timer = _network.tree()->create_timer(static_cast<double>(last->second + window - now) / 1000.0);
    timer->timeout.connect(&_network, [this, &book, peer, send] {
        book.waiting.erase(peer);
        if (!_network.peer_connected(peer) || _network.peer_username(peer).empty()) {
            book.answered_at.erase(peer);
            return;
        }
        (this->*send)(peer);
        book.answered_at[peer] = _network.now_msec();
    });
}

}  // namespace velmora::game
