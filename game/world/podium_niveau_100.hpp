#pragma once
// PodiumNiveau100: the podium of the first three characters to reach level 100, placed in a
// zone. Each of its three steps carries a metal statue of its character (gold, silver,
// bronze: the character's still figure through the engine's metal statue effect) and a name
// plaque above the head; an empty place shows "?". It asks the server's podium once on
// entering and is rebuilt whole on every podium push; it writes nothing. Offline it stays
// empty, and on the dedicated server it does nothing at all. Main thread, clients.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class PodiumNiveau100 : public engine::WorldNode {
public:
    static constexpr const char* CLASS_NAME = "PodiumNiveau100";
    static constexpr int PLACES = 3;

    struct Metal {
        engine::Color light;
        engine::Color dark;
        engine::Color plaque;
    };
    using C = engine::Color;
    static constexpr std::array<Metal, PLACES> METALS{
        Metal{C(0.98, 0.76, 0.22, 1), C(0.3, 0.16, 0.02, 1), C(1.0, 0.84, 0.3, 1)},     // gold
        Metal{C(0.9, 0.92, 0.96, 1), C(0.22, 0.24, 0.3, 1), C(0.86, 0.9, 0.96, 1)},     // silver
        Metal{C(0.82, 0.48, 0.24, 1), C(0.22, 0.08, 0.02, 1), C(0.92, 0.6, 0.34, 1)}};  // bronze
    static constexpr engine::Vec2 VIEW_SIZE{120, 170};
    static constexpr engine::Vec2 FEET_AT{60, 160};
    static constexpr double STATUE_SCALE = 1.4;
    static constexpr double SHINE = 0.18;
    static constexpr engine::Vec2 PLAQUE_SIZE{140, 24};
    static constexpr int PLAQUE_OUTLINE = 4;
    static constexpr engine::Color PLAQUE_OUTLINE_COLOR{0.1, 0.07, 0.03, 1};
    static constexpr int EMPTY_PLAQUE_SIZE = 20;
    static constexpr int NAME_PLAQUE_SIZE = 12;
    static constexpr double PLAQUE_GAP = 15.0;
    static constexpr std::array<engine::Vec2, PLACES> DEFAULT_TOPS{engine::Vec2(0, -49), engine::Vec2(-37.7, -43.7),
                                                                   engine::Vec2(37.7, -25.8)};

    struct Plaque {
        std::string text;
        int size = EMPTY_PLAQUE_SIZE;
        engine::Color color;
        engine::Vec2 top_left;  // local to the podium
    };
    struct Statue {
        std::shared_ptr<const engine::Texture> picture;  // the figure in metal
        engine::Rect rect;                               // where it is drawn, local
    };

    explicit PodiumNiveau100(std::string name = CLASS_NAME);

    // The top point of each step, relative to the podium, places 1 to 3.
    void set_tops(const std::array<engine::Vec2, PLACES>& tops) { _tops = tops; }
    const std::array<engine::Vec2, PLACES>& tops() const { return _tops; }

    // Rebuilds every place from podium entries {name, class_id, gender, equipped}, in the
    // order the characters reached level 100 (extra entries are ignored).
    void show_podium(const engine::Variant& entries);
    const Plaque& plaque(int place) const { return _plaques.at(static_cast<size_t>(place)); }
    const std::optional<Statue>& statue(int place) const { return _statues.at(static_cast<size_t>(place)); }

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void draw(engine::Painter& painter) override;

private:
    // The statue of `entry` for place `place`, and its head line (podium-local y); nothing
    // when the class has no picture.
    std::optional<Statue> build_statue(const engine::Variant& entry, int place, engine::Vec2 top, double& head_line);

    std::array<engine::Vec2, PLACES> _tops = DEFAULT_TOPS;
    std::array<Plaque, PLACES> _plaques;
    std::array<std::optional<Statue>, PLACES> _statues;
    bool _started = false;
};

}  // namespace velmora::game
