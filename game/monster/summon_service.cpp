/*
 * Creates summoned units on the state authority, ties their lives to their summoner and credits
 * what they deal to the owning player. A summon gets a landing point, has room made for it under
 * the cap, is spawned online or built offline, and then goes through prepare for stats, AI link,
 * label and expiry. The table _active tracks units by summoner id and spell path, and each unit
 * leaving the tree prunes its entry. Combat reports take a separate path: remote owners' entries
 * wait in _pending_reports until the next update sends them.
 */
#include "game/monster/summon_service.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_body.hpp"
#include "game/data/summon_stat_share.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

namespace {

constexpr const char* UID_META = "summoner_uid";
constexpr const char* LABEL_META = "summon_label";
constexpr const char* PEER_META = "summoner_peer";

// A null unit, one being freed and one outside the tree all count as gone. Death can show in the
// statistics or in the caster body, so either one saying dead is enough.
bool freeing_or_dead(Node* unit) {
    if (!unit || unit->is_queued_for_deletion() || !unit->is_inside_tree()) return true;
    const CharacterStats* s = CharacterStats::of(unit);
    if (s && s->is_dead) return true;
    const CasterBody* body = CasterBody::of(unit);
    return body && body->caster_is_dead();
}

// A hero resolves to its leader's peer, so its summons and reports go to the player who leads it.
// Anything else answers with its own authority peer, and null gives 0.
int64_t owner_peer_of(const Node* unit) {
    if (!unit) return 0;
    if (auto leader = PlayerCharacter::hero_owner_of(unit)) return *leader;
    return unit->authority_peer();
}

Vec2 position_of(const Node* unit) {
    const auto* body = dynamic_cast<const engine::WorldNode*>(unit);
    return body ? body->global_position() : Vec2{};
}

}  // namespace

SummonService* SummonService::of(const Node* node) {
    NetworkManager* nm = node ? NetworkManager::of(node) : nullptr;
    return nm ? dynamic_cast<SummonService*>(nm->find_child(NODE_NAME)) : nullptr;
}

// The parent itself must be the network manager. Under any other parent this is null, and both
// summon and the report relay then do nothing.
NetworkManager* SummonService::network() const { return dynamic_cast<NetworkManager*>(get_parent()); }

void SummonService::on_enter_tree() { set_update_enabled(true); }

bool SummonService::is_player_side(const Node* unit) {
    return unit && (unit->is_in_group("player") || PlayerCharacter::hero_owner_of(unit).has_value());
}

Vec2 SummonService::landing_point(Node* summoner, Vec2 position, const std::string& zone) const {
    engine::NodeTree* t = tree();
    if (!t) return position;
    Vec2 landed = position;
    // Navigation needs a start point, so it is asked only when the summoner stands in the tree
    // with a world position. Otherwise the aimed point goes straight to the outline clamp below.
    if (summoner && summoner->is_inside_tree() && dynamic_cast<engine::WorldNode*>(summoner))
        if (const ZoneNav* nav = ZoneNav::for_zone(t, zone); nav && nav->is_ready())
            landed = nav->landing_point(position_of(summoner), position);
    // A summon never stands outside the walkable outline, whatever the aim said.
    return MapLimit::clamp_position(t, landed, zone);
}

std::string SummonService::summon_key(Node* summoner, const SpellData& spell) {
    // Ids are handed out once per run: a freed summoner's key is never a newcomer's.
    Variant uid = summoner->get_meta(UID_META);
    // The first summon writes the id into the summoner's metadata and later ones read it back. The
    // first summoner of a run gets 1, so its keys look like "1|<spell path>".
    if (!uid.is_number_integer()) {
        uid = ++_next_summoner_uid;
        summoner->set_meta(UID_META, uid);
    }
    return std::to_string(uid.get<int64_t>()) + "|" + spell.resource_path;
}

void SummonService::forget(const std::string& key) {
    auto it = _active.find(key);
    if (it == _active.end()) return;
    std::erase_if(it->second, [](const engine::NodeRef<Node>& ref) { return !ref.valid(); });
    if (it->second.empty()) _active.erase(it);
}

void SummonService::enforce_cap(const std::string& key, const SpellData& spell, int count_bonus) {
    // A cap of zero or less means no limit, and nothing is freed.
    if (spell.max_active_summons <= 0) return;
    // A negative bonus counts as 0. With a cap of 2 and a bonus of 1, allowed is 3: if three units
    // stand, the loop frees the oldest and leaves two, so the coming one makes three again.
    const size_t allowed =
        static_cast<size_t>(spell.max_active_summons) + static_cast<size_t>(std::max(0, count_bonus));
    auto it = _active.find(key);
    if (it == _active.end()) return;
    auto& list = it->second;
    std::erase_if(list, [](const engine::NodeRef<Node>& ref) { return !ref.alive(); });
    while (list.size() >= allowed) {
        // Freeing is deferred, so the entry is taken out of the list by hand; otherwise the list
        // would not shrink and the loop would not end.
        if (Node* oldest = list.front().get()) oldest->delete_later();
        list.erase(list.begin());
    }
    if (list.empty()) _active.erase(it);
}

