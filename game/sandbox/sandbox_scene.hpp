#pragma once
// SandboxScene: the root every developer scene of Scenes/test/ shares. It holds the words
// after a lone "--" (its options), prints its report lines on the standard output, makes
// the units the scenes stage (a monster by scene name, the target dummy from the base
// rabbit), emits `stepped` at every fixed-rate step so that scripted scenes can wait for
// steps, and quits the program with a status. Runs offline: the local process is the
// authority. Main thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"
#include "game/sandbox/sandbox_options.hpp"

namespace velmora::game {

class CharacterStats;
class Monster;
class PlayerSpellCaster;
class SandboxMarks;

class SandboxScene : public engine::WorldNode {
public:
    static constexpr const char* DUMMY_SCENE = "Scenes/monstre/clovvit";
    static constexpr const char* MONSTER_FOLDER = "Scenes/monstre/";
    static constexpr engine::Color DUMMY_TINT{0.55, 0.75, 1.0};
    static constexpr double DUMMY_VITALITY = 1.0e9;

    explicit SandboxScene(std::string name) : engine::WorldNode(std::move(name)) {}

    virtual void set_options(const std::vector<std::string>& words) { _options = SandboxOptions(words); }
    const SandboxOptions& options() const { return _options; }

    // One report line on the standard output (flushed: a reader sees it at once); French
    // for the developer who reads it, like the operator's log.
    static void report(const std::string& line);
    // Ends the program with `code` (nothing outside a tree).
    void quit(int code);

    // A monster scene under Scenes/monstre/ by name, not yet in the tree; null, with the
    // French line "scène de monstre introuvable : <name>", when there is none.
    static std::unique_ptr<Monster> build_monster(const std::string& name);
    // The base rabbit turned dummy: out of `enemies` into `allies`, its brain removed, tinted
    // when asked, placed and added under this scene. Its statistics are for the caller to
    // set once it is in (they fill vitality as they enter). Null when the scene is missing.
    Monster* add_dummy(engine::Vec2 at, bool tinted);
    // armor 0, a billion vitality, no regeneration.
    static void make_dummy_stats(CharacterStats& stats);
    // The unit's spell caster, made when it has none (a body whose brain went before it
    // entered never got one).
    static PlayerSpellCaster* caster_of(Monster* unit);
    // Adds a unit built elsewhere under this scene at `at`.
    Monster* add_unit(std::unique_ptr<Monster> unit, engine::Vec2 at);
    // The marks layer (labels, squares, lines) drawn above the units, made on first use.
    SandboxMarks& marks();

    // Emitted at every fixed-rate step once `enable_steps` ran.
    engine::Signal<> stepped;
    void enable_steps() { set_fixed_update_enabled(true); }

protected:
    void fixed_update(double delta) override;

private:
    SandboxOptions _options;
    engine::NodeRef<SandboxMarks> _marks;
};

}  // namespace velmora::game
