/*
 * Keeps lists of text, squares and lines and paints them again from those lists whenever the node
 * is drawn. Adding a mark stores it and asks for a redraw; marks pile up, as the class has no way
 * to remove one.
 */
#include "game/sandbox/sandbox_marks.hpp"

#include <sstream>

#include "engine/math/rect.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/painter.hpp"

namespace velmora::game {

SandboxMarks::SandboxMarks() : engine::WorldNode("Marks") { set_z_index(Z); }

void SandboxMarks::label(engine::Vec2 at, std::string text, double size, engine::Color color) {
    _labels.push_back({at, std::move(text), size, color});
    queue_redraw();
}

void SandboxMarks::square(engine::Vec2 centre, double side, engine::Color color) {
    _squares.push_back({centre, side, color});
    queue_redraw();
}

void SandboxMarks::polyline(std::vector<engine::Vec2> points, engine::Color color, double width) {
    _lines.push_back({std::move(points), color, width});
    queue_redraw();
}

void SandboxMarks::draw(engine::Painter& painter) {
    // Lines go first, then squares, then labels, so text stays readable over the shapes. A
    // polyline of fewer than two points draws nothing.
    for (const Line& l : _lines)
        for (size_t i = 1; i < l.points.size(); ++i) painter.draw_line(l.points[i - 1], l.points[i], l.color, l.width);
    for (const Square& s : _squares)
        painter.fill_rect(engine::Rect(s.centre.x - s.side / 2.0, s.centre.y - s.side / 2.0, s.side, s.side), s.color);
    for (const Label& l : _labels) {
        engine::TextStyle style;
        // The font size loses its fraction while the line step below keeps it: 12.5 draws at 12
        // and advances by 15.
        style.size = static_cast<int>(l.size);
        style.color = l.color;
        // One line per line break: the painter draws a single line at a time.
        std::istringstream lines(l.text);
        std::string line;
        double y = l.at.y;
        while (std::getline(lines, line)) {
            painter.draw_text(line, {l.at.x, y}, style);
            y += l.size * 1.2;
        }
    }
}

}  // namespace velmora::game
