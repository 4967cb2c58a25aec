/*
 * Loads one texture for each row of `CURSOR_DATA`, under the same index, and hands the chosen one
 * with its hotspot to the pointer. `_current` remembers the type the pointer accepted, so asking
 * for it again costs nothing.
 */
#include "game/shell/cursor_manager.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/pointer_cursor.hpp"

namespace velmora::game {

namespace {
CursorManager* g_current = nullptr;
}

CursorManager::CursorManager(engine::PointerCursor& pointer) : Node(std::string(NODE_NAME)), _pointer(pointer) {
    for (size_t i = 0; i < CURSOR_DATA.size(); ++i) _textures[i] = engine::Texture::load(CURSOR_DATA[i].texture);
    g_current = this;
}

CursorManager::CursorManager() : CursorManager(engine::PointerCursor::shared()) {}

CursorManager::~CursorManager() {
    // A manager created later has taken over `g_current`; destroying an older one must leave it
    // alone.
    if (g_current == this) g_current = nullptr;
}

CursorManager* CursorManager::install(engine::NodeTree& tree) {
    if (auto* existing = dynamic_cast<CursorManager*>(tree.root()->find_child(NODE_NAME))) return existing;
    return tree.root()->add_child(std::make_unique<CursorManager>());
}

CursorManager* CursorManager::current() { return g_current; }

const std::shared_ptr<const engine::Texture>& CursorManager::texture(int type) const {
    // The method returns a reference, so the empty answer for a type out of range has to outlive
    // the call.
    static const std::shared_ptr<const engine::Texture> none;
    return type >= 0 && type < static_cast<int>(_textures.size()) ? _textures[static_cast<size_t>(type)] : none;
}

void CursorManager::set_cursor(int type) {
    if (type == _current || type < 0 || type >= static_cast<int>(CURSOR_DATA.size())) return;
    auto i = static_cast<size_t>(type);
    // `_current` changes only after the pointer takes the image, so a failed type is tried again
    // on the next call.
    if (!_textures[i] || !_pointer.set_arrow_image(_textures[i], CURSOR_DATA[i].hotspot)) return;
    _current = type;
}

void CursorManager::clear() {
    if (_current < 0) return;
    _current = -1;
    _pointer.clear_arrow_image();
}

}  // namespace velmora::game
