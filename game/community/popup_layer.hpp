#pragma once
// PopupLayer: a full-screen layer holding one small panel (a menu at the mouse) over a
// catcher that takes any press outside the panel and closes the layer. The chat's name menu
// and the party roster's member menu are built in its panel. Main thread, clients.
#include <string>

#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class UiBox;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class PopupLayer : public engine::UiControl {
public:
    // The panel's top-left corner at `at` (view pixels); its column is named `column_name`.
    PopupLayer(std::string name, engine::Vec2 at, const std::string& column_name);
    engine::UiPanel* panel() const { return _panel; }
    engine::UiBox* column() const { return _column; }
    // Frees the layer at the end of the frame.
    void close();

private:
    engine::UiPanel* _panel = nullptr;
    engine::UiBox* _column = nullptr;
};

}  // namespace velmora::game
