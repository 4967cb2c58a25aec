#pragma once
// CharacterRoster: the server's index of hosted characters (one summary per record file),
// kept by the network manager. The save manager tells it about every record it writes into
// and removes from the hosted-saves folder, only after the file operation succeeded. Server
// only, main thread.
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CharacterRoster {
public:
    virtual ~CharacterRoster() = default;
    virtual void roster_note(const std::string& id, const engine::Variant& record) = 0;
    virtual void roster_forget(const std::string& id) = 0;
};

}  // namespace velmora::game
