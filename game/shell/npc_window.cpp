/*
 * Runs a window's life around two guards: a flag lets the frame be built once, and a remembered
 * context pointer keeps reopening from connecting signals twice.
 */
#include "game/shell/npc_window.hpp"

#include "game/shell/npc_ui.hpp"

namespace velmora::game {

NpcWindow::NpcWindow(std::string name) : UiControl(std::move(name)) {
    // The parameter is already moved from, hence `this->name()`; "Shop" becomes "ShopMenu",
    // "ShopMenu" stays.
    if (!this->name().ends_with(NAME_SUFFIX)) set_name(this->name() + std::string(NAME_SUFFIX));
    place_at(AnchorPreset::Whole);
    hide();
}

void NpcWindow::on_enter_tree() {
    UiControl::on_enter_tree();
    if (_built) return;
    _built = true;
    build_frame();
}

void NpcWindow::close() {
    hide();
    on_closed();
}

void NpcWindow::toggle(const std::function<void()>& open) {
    if (is_visible())
        close();
    else if (open)
        open();
}

NpcWindow::~NpcWindow() {
    for (auto& c : _connections) c.disconnect();
}

void NpcWindow::show_opened() {
    show();
    NpcUI::fade_in(this);
}

void NpcWindow::bind_context(const void* context,
                             const std::function<void(std::vector<engine::Connection>&)>& connect) {
    // Null never counts as bound, so passing it drops the old connections and makes none.
    if (_bound && context == _context) return;
    for (auto& c : _connections) c.disconnect();
    _connections.clear();
    _context = context;
    _bound = context != nullptr;
    if (context && connect) connect(_connections);
}

}  // namespace velmora::game
