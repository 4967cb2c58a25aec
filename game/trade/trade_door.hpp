#pragma once
// TradeDoor: the trade gate the network manager holds, answered from the TradeManager
// singleton (held by reference to its node). GameAssembly installs it. Main thread.
#include "engine/core/node_ref.hpp"
#include "game/net/trade_gate.hpp"
#include "game/trade/trade_manager.hpp"

namespace velmora::game {

class TradeDoor : public TradeGate {
public:
    explicit TradeDoor(TradeManager& trades) : _trades(&trades) {}
    bool peer_trading(int peer) const override {
        const TradeManager* t = _trades.get();
        return t && t->peer_trading(peer);
    }
    void cancel_for(int peer) override {
        if (TradeManager* t = _trades.get()) t->handle_peer_disconnected(peer);
    }
    void request_trade(int target, int sender) override {
        if (TradeManager* t = _trades.get()) t->try_trade_request(target, sender);
    }

private:
    engine::NodeRef<TradeManager> _trades;
};

}  // namespace velmora::game
