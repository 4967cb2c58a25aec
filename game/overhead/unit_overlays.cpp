#include "game/overhead/unit_overlays.hpp"

#include <memory>

#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/overhead/floating_text.hpp"
#include "game/overhead/status_bars.hpp"

namespace velmora::game {

UnitOverlays::UnitOverlays() : engine::Node(std::string(NODE_NAME)) {}

UnitOverlays* UnitOverlays::install(engine::NodeTree& tree) {
    if (auto* existing = dynamic_cast<UnitOverlays*>(tree.root()->find_child(NODE_NAME))) return existing;
    auto* overlays = tree.root()->add_child(std::make_unique<UnitOverlays>());
    tree.node_added.connect(overlays, [](engine::Node* node) {
        auto* stats = dynamic_cast<CharacterStats*>(node);
        // Only the first entrance: a unit moved to another branch (a zone change) keeps
        // what it has, and a second follower would show every number twice.
        if (stats && !stats->is_ready()) dress(*stats);
    });
    return overlays;
}

void UnitOverlays::dress(CharacterStats& stats) {
    FloatingText::follow(stats);
    if (engine::NodeTree* tree = stats.tree())
        tree->call_deferred([unit = engine::NodeRef<CharacterStats>(&stats)] {
            if (CharacterStats* s = unit.get()) StatusBars::attach(*s);
        });
}

}  // namespace velmora::game
