#pragma once
// DungeonRunsDoor: the dungeon runs as the lower folders read them, answered from the
// DungeonManager singleton (held by reference to its node, so a door that outlives the tree
// answers like the neutral one). GameAssembly installs it. Main thread.
#include "engine/core/node_ref.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/dungeon/dungeon_runs.hpp"

namespace velmora::game {

class DungeonRunsDoor : public DungeonRuns {
public:
    explicit DungeonRunsDoor(DungeonManager& dungeons) : _dungeons(&dungeons) {}

    int64_t instance_character_count(const std::string& zone) const override {
        DungeonManager* d = _dungeons.get();
        return d ? d->party_scale_for_instance(zone) : 0;
    }
    int difficulty_of(const std::string& zone) const override {
        const DungeonManager* d = _dungeons.get();
        return d ? d->difficulty_of_zone(zone) : 1;
    }
    engine::Variant rows() const override {
        const DungeonManager* d = _dungeons.get();
        return d ? d->status_rows() : engine::Variant::array();
    }
    std::optional<TimerLine> own_timer() const override {
        const DungeonManager* d = _dungeons.get();
        const auto info = d ? d->local_timer_info() : std::nullopt;
        if (!info) return std::nullopt;
        TimerLine line;
        line.waiting = info->waiting;
        line.finished = info->finished;
        line.run_label = info->label;
        line.time_text = info->text;
        line.difficulty = info->difficulty;
        return line;
    }

private:
    engine::NodeRef<DungeonManager> _dungeons;
};

}  // namespace velmora::game
