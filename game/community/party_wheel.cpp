/*
 * Supplies the party-specific parts of a radial wheel: when it opens, which sectors it offers, how
 * they look and what a choice does. The base class handles the input once the wheel is open, then
 * calls back with the chosen sector, whose id goes to the party manager together with the world
 * point kept at opening.
 */
#include "game/community/party_wheel.hpp"

#include "game/community/party_manager.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

PartyWheel::PartyWheel() : RadialWheel(NODE_NAME, OUTER_RADIUS) {}

bool PartyWheel::on_input_after_ui(const engine::PlayerInput& event) {
    // An open wheel is left to the base class, which sees input before the interface does; this
    // handler deals with opening alone.
    if (is_open() || !event.is_mouse_press(engine::MouseButton::Middle) || over_interface()) return false;
    const NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || !PartyManager::of(this)) return false;
    open_at(event.position);
    return true;
}

std::vector<RadialWheel::Sector> PartyWheel::build_sectors() {
    std::vector<Sector> out;
    // The table's order fixes the positions: its first row becomes the sector at the top.
    for (const PartyManager::SignalRow& row : PartyManager::SIGNALS)
        out.push_back({row.id, row.label, engine::Color(row.r, row.g, row.b), true});
    return out;
}

void PartyWheel::confirm(const Sector& sector) {
    // The wheel is already closed at this point, but closing does not reset the world point.
    if (PartyManager* parties = PartyManager::of(this)) parties->request_signal(sector.id, world_point());
}

void PartyWheel::draw_sector_face(engine::Canvas& canvas, const Sector& sector, engine::Vec2 label_point) {
    const PartyManager::SignalRow* row = PartyManager::signal_info(sector.id);
    engine::Vec2 text_at = label_point;
    // Signals placed on the ground show their symbol above the label, which moves down to make
    // room; the others have a label alone, centred in the sector.
    if (row && row->at_point) {
        PartySignalsOverlay::draw_glyph(canvas, sector.id, label_point - engine::Vec2(0, 15), 12, sector.color);
        text_at = label_point + engine::Vec2(0, 13);
    }
    PartySignalsOverlay::draw_centered_text(canvas, "", Loc::t(sector.label), text_at, LABEL_SIZE, CREAM);
}

}  // namespace velmora::game
