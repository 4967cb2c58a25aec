// The ladder and the podium: see ladder_service.hpp.
#include "game/net/ladder_service.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/data/class_table.hpp"
#include "game/data/experience_curve.hpp"
#include "game/data/json_value.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/service_host.hpp"
#include "game/net/zone_host.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

// An id that the class table doesn't list, or whose entry has no display name, comes back
// unchanged, so a row or an announcement still names something.
std::string class_display_name(const std::string& class_id) {
    const Variant* entry = JsonValue::member(ClassTable::classes(), class_id);
    return entry ? engine::variant_string(*entry, "display_name", class_id) : class_id;
}

// A summary without a level counts as level 1. The clamped value feeds both the level shown and
// the total, so the two can't disagree within one row.
int64_t record_level(const Variant& summary) {
    return ExperienceCurve::clamp_level(engine::variant_int(summary, "level", 1));
}

}  // namespace

// The interval is in seconds but the coalescers take milliseconds: 0.25 becomes 250. Ladder and
// podium each have their own coalescer, so asking for one doesn't delay the other. The callbacks
// capture `this`, so the service must stay at its address while they can run.
LadderService::LadderService(ServiceHost& network)
    : _network(network),
      _ladder_answers(
          network.node(), static_cast<int64_t>(LADDER_ANSWER_INTERVAL * 1000.0),
          [this](int peer) { send_ladder(peer); }, [this](int peer) { return still_wanted(peer); }),
      _podium_answers(
          network.node(), static_cast<int64_t>(LADDER_ANSWER_INTERVAL * 1000.0),
          [this](int peer) { send_podium(peer); }, [this](int peer) { return still_wanted(peer); }) {}

// Asked when a delayed answer falls due, because the peer may have left since its request. An
// empty username means nobody is logged in on that connection.
bool LadderService::still_wanted(int peer) const {
    return _network.peer_connected(peer) && !_network.peer_username(peer).empty();
}

// --- ladder ------------------------------------------------------------------------------------

int64_t LadderService::total_xp(int64_t level, int64_t xp) { return ExperienceCurve::cumulative_xp(level, xp); }

// Without a roster index the result is an empty array, not null, so receivers handle a single
// shape.
Variant LadderService::build_ladder() {
    std::vector<Variant> rows;
    if (_network.roster_index()) {
        for (const Variant& summary : _network.roster_index()->roster_summaries()) {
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
        // The typed read relies on `xp` having been stored above as the int64_t total, not as the
        // experience within the level.
        return a["xp"].get<int64_t>() > b["xp"].get<int64_t>();
    });
    // The cut comes after the sort, as any roster entry may belong at the top: 35 characters give
    // 20 rows, 3 give 3.
    Variant ladder = Variant::array();
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(LADDER_SIZE); ++i)
        ladder.push_back(std::move(rows[i]));
    return ladder;
}

// On the host the signal fires before this returns, without passing through the coalescer, so
// listeners must be connected before the call.
void LadderService::request_ladder() {
    if (_network.is_host()) {
        ladder_received.emit(build_ladder());
        return;
    }
    // With no session or transport the request is dropped and no signal follows.
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network.node(), "_request_ladder");
}

// Only registers the request. The ladder is built in `send_ladder`, so the answer shows the roster
// as it is when sent, not when asked.
void LadderService::answer_ladder(int peer) { _ladder_answers.request(peer); }

void LadderService::answer_podium(int peer) { _podium_answers.request(peer); }

void LadderService::send_ladder(int peer) {
    // The outer array is the argument list of the remote call; the ladder, itself an array, is its
    // single argument.
    _network.send_reply(peer, "_receive_ladder", Variant::array({build_ladder()}));
}

// --- podium ------------------------------------------------------------------------------------

LevelPodium& LadderService::level_podium() {
    // The empty path selects the podium's default file. The tree's clock is picked up only at
    // creation: a podium created before there is a tree keeps using the system clock. The podium
    // holds a bare pointer to that clock, which must outlive it.
    if (!_podium)
        _podium = std::make_shared<LevelPodium>(std::filesystem::path(),
                                                _network.tree() ? &_network.tree()->clock() : nullptr);
    return *_podium;
}

// The host receives the same reduced entries as remote clients, so a listener never sees ids or
// dates.
void LadderService::request_podium() {
    if (_network.is_host()) {
        podium_received.emit(level_podium().public_entries());
        return;
    }
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network.node(), "_request_podium");
}

void LadderService::send_podium(int peer) {
    _network.send_reply(peer, "_receive_podium", Variant::array({level_podium().public_entries()}));
}

// The place is taken before anything is announced, so chat and podium views only report places
// already held in memory.
void LadderService::server_podium_reached(engine::Node* player) {
    if (!_network.is_host()) return;
    if (!player || !_hooks.podium_contender) return;
    const std::optional<LevelPodium::Contender> reached = _hooks.podium_contender(*player);
    if (!reached) return;
    const LevelPodium::Contender& contender = *reached;
    LevelPodium& podium = level_podium();
    const int place = podium.take_place(contender, static_cast<double>(_network.unix_now()));
    // Zero covers a full podium and a character already on it, so a second call for the same
    // avatar announces nothing.
    if (place <= 0) return;
    const std::string class_name = class_display_name(contender.class_id);
    engine::log_info(format_text("[PODIUM] %s (%s, %s) : place %d", contender.name.c_str(), contender.id.c_str(),
                                 class_name.c_str(), place));
    // Places start at 1 and the sentences at index 0: place 3 reads entry 2. The check above and
    // the podium's size limit keep the index in range.
    _network.broadcast_global(
        format_text(LevelPodium::PODIUM_ANNOUNCES[place - 1], contender.name.c_str(), class_name.c_str()));
    // Sent without waiting for a request and outside the coalescer, so podiums on display learn of
    // the new place at once.
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote(&_network.node(), "_receive_podium", podium.public_entries());
}

}  // namespace velmora::game
