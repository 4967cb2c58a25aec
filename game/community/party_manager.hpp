#pragma once
// PartyManager: the always-present singleton of the party groups, directly under the root
// ("PartyManager") on every peer. On the server it owns every group (members in join
// order, leader, names, marks), serves invitations, answers, leaving, kicking and
// promotion, checks marks and point signals, relays the members' vitals, and pushes the
// whole group state to every member after each change. On a client it keeps the own
// player's view of its group, its marks, the members' last vitals and the live signals,
// and turns the server's notices into `notice`. The network manager reaches it through
// its party door (PartyDoor). Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"

namespace velmora::game {

class PartyManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "PartyManager";
    static constexpr int MAX_PARTY_SIZE = 6;
    static constexpr int64_t INVITE_INTERVAL_MS = 2000;
    static constexpr int64_t SIGNAL_DURATION_MS = 4000;
    static constexpr int64_t SIGNAL_MIN_INTERVAL_MS = 400;
    static constexpr int64_t MARK_MIN_INTERVAL_MS = 400;
    static constexpr int64_t STATS_RELAY_INTERVAL_MS = 500;
    static constexpr double STATS_REPORT_INTERVAL = 0.5;
    static constexpr double PING_MAX_DISTANCE = 1400.0;
    static constexpr double MARK_WORLD_SIZE = 22.0;
    static constexpr double MARK_ABOVE_BARS = 15.0;
    static constexpr double MARK_REFRESH_INTERVAL = 0.5;
    // The mark's picture node under a marked avatar.
    static constexpr const char* MARK_NODE = "PartyMark";
    static constexpr const char* MARK_DIR = "Art/ui/marqueurs/";
    static constexpr const char* PING_DIR = "audio/sfx/pings/";
    // The vitals a member may report are bounded far above any character's.
    static constexpr double STAT_MAX = 1e9;
    static constexpr int LEVEL_MAX = 1000;

    struct MarkRow {
        const char* id;
        const char* label;
    };
    static constexpr MarkRow MARKS[] = {{"etoile", "Étoile"},     {"cercle", "Cercle"}, {"losange", "Losange"},
                                        {"triangle", "Triangle"}, {"lune", "Lune"},     {"carre", "Carré"},
                                        {"croix", "Croix"},       {"crane", "Crâne"}};
    struct SignalRow {
        const char* id;
        const char* label;
        double r, g, b;
        bool at_point;
    };
    static constexpr SignalRow SIGNALS[] = {
        {"ici", "Ici", 0.98, 0.8, 0.25, true},
        {"danger", "Danger", 0.95, 0.25, 0.18, true},
        {"pret", "Prêt", 0.45, 0.85, 0.4, false},
        {"ok", "OK", 0.45, 0.85, 0.4, false},
        {"attaque", "À l'attaque", 0.95, 0.55, 0.2, false},
        {"attendez", "Attendez", 0.98, 0.8, 0.25, false},
        {"soin", "Besoin de soin", 0.95, 0.45, 0.65, false},
        {"rassemblement", "Rassemblement", 0.45, 0.7, 1.0, true},
    };

    static constexpr const char* NOT_CONNECTED = "Ce joueur n'est plus connecté.";
    static constexpr const char* IGNORED = "Ce joueur ne reçoit pas tes invitations.";
    static constexpr const char* ALREADY_GROUPED = "Ce joueur est déjà dans un groupe.";
    static constexpr const char* GROUP_FULL = "Le groupe est déjà complet.";
    static constexpr const char* JOINED = "%s a rejoint le groupe.";
    static constexpr const char* PROMOTED = "%s est maintenant chef du groupe.";
    static constexpr const char* NEW_LEADER = " %s est maintenant chef du groupe.";
    static constexpr const char* YOU_LEFT = "Tu as quitté le groupe.";
    static constexpr const char* YOU_KICKED = "Tu as été exclu du groupe.";
    static constexpr const char* DISSOLVED = "Le groupe a été dissous.";
    static constexpr const char* LEFT = "%s a quitté le groupe.";
    static constexpr const char* KICKED = "%s a été exclu du groupe.";
    static constexpr const char* INVITE_TITLE = "Invitation de groupe";
    static constexpr const char* INVITE_TEXT = "%s t'invite à rejoindre son groupe.";

    static const SignalRow* signal_info(std::string_view id);
    static bool is_valid_mark(std::string_view id);
    static std::string mark_image(std::string_view id);
    // The sound of a point signal: "audio/sfx/pings/ping_" + id.
    static std::string ping_sound(std::string_view id);

    struct Group {
        std::vector<int> members;
        int leader = 0;
        std::map<int, std::string> names;
        std::map<int, std::string> marks;
    };

