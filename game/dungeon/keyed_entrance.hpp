#pragma once
// KeyedEntrance: what the dungeon manager asks of a gatekeeper whose key use the server
// accepted: carry the player in. Gatekeepers implement it and stand in group GROUP; the
// dungeon manager's answer handler finds them there by node name. Client main thread.
namespace velmora::game {

class KeyedEntrance {
public:
    static constexpr const char* GROUP = "npcs";

    virtual ~KeyedEntrance() = default;
    virtual void enter_after_key() = 0;
};

}  // namespace velmora::game
