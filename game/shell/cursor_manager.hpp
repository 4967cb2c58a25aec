#pragma once
// CursorManager: the cursor keeper. It replaces the picture of the mouse pointer's arrow
// with one of eight images (move, attack, interact, harvest, talk, loot, blocked, door),
// each with its hotspot, as the local avatar chooses from what lies under the mouse every
// frame, and gives the system's arrow back with `clear`. The images load when it is
// created. An always-present singleton that the game assembly creates with `install` in
// every role (without a window it only keeps the state); main thread.
#include <array>
#include <memory>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class NodeTree;
class PointerCursor;
class Texture;
}  // namespace velmora::engine

namespace velmora::game {

class CursorManager : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "CursorManager";
    enum Type : int { MOVE = 0, ATTACK = 1, INTERACT = 2, HARVEST = 3, TALK = 4, LOOT = 5, BLOCKED = 6, DOOR = 7 };
    struct CursorData {
        std::string_view texture;
        engine::Vec2 hotspot;
    };
    static constexpr std::array<CursorData, 8> CURSOR_DATA = {{
        {"Art/ui/cursors/cursor_move.png", {5, 3}},
        {"Art/ui/cursors/cursor_attack.png", {27, 3}},
        {"Art/ui/cursors/cursor_interact.png", {14, 4}},
        {"Art/ui/cursors/cursor_harvest.png", {27, 7}},
        {"Art/ui/cursors/cursor_talk.png", {4, 5}},
        {"Art/ui/cursors/cursor_loot.png", {16, 16}},
        {"Art/ui/cursors/cursor_blocked.png", {16, 16}},
        {"Art/ui/cursors/cursor_door.png", {16, 16}},
    }};

    explicit CursorManager(engine::PointerCursor& pointer);
    CursorManager();
    ~CursorManager() override;

    static CursorManager* install(engine::NodeTree& tree);
    static CursorManager* current();

    // Nothing for the type shown or a type outside the table.
    void set_cursor(int type);
    void clear();
    // -1 while the system's arrow shows.
    int current_type() const { return _current; }
    const std::shared_ptr<const engine::Texture>& texture(int type) const;

private:
    engine::PointerCursor& _pointer;
    std::array<std::shared_ptr<const engine::Texture>, CURSOR_DATA.size()> _textures;
    int _current = -1;
};

}  // namespace velmora::game
