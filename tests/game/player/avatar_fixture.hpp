/*
 * Gives each test a fresh tree and avatar, then records what the avatar does instead of carrying
 * it out. Casts are appended to a list by a hook set before the avatar enters the tree, and the
 * counting nodes only raise a counter when they are used. Those nodes and the enemies join named
 * groups as they are built, before they are added. The tree owns everything placed in it, so the
 * pointers handed to tests are borrowed. Nothing moves until a test calls for steps.
 */
#pragma once
// What the avatar tests share: a tree with one offline avatar at a known place, spells of a
// chosen range and kind, enemies with statistics, and interaction fixtures that count what
// the avatar did to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/spell_data.hpp"
#include "game/player/activatable.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/collectable.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"

namespace velmora::avatar_test {

using engine::Vec2;

class CountingNpc : public engine::WorldNode, public game::Interactable {
public:
    explicit CountingNpc(Vec2 at) : engine::WorldNode("Npc") {
        set_position(at);
        add_to_group("npcs");
    }
    // Read from the node each time, so the point follows the NPC if a test moves it.
    Vec2 get_interact_point() const override { return global_position(); }
    void interact(game::PlayerCharacter&) override { ++talks; }
    int talks = 0;
};

class CountingSavePoint : public engine::WorldNode, public game::Activatable {
public:
    explicit CountingSavePoint(Vec2 at) : engine::WorldNode("SavePoint") {
        set_position(at);
        add_to_group("save_points");
    }
    Vec2 get_interact_point() const override { return global_position(); }
    void activate(game::PlayerCharacter&) override { ++activations; }
    int activations = 0;
};

class CountingItem : public engine::WorldNode, public game::Collectable {
public:
    explicit CountingItem(Vec2 at) : engine::WorldNode("Item") {
        set_position(at);
        add_to_group("ground_items");
    }
    // The edge counts as a hit. For an item at (100, 100), a click at (116, 100) is exactly 16
    // away and is accepted, while (112, 112) is about 16.97 away and is not.
    bool contains_click_point(Vec2 p) const override { return p.distance_to(global_position()) <= 16.0; }
    void collect(game::PlayerCharacter&) override { ++pickups; }
    int pickups = 0;
};

struct Cast {
    int slot;
    Vec2 point;
};

struct AvatarWorld : ::testing::Test {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    game::PlayerCharacter* avatar = nullptr;
    std::vector<Cast> casts;

    void SetUp() override {
        auto made = std::make_unique<game::PlayerCharacter>();
        made->set_position({100, 100});
        // Six empty slots: a test puts a spell in the slot it needs, and index 5 is the last one
        // that exists.
        made->spell_slots.assign(6, nullptr);
        // Answers true each time, so to the avatar each cast succeeds, and the list keeps them in
        // order.
        made->cast_slot_at = [this](int slot, Vec2 point) {
            casts.push_back({slot, point});
            return true;
        };
        avatar = tree.root()->add_child(std::move(made));
    }

    // Only builds the data: the spell has no effect until the test stores it in one of the
    // avatar's slots.
    static game::SpellRef spell(double range, game::SpellType type = game::SpellType::DAMAGE, bool self_only = false) {
        auto s = std::make_shared<game::SpellData>();
        s->cast_range = range;
        s->spell_type = type;
        s->self_only = self_only;
        return s;
    }

    engine::WorldNode* enemy(Vec2 at, bool dead = false) {
        auto unit = std::make_unique<engine::WorldNode>("Enemy");
        unit->set_position(at);
        unit->add_to_group("enemies");
        auto* stats = unit->add_child(std::make_unique<game::CharacterStats>());
        // Death is set directly on the flag, without a killing blow, so none of the effects of
        // damage come into play.
        stats->is_dead = dead;
        return tree.root()->add_child(std::move(unit));
    }

    template <class T>
    T* add(std::unique_ptr<T> node) {
        // Returns the concrete type, so a test can read counters such as talks or pickups on the
        // node it added.
        return tree.root()->add_child(std::move(node));
    }

    // Fixed steps of 1/60 s.
    void steps(int n) {
        // Drives the walker directly and processes no tree frame, so deferred calls are not run
        // here. Sixty steps are one second of walking.
        for (int i = 0; i < n; ++i) avatar->walker().step(*avatar, 1.0 / 60.0);
    }
};

}  // namespace velmora::avatar_test
