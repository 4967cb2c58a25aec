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
};

}  // namespace velmora::game
