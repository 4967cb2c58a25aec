#pragma once
// A small world for visibility tests: a dedicated server and clients on the loopback
// network, whose four spawners build plain probe nodes from a tiny payload, so each test
// places avatars, heroes, monsters, pets and drops exactly where it wants them without the
// login road or the real unit scenes. The probes are built by the same spawn function on
// every peer and get their gate the way every real spawn function gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_tree.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/visibility_gate.hpp"
#include "engine/scene/world_node.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/retained_art_source.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"
#include "support/item_test_data.hpp"
#include "support/loopback_world.hpp"

namespace velmora::test {

inline constexpr const char* ZONE_A = "Scenes/zone/olvaris";
inline constexpr const char* ZONE_B = "Scenes/zone/grotte_varth";

// Some art an entity holds; tests watch its lifetime through a weak pointer.
struct ProbeArt : engine::Resource {};

// An entity of any kind: where it stands, who owns it through a field, which peers a
// personal drop is kept for, the snapshots it was sent and the art it holds.
class Probe : public engine::WorldNode,
              public game::ZoneEntity,
              public game::StateSnapshotSource,
              public game::RetainedArtSource {
public:
    explicit Probe(std::string name) : WorldNode(std::move(name)) {}

    int owner_peer = 0;
    std::vector<int> owners;
    std::vector<engine::Variant> applied;
    bool steady = false;
    mutable int builds = 0;
    std::shared_ptr<const engine::Resource> art;
    int redraws = 0;

    void refresh_visibility() override { ++redraws; }
    int owner_field_peer() const override { return owner_peer; }
    bool hidden_from(int peer_id) const override {
        return !owners.empty() && std::find(owners.begin(), owners.end(), peer_id) == owners.end();
    }
    // Unless `steady`, every snapshot differs from the last (a state that keeps changing),
    // so each ask is answered.
    engine::Variant build_state_snapshot() const override {
        ++builds;
        engine::Variant out{{"name", name()}, {"zone", current_zone}};
        if (!steady) out["build"] = builds;
        return out;
    }
    void apply_state_snapshot(const engine::Variant& snapshot) override { applied.push_back(snapshot); }
    std::vector<std::shared_ptr<const engine::Resource>> retained_art() const override { return {art}; }
};

class VisibilityWorld : public velmora::testing::LoopbackWorld {
public:
    static constexpr int PORT = 47931;

    // The peers go before the user folder they save into.
    ~VisibilityWorld() { peers.clear(); }

    VisibilityWorld() {
        server = add_peer({"--test-client", "--port=" + std::to_string(PORT)});
        server->manager->hooks().load_world = [] { return 0; };
        EXPECT_EQ(server->manager->host_dedicated_server(), 0);
        pump();
    }

    velmora::testing::GamePeer& connect_client() {
        auto* c = add_peer({"--test-client"});
        EXPECT_EQ(c->manager->join_game("ws://localhost:" + std::to_string(PORT)), 0);
        pump(3);
        EXPECT_GT(c->session.own_peer_id(), 1);
        return *c;
    }
    static int id(const velmora::testing::GamePeer& p) { return p.session.own_peer_id(); }
    game::NetworkManager& nm() { return *server->manager; }