size_t SummonService::active_count(const Node* summoner, const SpellData& spell) const {
    const Variant uid = summoner ? summoner->get_meta(UID_META) : Variant();
    // A summoner without an id has never summoned here, so the answer is 0. Unlike summon_key,
    // this read does not hand out an id.
    if (!uid.is_number_integer()) return 0;
    auto it = _active.find(std::to_string(uid.get<int64_t>()) + "|" + spell.resource_path);
    if (it == _active.end()) return 0;
    return static_cast<size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const engine::NodeRef<Node>& r) { return r.valid(); }));
}

// Runs before the unit enters the tree offline, but after the spawner has returned it online. Its
// steps therefore must work in both states, as the expiry timer at the end does.
void SummonService::prepare(Node& summon, Node& summoner, const SpellRef& spell, double power_percent) {
    engine::NodeRef<Node> summon_ref(&summon);
    if (CharacterStats* stats = CharacterStats::of(&summon)) {
        // A summon gives no experience and has no loot table, whatever its scene says, so
        // summoning cannot be used to farm kills.
        stats->xp_reward = 0;
        stats->loot_table.clear();
        if (const CharacterStats* master = CharacterStats::of(&summoner)) {
            // A non-finite power from a broken item counts as none.
            SummonStatShare::apply(*stats, *master, std::isfinite(power_percent) ? power_percent : 0.0,
                                   is_player_side(&summoner));
            stats->hero_efficiency = master->hero_efficiency;
        }
    }
    if (auto* ai = dynamic_cast<MonsterAI*>(summon.find_child("AI"))) {
        // This link does more than steer the AI: report_combat_dealt follows it from the summon
        // back to the unit that gets the credit.
        ai->summoner = engine::NodeRef<Node>(&summoner);
        if (CharacterStats* master = CharacterStats::of(&summoner))
            master->died.connect(ai, [ai] { ai->on_summoner_died(); });
    }
    // Whatever takes the summoner out of the tree (despawn, zone change, instance teardown,
    // disconnect) takes its summons with it.
    summoner.tree_exiting.connect(&summon, [summon_ref] {
        if (Node* s = summon_ref.get()) s->delete_later();
    });
    summon.set_meta(LABEL_META, spell->spell_name + LABEL_SUFFIX);
    // A duration of zero or less adds no timer, and the summon then lasts until it dies, is pushed
    // out by the cap or loses its summoner.
    if (spell->summon_duration > 0.0) {
        auto* expiry = summon.add_child(std::make_unique<engine::Timer>("SummonExpiry"));
        expiry->set_one_shot(true);
        expiry->set_wait_time(spell->summon_duration);
        expiry->timeout.connect(&summon, [summon_ref] {
            Node* s = summon_ref.get();
            const CharacterStats* st = s ? CharacterStats::of(s) : nullptr;
            // A summon that is already dead is left alone here, so expiry does not cut its death
            // short.
            if (s && !(st && st->is_dead)) s->delete_later();
        });
        // Autostart serves the offline case, where the summon joins the tree later. Online it may
        // already be inside, so the timer is started directly as well.
        expiry->set_autostart(true);
        if (summon.is_inside_tree()) expiry->start();
    }
}

Node* SummonService::summon(const std::string& scene_path, Vec2 position, const std::string& zone, Node* summoner,
                            const SpellRef& spell, int count_bonus, double power_percent) {
    NetworkManager* nm = network();
    if (!spell || !nm || !nm->is_state_authority() || freeing_or_dead(summoner)) return nullptr;
    const Vec2 at = landing_point(summoner, position, zone);
    const std::string key = summon_key(summoner, *spell);
    // Room is made before the spawn, so the new entry appended further down does not take the list
    // over the cap.
    enforce_cap(key, *spell, count_bonus);
    const bool enemy = summoner->is_in_group("enemies");
    Node* made = nullptr;
    if (nm->is_active()) {
        if (!nm->monster_spawner) return nullptr;
        // Peer 0 marks a summon without an owning player, as when a monster casts the spell.
        const int64_t peer = is_player_side(summoner) ? owner_peer_of(summoner) : 0;
        made = nm->monster_spawner->spawn(Variant{{"scene_path", scene_path},
                                                  {"position", Variant::array({at.x, at.y})},
                                                  {"monster_id", nm->next_monster_id()},
                                                  {"zone", zone},
                                                  {"faction", enemy ? "enemies" : "allies"},
                                                  {"meta", {{PEER_META, peer}}}});
        if (!made) return nullptr;
        prepare(*made, *summoner, spell, power_percent);
    } else {
        std::unique_ptr<Node> built = engine::SceneFile::build_path(scene_path);
        auto* body = dynamic_cast<Monster*>(built.get());
        const CasterBody* caster = CasterBody::of(summoner);
        Node* parent = caster && caster->effect_parent() ? caster->effect_parent() : summoner->get_parent();
        // Until add_child takes it, the built tree belongs to the unique_ptr, so this return frees
        // it when the scene's root is no monster or there is nowhere to put it.
        if (!body || !parent) return nullptr;
        body->set_position(at);
        body->current_zone = zone;
        // The scene may come with a faction of its own. Both groups are removed first so that the
        // summoner's side is the one that remains.
        body->remove_from_group("enemies");
        body->remove_from_group("allies");
        body->add_to_group(enemy ? "enemies" : "allies");
        body->set_meta(PEER_META, int64_t{0});
        prepare(*body, *summoner, spell, power_percent);
        made = parent->add_child(std::move(built));
    }
    // Appending keeps the list oldest first, which enforce_cap relies on when it frees from the
    // front.
    _active[key].emplace_back(made);
    made->tree_exited.connect(this, [this, key] {
        // While this signal runs the unit still exists and its reference would look valid, so
        // pruning is deferred. The service may be gone by then too, hence the weak reference and
        // the key captured by copy.
        if (tree())
            tree()->call_deferred([self = engine::NodeRef<SummonService>(this), key] {
                if (SummonService* s = self.get()) s->forget(key);
            });
    });
    return made;
}

