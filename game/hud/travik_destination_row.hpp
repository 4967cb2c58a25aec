#pragma once
// DestinationRow: one selectable row of the Travik window's list, a panel that emits
// `chosen` on a single left press and `confirmed` on a double one, with three looks:
// normal (its background, soft border), hover (lightened, stronger border; only while not
// selected) and selected (gold border). The window fills it and keeps no pointer to it
// across a rebuild. Client main thread.
#include <string>

#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/ui_panel.hpp"

namespace velmora::game {

class DestinationRow : public engine::UiPanel {
public:
    DestinationRow(std::string key, engine::Color background);

    const std::string key;
    bool selected() const { return _selected; }
    void set_selected(bool value);

    engine::Signal<> chosen;
    engine::Signal<> confirmed;

protected:
    bool handle_input(const engine::PlayerInput& event) override;
    void on_pointer_entered() override;
    void on_pointer_left() override;

private:
    void restyle();

    engine::Color _background;
    bool _selected = false;
    bool _hover = false;
};

}  // namespace velmora::game