    // --- entities, spawned on the server ----------------------------------------------------
    // A player avatar; the peer's view is refreshed at the end of the frame, as a real
    // avatar spawn does.
    Probe* spawn_avatar(int peer, const std::string& zone, engine::Vec2 at = {}) {
        auto* avatar = spawn(nm().player_spawner, {{"name", "Player_" + std::to_string(peer)},
                                                   {"zone", zone},
                                                   {"x", at.x},
                                                   {"y", at.y},
                                                   {"authority", peer},
                                                   {"group", "player"}});
        schedule_peer_refresh(peer);
        return avatar;
    }
    Probe* spawn_hero(int leader, int slot, const std::string& zone, engine::Vec2 at = {}) {
        auto* hero =
            spawn(nm().player_spawner, {{"name", "Hero_" + std::to_string(leader) + "_" + std::to_string(slot)},
                                        {"zone", zone},
                                        {"x", at.x},
                                        {"y", at.y},
                                        {"group", "hero"},
                                        {"hero_owner", leader}});
        schedule_peer_refresh(leader);
        return hero;
    }
    Probe* spawn_monster(int number, const std::string& zone, engine::Vec2 at = {}) {
        return spawn(nm().monster_spawner,
                     {{"name", "Monster_" + std::to_string(number)}, {"zone", zone}, {"x", at.x}, {"y", at.y}});
    }
    Probe* spawn_pet(int owner, const std::string& zone, engine::Vec2 at = {}) {
        return spawn(nm().pet_spawner, {{"name", "Pet_" + std::to_string(owner)},
                                        {"zone", zone},
                                        {"x", at.x},
                                        {"y", at.y},
                                        {"owner_peer_id", owner}});
    }
    Probe* spawn_drop(int number, const std::string& zone, std::vector<int> owners = {}) {
        return spawn(nm().item_spawner,
                     {{"name", "Item_" + std::to_string(number)}, {"zone", zone}, {"owners", owners}});
    }
    // The server accepts an avatar's (or a hero's) move to another zone.
    void move(Probe* entity, const std::string& zone) {
        entity->current_zone = zone;
        nm().visibility().on_avatar_zone_changed(entity);
    }

    // --- what a peer has ---------------------------------------------------------------------
    static Probe* copy_on(velmora::testing::GamePeer& p, engine::Node* root_of_server, const std::string& name) {
        engine::Node* root = p.manager->find_child(root_of_server->name());
        return root ? dynamic_cast<Probe*>(root->find_child(name)) : nullptr;
    }
    Probe* copy_on(velmora::testing::GamePeer& p, const Probe* server_node) {
        return copy_on(p, server_node->get_parent(), server_node->name());
    }
    // Names of the entities a client holds under one root, in child order.
    static std::vector<std::string> names_on(velmora::testing::GamePeer& p, const char* root) {
        std::vector<std::string> out;
        if (engine::Node* r = p.manager->find_child(root))
            for (int i = 0; i < r->child_count(); ++i) out.push_back(r->child(i)->name());
        return out;
    }

    void pump(int frames = 1) { step(frames); }
    // Frames in which `left_out` neither polls nor runs (a client that stopped reading).
    void pump_without(velmora::testing::GamePeer* left_out, int frames = 1) {
        std::vector<velmora::testing::GamePeer*> some;
        for (auto* p : all())
            if (p != left_out) some.push_back(p);
        velmora::testing::pump(clock, some, frames);
    }
    FixtureUserDir user_dir;
    velmora::testing::GamePeer* server = nullptr;

private:
    // Every peer's spawners build probes.
    velmora::testing::GamePeer* add_peer(std::vector<std::string> args) {
        auto* p = LoopbackWorld::add_peer(std::move(args));
        game::NetworkManager* m = p->manager;
        for (engine::ReplicatedSpawner* s : {m->player_spawner, m->monster_spawner, m->item_spawner, m->pet_spawner})
            s->set_spawn_function([m](const engine::Variant& d) { return build_probe(*m, d); });
        return p;
    }

    // The spawn function of every spawner on every peer.
    static std::unique_ptr<engine::Node> build_probe(game::NetworkManager& m, const engine::Variant& d) {
        auto probe = std::make_unique<Probe>(d.value("name", std::string()));
        probe->current_zone = d.value("zone", std::string());
        probe->set_position({d.value("x", 0.0), d.value("y", 0.0)});
        probe->set_authority_peer(d.value("authority", 1));
        if (auto g = d.value("group", std::string()); !g.empty()) probe->add_to_group(g);
        if (d.contains("hero_owner")) probe->set_meta("hero_owner_peer", d["hero_owner"]);
        probe->owner_peer = d.value("owner_peer_id", 0);
        probe->owners = d.value("owners", std::vector<int>());
        m.visibility().attach_zone_visibility(probe.get());
        return probe;
    }

    Probe* spawn(engine::ReplicatedSpawner* spawner, const engine::Variant& payload) {
        auto* node = dynamic_cast<Probe*>(spawner->spawn(payload));
        EXPECT_NE(node, nullptr) << payload.dump();
        return node;
    }
    void schedule_peer_refresh(int peer) {
        server->tree.call_deferred([m = server->manager, peer] { m->visibility().refresh_peer_zone_visibility(peer); });
    }
};

}  // namespace velmora::test
