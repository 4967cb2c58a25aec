#pragma once
// DetachedSummonScene: a summon built from its unit scene for the spell book's estimate
// and never put into the world: no tree, no id, no registration, no spawn. It holds the
// built node and answers with its statistics ("CharacterStats"), and with the spells its
// brain ("AI") casts in slot order, or those of a caster child ("SpellCaster") that the
// scene places itself. `build` is the builder the game installs for the summon preview on
// processes that show the spell book. Client main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "game/data/detached_summon.hpp"

namespace velmora::game {

class CharacterStats;

class DetachedSummonScene : public DetachedSummon {
public:
    // None when the path names no scene, or a scene whose root is no unit.
    static std::unique_ptr<DetachedSummon> build(const std::string& scene_path);

    UnitStatsView* stats() override;
    bool has_caster() const override { return _has_caster; }
    std::vector<SpellRef> caster_spells() const override { return _spells; }

private:
    explicit DetachedSummonScene(std::unique_ptr<engine::Node> root);

    std::unique_ptr<engine::Node> _root;
    CharacterStats* _stats = nullptr;
    bool _has_caster = false;
    std::vector<SpellRef> _spells;
};

}  // namespace velmora::game