void SummonService::despawn_summons_of(Node* summoner) {
    if (!summoner) return;
    const Variant uid = summoner->get_meta(UID_META);
    if (!uid.is_number_integer()) return;
    // The separator belongs to the prefix: "1|" matches the keys of summoner 1 but not "12|...".
    const std::string prefix = std::to_string(uid.get<int64_t>()) + "|";
    for (auto& [key, list] : _active)
        if (key.rfind(prefix, 0) == 0)
            for (auto& ref : list)
                if (Node* s = ref.get()) s->delete_later();
}

// --- the combat-report relay -------------------------------------------------------------

void SummonService::report_combat_dealt(Node* source, const std::string& kind, double amount,
                                        const std::string& spell_name) {
    NetworkManager* nm = network();
    if (!source || !nm || !nm->is_state_authority()) return;
    Node* credited = source;
    std::string label;
    const auto* hero = dynamic_cast<const PlayerCharacter*>(source);
    // Heroes are tested first and labelled with their name. A player keeps an empty label. Any
    // other source must be a summon whose summoner is on the player side, or the report ends here.
    if (PlayerCharacter::hero_owner_of(source)) {
        label = hero ? hero->character_name : std::string();
    } else if (!source->is_in_group("player")) {
        const auto* ai = dynamic_cast<const MonsterAI*>(source->find_child("AI"));
        credited = ai ? ai->summoner.get() : nullptr;
        if (!credited || !is_player_side(credited)) return;
        const Variant meta = source->get_meta(LABEL_META);
        label = meta.is_string() ? meta.get<std::string>() : std::string("Invocation");
        if (PlayerCharacter::hero_owner_of(credited)) {
            const auto* leader_hero = dynamic_cast<const PlayerCharacter*>(credited);
            // A hero's summon carries both names, for example "Mira : Wolf (invocation)".
            label = (leader_hero ? leader_hero->character_name : std::string()) + " : " + label;
        }
    }
    // Combat is marked before the amount is looked at, so a hit that rounds to nothing still
    // counts as fighting.
    if (auto* body = dynamic_cast<CombatBody*>(credited)) body->mark_in_combat();
    // Non-finite amounts say nothing; huge ones are clamped before the rounding.
    if (!std::isfinite(amount)) return;
    // The upper clamp of 1.0e9 fits in an int. An amount of 0.4 rounds to 0 and is dropped, while
    // 0.5 becomes 1.
    const int rounded = static_cast<int>(std::llround(std::clamp(amount, 0.0, REPORT_AMOUNT_MAX)));
    if (rounded <= 0) return;
    // Emitted before the report is routed, so listeners on the authority, such as
    // WorldBoss::on_credited, hear it whoever the owner is.
    nm->combat_credited.emit(credited, kind, rounded);
    const int64_t owner = owner_peer_of(credited);
    if (!nm->is_active() || owner == nm->own_peer_id()) {
        nm->combat_dealt.emit(kind, NetworkManager::shown_combat_label(label), rounded, spell_name);
        return;
    }
    if (owner <= 1) return;
    Variant& list = _pending_reports[owner];
    if (!list.is_array()) list = Variant::array();
    // Each owner has its own allowance: the 257th entry in a frame is dropped without affecting
    // other owners.
    if (list.size() < REPORTS_PER_FRAME_MAX) list.push_back(Variant::array({kind, label, rounded, spell_name}));
}

void SummonService::update(double) { flush_reports(); }

void SummonService::flush_reports() {
    NetworkManager* nm = network();
    if (_pending_reports.empty() || !nm) return;
    // The whole list travels as a single argument, hence the array around it. Entries of owners
    // who have left are not sent and go with the clear below.
    for (auto& [peer, list] : _pending_reports)
        if (nm->peer_connected(static_cast<int>(peer)))
            nm->send_reply(static_cast<int>(peer), "_receive_combat_dealt", Variant::array({list}));
    _pending_reports.clear();
}

}  // namespace velmora::game
