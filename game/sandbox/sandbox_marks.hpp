#pragma once
// SandboxMarks: what a developer scene writes and draws over its units: text labels,
// filled squares and open polylines, in the scene's coordinates, above everything else
// of the scene (z 50). Drawing only; main thread, clients (the server never draws).
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::game {

class SandboxMarks : public engine::WorldNode {
public:
    static constexpr int Z = 50;
    SandboxMarks();

    void label(engine::Vec2 at, std::string text, double size, engine::Color color = {1, 1, 1, 1});
    void square(engine::Vec2 centre, double side, engine::Color color);
    void polyline(std::vector<engine::Vec2> points, engine::Color color, double width);
    size_t label_count() const { return _labels.size(); }

protected:
    void draw(engine::Painter& painter) override;

private:
    struct Label {
        engine::Vec2 at;
        std::string text;
        double size;
        engine::Color color;
    };
    struct Square {
        engine::Vec2 centre;
        double side;
        engine::Color color;
    };
    struct Line {
        std::vector<engine::Vec2> points;
        engine::Color color;
        double width;
    };
    std::vector<Label> _labels;
    std::vector<Square> _squares;
    std::vector<Line> _lines;
};

}  // namespace velmora::game
