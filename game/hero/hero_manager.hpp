#pragma once
// HeroManager: the node "Heroes" under the network manager, on every peer. On a hosting
// server it keeps one hero team per playing peer: the claim of the heroes with the
// leader's character (locks, level and room checks), their spawn beside the leader as
// avatars of their own ("Hero_<peer>_<slot>", played by the server through a HeroAI
// child), the team and the heroes' AI settings written into the leader's record, the
// heroes' own files written after the leader's, the release; the transit with the leader
// into another zone, the knock-out and the revive; every owner command (orders, stance,
// spells, equipment, dismissal) and the owner's mirror of each hero. On a client it holds
// those mirrors and the roster, and sends the commands. Main thread, every peer; the
// server rules run without a window or a socket (tests drive them with their own tree).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;
class HeroAI;

class HeroManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "Heroes";
    static constexpr int MAX_HEROES = 2;
    static constexpr std::array<int, 2> UNLOCK_LEVELS = {30, 60};
    static constexpr double EFFICIENCY = 0.8;
    static constexpr std::array<std::string_view, 5> STANCES = {"melee", "ranged", "healer", "tank", "passive"};
    static constexpr std::array<std::string_view, 5> ORDERS = {"follow", "assist", "hold", "focus", "ultimate"};
    static constexpr std::array<std::string_view, 3> SPELL_MODES = {"auto", "never", "order"};
    static constexpr int SPELL_SLOTS = 6;
    static constexpr const char* GROUP_NAME = "hero";
    static constexpr const char* NODE_PREFIX = "Hero_";
    static constexpr std::array<engine::Vec2, 2> FORMATION_OFFSETS = {engine::Vec2{-45.0, 25.0},
                                                                      engine::Vec2{45.0, 25.0}};
    static constexpr double REVIVE_OUT_OF_COMBAT_SEC = 10.0;
    static constexpr double REVIVE_HEALTH_RATIO = 0.3;
    static constexpr double KO_CHECK_INTERVAL = 0.25;
    static constexpr double ORDER_WATCH_INTERVAL = 0.25;
    static constexpr double KO_MIRROR_INTERVAL = 1.0;
    static constexpr double DISMISS_OUT_OF_COMBAT_SEC = 10.0;
    static constexpr int64_t LEADER_TARGET_MSEC = 5000;
    static constexpr double HOLD_MAX_LEADER_DISTANCE = 1400.0;
    // Requests honoured per peer and second; the rest are dropped before anything resolves.
    static constexpr int REQUESTS_PER_SECOND = 20;
    static constexpr size_t TEXT_ARG_MAX = 256;
    static constexpr size_t PARAGON_KEYS_MAX = 64;

    static constexpr const char* LEVEL_REFUSAL = "Héros refusé : niveau %d requis pour un héros de plus.";
    static constexpr const char* FULL_REFUSAL = "Serveur plein : tu joues sans héros supplémentaire.";
    static constexpr const char* LOCKED_REFUSAL = "Héros refusé : ce personnage est déjà en jeu.";
    static constexpr const char* CANNOT_WEAR = "%s ne peut pas porter cet objet.";
    static constexpr const char* DISMISS_IN_COMBAT =
        "Impossible de renvoyer un héros en combat (encore %d s sans combat).";
    static constexpr const char* LEFT_TEAM = "%s quitte l'équipe.";

    HeroManager();

    // --- static rules -----------------------------------------------------------------------
    static int heroes_allowed(int64_t leader_level);
    static std::string default_stance(std::string_view class_id);
    static bool is_stance(std::string_view s);
    // A stance's French label and its generated icon (a packaged image path).
    static std::string_view stance_label(std::string_view stance);
    static std::string stance_icon(std::string_view stance);
    static bool is_hero(const engine::Node* node);
    // A hero's owner; any other node's network authority; 0 for none.
    static int owner_peer_of(const engine::Node* node);
    // The formation point of a slot beside a leader (clamped, landed on walkable ground).
    static engine::Vec2 formation_point(const engine::Node& leader, int slot);
    static HeroManager* of(const engine::Node* node);

    // --- server: the team -------------------------------------------------------------------
    struct Team {
        std::string leader_id;
        std::vector<std::string> ids;
        engine::Variant settings = engine::Variant::object();
        std::map<int, engine::NodeRef<PlayerCharacter>> nodes;
        std::vector<std::string> refused;
        std::map<int, std::string> orders_sent;
        // The leader's position when it last changed zone: its heroes are placed once a
        // position accepted in the new zone replaces it.
        std::optional<engine::Vec2> transit_from;
    };
    void server_claim_team(int sender, const std::string& leader_id, const engine::Variant& record,
                           const std::vector<std::string>& hero_ids);
    void server_spawn_team(int peer);
    void server_save_team(int peer, engine::Variant& record);
    // The heroes' records captured by the last save, to be written after the leader's.
    std::vector<std::pair<std::string, engine::Variant>> take_hero_records(int peer);
    void server_release_team(int peer);
    void server_on_leader_zone(int peer, const std::string& zone);
    void note_interaction(engine::Node* actor, engine::Node* target);
    engine::Node* leader_target(const engine::Node* leader) const;

    const Team* team(int peer) const;
    std::vector<PlayerCharacter*> team_nodes(int peer) const;
    std::vector<engine::Node*> characters_of(int peer) const;
    int hero_count(int peer) const;
    PlayerCharacter* hero_node(int peer, int slot) const;
    int characters_in_game() const;
    double ko_remaining(const PlayerCharacter* hero) const;
    int64_t team_last_combat_msec(int peer) const;
    std::string stance_of(const PlayerCharacter& hero) const;
    std::vector<std::string> spell_modes_of(const PlayerCharacter& hero) const;
    std::string order_of(const PlayerCharacter& hero) const;
    void server_push_mirror(PlayerCharacter& hero, const engine::Variant& state = engine::Variant::object());

    // --- server: owner commands (sender first; each checks that the sender owns the hero) ---
    void server_order(int sender, const engine::Variant& slots, const std::string& order, const engine::Variant& args);
    void server_stance(int sender, int64_t slot, const std::string& stance);
    void server_equip(int sender, int64_t slot, int64_t uid, const std::string& slot_id);
    void server_unequip(int sender, int64_t slot, const std::string& slot_id);
    void server_set_spell(int sender, int64_t slot, int64_t index, const std::string& path);
    void server_set_spell_mode(int sender, int64_t slot, int64_t index, const std::string& mode);
    void server_set_passive(int sender, int64_t slot, int64_t passive_slot, const std::string& passive_id);
    void server_set_paragon(int sender, int64_t slot, const engine::Variant& wanted);
    void server_reset_paragon(int sender, int64_t slot);
    void server_dismiss(int sender, int64_t slot);

    // --- client -----------------------------------------------------------------------------
    void request_order(const std::vector<int>& slots, const std::string& order,
                       const engine::Variant& args = engine::Variant::object());
    void request_stance(int slot, const std::string& stance);
    void request_equip(int slot, int64_t uid, const std::string& slot_id = "");
    void request_unequip(int slot, const std::string& slot_id);
    void request_set_spell(int slot, int index, const std::string& path);
    void request_set_spell_mode(int slot, int index, const std::string& mode);
    void request_set_passive(int slot, int passive_slot, const std::string& passive_id);
    void request_set_paragon(int slot, const engine::Variant& wanted);
    void request_reset_paragon(int slot);
    void request_dismiss(int slot);
    engine::Variant mirror(int slot) const;
    std::vector<int> mirror_slots() const;
    // The own hero avatars under Players, by slot.
    std::vector<std::pair<int, engine::Node*>> local_heroes() const;
    void reset_local_state();
    engine::Signal<> roster_changed;
    engine::Signal<int> mirror_changed;

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void on_enter_tree() override;
    void update(double delta) override;
    void fixed_update(double delta) override;

