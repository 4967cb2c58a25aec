#pragma once
// TradeGate: what the rest of the server asks of the trades between players: whether a
// peer has one open (the status export), and the cancel of its open trade when its
// character is released. The network manager holds the one the assembly installs; this
// neutral one knows no trade. Main thread, server side.

namespace velmora::game {

class TradeGate {
public:
    virtual ~TradeGate() = default;
    virtual bool peer_trading(int peer) const {
        (void)peer;
        return false;
    }
    // The peer's character is released: its open trade is cancelled, its items given back.
    virtual void cancel_for(int peer) { (void)peer; }
    // A trade request by name from the chat line: the same worker as the trade button.
    virtual void request_trade(int target, int sender) {
        (void)target;
        (void)sender;
    }
};

}  // namespace velmora::game
