#pragma once
// PartyDoor: the party directory the network manager and the dungeon manager hold, answered
// from the PartyManager singleton (held by reference to its node, so a door that outlives
// the tree answers like the neutral one). GameAssembly installs it. Main thread.
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/render/canvas.hpp"
#include "game/community/party_manager.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/net/party_directory.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

class PartyDoor : public PartyDirectory {
public:
    explicit PartyDoor(PartyManager& parties) : _parties(&parties) {}

    int instance_group(int peer) const override {
        const PartyManager* p = _parties.get();
        return p ? std::max(0, p->group_of(peer)) : 0;
    }
    int own_instance_group() const override {
        const PartyManager* p = _parties.get();
        return p ? std::max(0, p->my_group_id) : 0;
    }
    int party_of(int peer) const override {
        const PartyManager* p = _parties.get();
        return p ? p->group_of(peer) : -1;
    }
    std::vector<int> members_of(int peer) const override {
        const PartyManager* p = _parties.get();
        return p ? p->get_group_members(peer) : std::vector<int>{};
    }
    engine::Variant rows() const override {
        const PartyManager* p = _parties.get();
        return p ? p->rows() : engine::Variant::array();
    }
    void release(int peer) override {
        if (PartyManager* p = _parties.get()) p->handle_peer_disconnected(peer);
    }

    bool in_party() const override {
        const PartyManager* p = _parties.get();
        return p && p->my_group_id >= 0;
    }
    std::vector<int> own_members() const override {
        std::vector<int> out;
        const PartyManager* p = _parties.get();
        if (!p) return out;
        const int own = p->own_peer();
        for (const auto& [peer, name] : p->my_members)
            if (peer != own) out.push_back(peer);
        return out;
    }
    std::vector<MapSignal> live_signals() const override {
        std::vector<MapSignal> out;
        PartyManager* p = _parties.get();
        if (!p) return out;
        for (const PartyManager::LiveSignal& s : p->live_signals()) {
            const PartyManager::SignalRow* row = PartyManager::signal_info(s.id);
            if (!row) continue;
            const int kind = static_cast<int>(row - PartyManager::SIGNALS);
            out.push_back({p->signal_position(s), engine::Color(row->r, row->g, row->b), row->at_point, kind});
        }
        return out;
    }
    // The minimap draws a point signal's symbol as the signals overlay does.
    void draw_signal_glyph(engine::Canvas& canvas, engine::Vec2 centre, double radius,
                           const MapSignal& signal) const override {
        const std::string_view id = signal.kind >= 0 && signal.kind < 8 ? PartyManager::SIGNALS[signal.kind].id : "";
        PartySignalsOverlay::draw_glyph(canvas, id, centre, radius, signal.color);
    }

    // A click on another player's visible name plate opens the party menu of that player.
    bool nameplate_click(engine::Node* other, engine::Vec2 point) override {
        auto* avatar = dynamic_cast<PlayerCharacter*>(other);
        if (!avatar || !open_menu || avatar->authority_peer() <= 0) return false;
        const NicknameBackground* plate = avatar->nameplate();
        if (!plate || !plate->is_visible()) return false;
        if (!plate->plate_rect().has_point(point - avatar->global_position())) return false;
        open_menu(*avatar, avatar->authority_peer(), avatar->character_name);
        return true;
    }
    // Opens the party menu (the HUD's PartyContextMenu), filled in by the assembly.
    std::function<void(engine::Node& avatar, int peer, const std::string& name)> open_menu;

private:
    engine::NodeRef<PartyManager> _parties;
};

}  // namespace velmora::game