private:
    NetworkManager* network() const;
    int64_t now_msec() const;
    bool hosting() const;
    Team* team_of(int peer);
    PlayerCharacter* leader_of(int peer) const;
    // The sender's hero of that slot after the rate check; null otherwise.
    PlayerCharacter* owned_hero(int sender, int64_t slot);
    bool paced(int sender);
    void refuse(int peer, const std::string& text);
    void tell(int peer, const std::string& text);
    void drop_duplicated_items(const std::string& leader_id, const engine::Variant& record,
                               const std::vector<std::string>& hero_ids);
    void setup_hero(engine::NodeRef<PlayerCharacter> hero, int peer, int slot, const std::string& id);
    void on_hero_died(engine::NodeRef<PlayerCharacter> hero);
    void place_near_leader(PlayerCharacter& hero, const PlayerCharacter& leader);
    void set_hero_zone(PlayerCharacter& hero, const std::string& zone);
    void revive(PlayerCharacter& hero);
    void place_arrived_heroes();
    void check_ko_revives();
    void watch_orders();
    void push_ko_mirrors();
    void send_roster(int peer);
    void offer_zone_release(const std::string& zone);
    void write_settings(Team& t, const PlayerCharacter& hero);
    void set_stance(PlayerCharacter& hero, const std::string& stance);
    void set_spell_modes(PlayerCharacter& hero, const std::vector<std::string>& modes);
    std::optional<engine::Variant> capture_hero(int peer, const PlayerCharacter& hero, const std::string& id) const;
    void give_to_leader(PlayerCharacter& leader, PlayerCharacter& hero, int64_t uid);
    std::string pick_equip_slot(const PlayerCharacter& hero, int64_t uid, const std::string& kind_of) const;
    static HeroAI* ai_of(const PlayerCharacter& hero);

    // Client side.
    void _receive_mirror(int64_t slot, const engine::Variant& mirror);
    void _receive_roster(const engine::Variant& slots);
    void apply_mirror(int slot, const engine::Variant& mirror);
    void apply_roster(const std::vector<int>& slots);
    void watch_avatars();

    // Remote handlers: each takes the sender and hands over.
    void _req_order(const engine::Variant& slots, const std::string& order, const engine::Variant& args);
    void _req_stance(int64_t slot, const std::string& stance);
    void _req_equip(int64_t slot, int64_t uid, const std::string& slot_id);
    void _req_unequip(int64_t slot, const std::string& slot_id);
    void _req_set_spell(int64_t slot, int64_t index, const std::string& path);
    void _req_set_spell_mode(int64_t slot, int64_t index, const std::string& mode);
    void _req_set_passive(int64_t slot, int64_t passive_slot, const std::string& passive_id);
    void _req_set_paragon(int64_t slot, const engine::Variant& wanted);
    void _req_reset_paragon(int64_t slot);
    void _req_dismiss(int64_t slot);
    int remote_sender() const;

    std::map<int, Team> _teams;
    struct LeaderTarget {
        engine::NodeRef<engine::Node> target;
        int64_t msec = 0;
    };
    std::map<int, LeaderTarget> _leader_targets;
    std::map<int, std::vector<std::pair<std::string, engine::Variant>>> _hero_records;
    std::map<int, std::pair<int64_t, int>> _request_window;
    double _ko_timer = 0.0;
    double _ko_mirror_timer = 0.0;
    double _order_watch_timer = 0.0;
    // Client.
    std::map<int, engine::Variant> _mirrors;
    bool _watching = false;
    std::vector<int> _watched_slots;
};

}  // namespace velmora::game
