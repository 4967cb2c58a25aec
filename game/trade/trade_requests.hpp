#pragma once
// TradeRequests: what the bank and the auction house share around their requests: a
// client's call to the server, the per-peer interval between two requests of one kind, and
// the bag kept whole so that a change that does not reach the disk puts it back. Main
// thread, every peer (the calls on clients, the rest on the server).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

class TradeRequests {
public:
    TradeRequests() = delete;

    // A remote call from a client to the server; false when there is no server to call.
    template <class... A>
    static bool send_to_server(engine::Node* from, const char* method, const A&... args) {
        engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
        if (!s || !s->has_transport() || s->is_server()) return false;
        return s->call_remote_to(engine::Transport::SERVER_PEER, from, method, args...);
    }

    // True (and nothing noted) when the peer's last request of this kind came less than
    // `interval` ms before `now`; otherwise `now` is noted.
    static bool paced(std::unordered_map<int, int64_t>& last, int peer, int64_t now, int64_t interval) {
        auto it = last.find(peer);
        if (it != last.end() && now >= it->second && now - it->second < interval) return true;
        last[peer] = now;
        return false;
    }

    // What the bag holds, to be put back whole.
    struct KeptBag {
        PlayerInventory* bag;
        std::vector<ItemData> items;
        int64_t sivres;
        explicit KeptBag(PlayerInventory& b) : bag(&b), items(b.items), sivres(b.sivres) {}
        void restore() const {
            bag->items = items;
            bag->sivres = sivres;
            bag->inventory_changed.emit();
        }
    };
};

}  // namespace velmora::game