    // What the server asks of the world; GameAssembly fills it in, a test brings its own.
    struct ServerHooks {
        std::function<bool(int peer)> has_avatar;
        std::function<std::string(int peer)> name_of;
        std::function<bool(int target, int sender)> is_ignoring;
        // Heroes the peer leads now (each counts as a character of the group).
        std::function<int(int peer)> hero_count;
        std::function<std::optional<engine::Vec2>(int peer)> position_of;
        std::function<std::string(int peer)> zone_of;
        // The avatar's class, gender, colours and visible items, for the members' cards.
        std::function<engine::Variant(int peer)> look_of;
        // A dissolved group's instance key "g<id>" is forgotten by the dungeons.
        std::function<void(const std::string& key)> forget_instance;
        std::function<void(int peer, const std::string& method, const engine::Variant& args)> outbox;
        std::function<int64_t()> now_ms;
    };

    // What a client keeps of a received signal.
    struct LiveSignal {
        int sender = 0;
        std::string id;
        engine::Vec2 pos;
        int64_t born_ms = 0;
    };

    PartyManager();
    ~PartyManager() override;
    static PartyManager* of(const engine::Node* node);
    ServerHooks& server_hooks() { return _hooks; }

    // --- client ------------------------------------------------------------------------------
    int my_group_id = -1;
    std::vector<std::pair<int, std::string>> my_members;  // member order, own peer included
    int my_leader = -1;
    std::map<int, std::string> my_marks;
    std::map<int, engine::Variant> member_stats;
    std::vector<LiveSignal> active_signals;

    engine::Signal<> party_changed;
    engine::Signal<std::string> notice;                // translated
    engine::Signal<int, std::string> invite_received;  // inviter, name: the shell asks the player
    engine::Signal<int> member_stats_changed;
    engine::Signal<int, std::string, engine::Vec2> signal_received;

    void request_invite(int target_peer);
    void answer_invite(int inviter_peer, bool accepted);
    void request_leave();
    void request_kick(int target_peer);
    void request_promote(int target_peer);
    void request_set_mark(int target_peer, const std::string& mark_id);
    void request_signal(const std::string& signal_id, engine::Vec2 world_point);
    bool is_leader() const;
    int own_peer() const;
    std::vector<LiveSignal> live_signals();
    // Where a signal is drawn: at its sender's avatar for a call, else at its point.
    engine::Vec2 signal_position(const LiveSignal& signal) const;
    void reset_local_state();
    // The own vitals as the report sends them (every peer builds it the same way).
    engine::Variant own_stats_report() const;

    // --- server --------------------------------------------------------------------------------
    void try_invite(int target, int sender);
    void try_resolve_invite_response(int inviter, int target, bool accepted);
    void try_leave(int peer, bool kicked);
    void try_kick(int sender, int target);
    void try_promote(int sender, int target);
    void try_set_mark(int sender, int target, const std::string& mark_id);
    void try_signal(int sender, const std::string& signal_id, const engine::Variant& point);
    void relay_member_stats(int sender, const engine::Variant& data);
    void handle_peer_disconnected(int peer);

    int group_of(int peer) const;
    std::vector<int> get_group_members(int peer) const;
    bool is_peer_leader(int peer) const;
    const Group* group(int id) const;
    // One row per group: {id, leader, members} with the characters' names.
    engine::Variant rows() const;
    int pending_invite_of(int target) const;

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void update(double delta) override;

private:
    int _characters_of(const std::vector<int>& peers) const;
    void _broadcast_group(int group_id, const std::string& notice_text);
    void _send_empty_state(int peer, const std::string& notice_text);
    std::string _name(int peer) const;
    int64_t _now() const;
    bool _is_server() const;
    int _server_sender() const;
    bool _from_server() const;
    void _send(int peer, const char* method, engine::Variant args);
    void _apply_marks();

    // Server-bound.
    void _request_invite(int target);
    void _request_invite_response(int inviter, bool accepted);
    void _request_leave();
    void _request_kick(int target);
    void _request_promote(int target);
    void _request_set_mark(int target, const std::string& mark_id);
    void _request_signal(const std::string& signal_id, const engine::Variant& world_pos);
    void _report_member_stats(const engine::Variant& data);
    // Client-bound.
    void _receive_invite(int inviter, const std::string& name);
    void _invite_result(bool success, const std::string& reason);
    void _send_group_state(int group_id, const engine::Variant& names, int leader, const std::string& notice_text,
                           const engine::Variant& marks);
    void _receive_signal(int sender, const std::string& signal_id, const engine::Variant& world_pos);
    void _receive_member_stats(int peer, const engine::Variant& data);

    ServerHooks _hooks;
    std::map<int, Group> _groups;
    std::unordered_map<int, int> _peer_group;
    int _next_group_id = 0;
    std::unordered_map<int, int> _pending_invites;  // target -> inviter
    std::unordered_map<int, int64_t> _last_invite_ms;
    std::unordered_map<int, int64_t> _last_signal_ms;
    std::unordered_map<int, int64_t> _last_mark_ms;
    std::unordered_map<int, int64_t> _last_stats_ms;
    double _report_left = 0.0;
    double _mark_pass_left = 0.0;
};

}  // namespace velmora::game
