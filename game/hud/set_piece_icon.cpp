/*
 * Draws one set piece scaled to fit its square, tinted and crossed out when it is not worn;
 * setup() stores the state and asks for the redraw.
 */
#include "game/hud/set_piece_icon.hpp"

#include <algorithm>

#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

SetPieceIcon::SetPieceIcon() : UiControl("SetPieceIcon") { set_requested_minimum(engine::Vec2(SIZE, SIZE)); }

void SetPieceIcon::setup(std::shared_ptr<const engine::Texture> icon, const std::string& item_name, bool equipped) {
    _missing = !equipped;
    _icon = std::move(icon);
    set_tooltip(equipped ? item_name : Loc::fill(Loc::t("%s (non équipé)"), {item_name}));
    queue_redraw();
}

void SetPieceIcon::draw_control(engine::Canvas& canvas) {
    const engine::Vec2 s = size();
    if (_icon) {
        // Aspect kept, centred.
        const engine::Vec2 t = _icon->size();
        // The smaller ratio keeps the whole icon visible: an 80x40 icon in a 40x40 control gives
        // 0.5, so it is drawn 40x20, 10 below the top. An empty texture gives 0 instead of a
        // division by zero.
        const double k = t.x > 0 && t.y > 0 ? std::min(s.x / t.x, s.y / t.y) : 0.0;
        const engine::Vec2 shown = t * k;
        canvas.draw_texture(_icon, engine::Rect((s - shown) * 0.5, shown), engine::Rect(),
                            _missing ? MISSING_TINT : engine::Color(1, 1, 1));
    }
    if (!_missing) return;
    // At a width of 40 the margin is 6, so the strokes run between 6 and 34.
    const double m = s.x * 0.15;
    canvas.draw_line(engine::Vec2(m, m), engine::Vec2(s.x - m, s.y - m), CROSS_COLOR, 4);
    canvas.draw_line(engine::Vec2(s.x - m, m), engine::Vec2(m, s.y - m), CROSS_COLOR, 4);
}

}  // namespace velmora::game
