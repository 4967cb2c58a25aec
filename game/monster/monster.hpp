#pragma once
// Monster: the body of every monster and summon, a kinematic body under the "Monsters"
// root (or a zone scene offline) at its zone coordinates. Its children, found by name, are
// the animated sprite "AnimatedSprite", the statistics "CharacterStats", the spell caster
// "SpellCaster" and the brain "AI" (MonsterAI). On the authority (the server, or the
// offline game) it walks where the AI points, stays inside the zone's walkable outline,
// plays its 8-facing animations and dies; online it tells the watchers of its zone where it
// is (every 1/15 s while something changes and once a second while still, and beyond the
// wake radius of a watcher's avatar once a second at most), and replicas ease toward what
// they hear. A named boss reports its engagement and its timed effects to the zone. Built
// from a monster scene by the monster builder on every peer that sees it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/physics/character_body.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/combat_body.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::engine {
class AnimatedSpriteNode;
class ClassRegistry;
}  // namespace velmora::engine

namespace velmora::game {

class MonsterAI;
class CharacterStats;
class NetworkManager;

class Monster : public engine::CharacterBody,
                public engine::RemoteCallable,
                public ZoneEntity,
                public CombatBody,
                public CasterBody,
                public StateSnapshotSource {
public:
    static constexpr double NET_SYNC_INTERVAL = 1.0 / 15.0;
    static constexpr double NET_SYNC_IDLE_INTERVAL = 1.0;
    static constexpr double NET_SMOOTHING = 15.0;
    static constexpr double NET_SNAP_DISTANCE = 200.0;
    // Beyond this distance from a watcher's avatar the watcher hears the monster once a second.
    static constexpr double WAKE_RADIUS = 1400.0;
    static constexpr double STUCK_SECONDS = 0.35;
    static constexpr double STUCK_PROGRESS_RATIO = 0.33;
    static constexpr double ARRIVAL_DISTANCE = 4.0;
    static constexpr double STILL_DISTANCE = 0.5;
    static constexpr double BOSS_STATUS_INTERVAL = 0.5;
    static constexpr int64_t BOSS_EFFECT_DRIFT_MSEC = 750;
    static constexpr double CLIENT_CORPSE_FALLBACK = 15.0;
    static constexpr const char* SPRITE_NODE = "AnimatedSprite";
    static constexpr const char* BOSS_GROUP = "bosses";

    // Scene path of each named boss to its French display name.
    static const std::map<std::string, std::string, std::less<>>& boss_names();

    explicit Monster(std::string name = "Monster");

    // --- designer fields ---------------------------------------------------------------
    double speed = 200.0;
    // The family a killer's pet feeds on; empty for none.
    std::string family;
    // Loot rows of its kind ({"item", "drop_chance"}), given to the statistics on entering.
    engine::Variant loot = engine::Variant::array();
    // Animation name to the offset of the sprite while it plays.
    std::unordered_map<std::string, engine::Vec2> anim_offsets;
    // The French name of a boss the bestiary's table does not list (a world boss's body).
    std::string boss_title;

    // --- run-time state ------------------------------------------------------------------
    engine::Vec2 target_position;
    bool moving = false;
    bool is_dead = false;
    bool boss_engaged = false;
    int64_t boss_engaged_msec = 0;

    CharacterStats* stats() const;
    MonsterAI* ai() const;
    engine::AnimatedSpriteNode* sprite() const;
    // The monster id of its "Monster_<id>" name; -1 for any other name.
    int64_t monster_id() const;

    // The display name of a named boss, "" for any other monster.
    std::string boss_display_name() const;
    bool is_boss() const { return _is_boss; }
    // Online: a player avatar stands in the monster's zone. Offline always true.
    bool has_viewer() const;

    // The state a peer that starts seeing the monster needs beyond its spawn payload.
    engine::Variant build_state_snapshot() const override;
    // Clients only: ignored on the authority and on a dead monster.
    void apply_state_snapshot(const engine::Variant& snapshot) override;
    void refresh_visibility() override;

    // --- CasterBody ----------------------------------------------------------------------
    engine::Vec2 caster_position() const override { return position(); }
    void set_caster_position(engine::Vec2 p) override { set_position(p); }
    CharacterStats* caster_stats() const override { return stats(); }
    std::string caster_zone() const override { return current_zone; }
    bool caster_is_dead() const override { return is_dead; }
    int last_direction_index() const override { return _facing; }
    void set_last_direction_index(int index) override;
    double cast_lock_timer() const override { return _cast_lock; }
    void set_cast_lock_timer(double seconds) override;
    int get_direction_index(engine::Vec2 direction) const override;
    void set_animation(const std::string& prefix, int index) override;
    double get_animation_length(const std::string& prefix, int index) const override;
    void interrupt_movement() override { moving = false; }
    void broadcast_spell_cast(int slot, engine::Vec2 point) override;
    bool caster_is_enemy() const override { return is_in_group("enemies"); }
    engine::Node* effect_parent() const override { return get_parent(); }
    // The brain's spells are the caster's slots.
    const std::vector<SpellRef>* caster_slots() const override;

    // The direction index of a vector (east 0, south 2, west 4, north 6); `fallback` for
    // a zero or non-finite one.
    static int direction_index_of(engine::Vec2 direction, int fallback);
    // Base name and mirroring of a direction index (0..7).
    static std::string_view direction_base(int index);
    static bool direction_mirrored(int index);

    // One physics step (also the node's own fixed update).
    void step(double delta);
    // Replicas: what the server last said.
    std::optional<engine::Vec2> net_target() const { return _net_target; }
    bool corpse_hidden() const { return _corpse_hidden; }

    const engine::RemoteMethodTable& remote_methods() const override;
    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void fixed_update(double delta) override { step(delta); }

private:
    friend class MonsterTestAccess;
    void _network_sync(engine::Vec2 pos, int dir_index, bool is_moving);
    void _boss_status(bool engaged, const engine::Variant& effects);
    void _network_cast(int spell_index, engine::Vec2 target_pos);

    void follow_network(double delta);
    void broadcast_position(double delta);
    void boss_status_step(double delta);
    void apply_boss_status(bool engaged, const engine::Variant& effects);
    void stuck_check(bool walking, double expected, double covered, double delta);
    void play(const std::string& prefix, int index);
    void on_died();
    void finish_death();
    bool is_replica() const;
    NetworkManager* network() const;

    int _facing = 1;
    double _cast_lock = 0.0;
    bool _is_boss = false;
    bool _death_started = false;
    bool _loot_given = false;
    bool _corpse_hidden = false;
    double _boss_status_timer = 0.0;
    std::map<std::string, int64_t> _boss_sent_ends;
    std::optional<engine::Vec2> _sprite_base_position;
    double _net_sync_timer = 0.0;
    // Countdown of the once-a-second sends to watchers beyond the wake radius.
    double _net_far_timer = 0.0;
    bool _net_sent_moving = false;
    int _net_sent_dir = -1;
    engine::Vec2 _net_sent_pos{1e300, 1e300};
    std::optional<engine::Vec2> _net_target;
    double _stuck_time = 0.0;
};

}  // namespace velmora::game
