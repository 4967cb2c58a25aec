#pragma once
// A dungeon gatekeeper of the zone maps as the dungeon rules see it: a node of group "npcs"
// (unless told otherwise) that keeps one dungeon in one mode.
#include <string>

#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_gate.hpp"

namespace velmora::testing {

class TestGate : public engine::WorldNode, public game::DungeonGate {
public:
    TestGate(std::string dungeon, Mode mode, engine::Vec2 at, bool in_npcs = true)
        : engine::WorldNode("Orsinel"), _dungeon(std::move(dungeon)), _mode(mode), _in_npcs(in_npcs) {
        set_position(at);
    }
    Mode gate_mode() const override { return _mode; }
    std::string gate_dungeon_scene() const override { return _dungeon; }

private:
    void on_enter_tree() override {
        engine::WorldNode::on_enter_tree();
        if (_in_npcs) add_to_group("npcs");
    }
    std::string _dungeon;
    Mode _mode;
    bool _in_npcs;
};

}  // namespace velmora::testing
