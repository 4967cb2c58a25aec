#pragma once
// SummonService: the summons of one process, online and offline alike: where a summon
// lands (clamped to the walkable outline), the cap per summoner and spell path, the stat
// share (SummonStatShare, the one rule), the end of every summon with its summoner (death, leaving the tree for any
// reason, an explicit despawn), the duration, and the relay that credits what players'
// heroes and summons deal to the owning client, batched one call per owner and frame.
// The child "Summons" of the network manager, built by MonsterBuilder::install; the spell
// caster and the network manager's summon requests call it on the authority. Main thread.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class CharacterStats;
class NetworkManager;

class SummonService : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Summons";
    static constexpr double SUMMON_SPRITE_ALPHA = 0.6;
    // Largest amount a report carries, before rounding (a wild hit cannot overflow the wire).
    static constexpr double REPORT_AMOUNT_MAX = 1.0e9;
    // Most report entries one owner gets in one frame; the rest of a frame's flood is dropped.
    static constexpr size_t REPORTS_PER_FRAME_MAX = 256;
    static constexpr const char* LABEL_SUFFIX = " (invocation)";

    SummonService() : engine::Node(NODE_NAME) {}

    // The service of a node's tree, or null.
    static SummonService* of(const engine::Node* node);

    // One summon of `spell` for `summoner` aimed at `position` (authority only): online
    // through the manager's replicated monster spawner, offline beside the summoner.
    // Null when nothing was summoned (not the authority, a dead or freeing summoner, a
    // scene that builds no monster).
    engine::Node* summon(const std::string& scene_path, engine::Vec2 position, const std::string& zone,
                         engine::Node* summoner, const SpellRef& spell, int count_bonus = 0,
                         double power_percent = 0.0);
    // Where a summon aimed at `position` lands: the navigation's landing point from the
    // summoner, then into the walkable outline.
    engine::Vec2 landing_point(engine::Node* summoner, engine::Vec2 position, const std::string& zone) const;
    // A player or a hero (their summons are the player side's).
    static bool is_player_side(const engine::Node* unit);
    // Frees every summon of this summoner.
    void despawn_summons_of(engine::Node* summoner);
    // Live summons made under a summoner and spell.
    size_t active_count(const engine::Node* summoner, const SpellData& spell) const;
    // Keys of the cap table (tests check they go once empty).
    size_t cap_key_count() const { return _active.size(); }

    // The relay: credits a hit or heal of a player, hero or player summon (authority).
    void report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                             const std::string& spell_name);

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    std::string summon_key(engine::Node* summoner, const SpellData& spell);
    void enforce_cap(const std::string& key, const SpellData& spell, int count_bonus);
    void prepare(engine::Node& summon, engine::Node& summoner, const SpellRef& spell, double power_percent);
    void forget(const std::string& key);
    void flush_reports();
    NetworkManager* network() const;

    // Cap key ("<summoner uid>|<spell path>") to its summons, oldest first.
    std::unordered_map<std::string, std::vector<engine::NodeRef<engine::Node>>> _active;
    int64_t _next_summoner_uid = 0;
    // Owner peer to the entries waiting for this frame's call.
    std::unordered_map<int64_t, engine::Variant> _pending_reports;
};

}  // namespace velmora::game
