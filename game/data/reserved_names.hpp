#pragma once
// ReservedNames: the names no player's character may bear, so that nobody can speak as the
// server. Every server broadcast goes out as a global line from SERVER_TIP_SENDER, and
// clients treat such lines as the server's own: the character-name check and the global
// talk both ask here. Static, every peer.
#include <string_view>

namespace velmora::game {

class ReservedNames {
public:
    ReservedNames() = delete;

    static constexpr std::string_view SERVER_TIP_SENDER = "Velmora";
    static constexpr const char* RESERVED_MESSAGE = "Ce nom est réservé.";

    // True for the server's sender name in any letter case, with or without zero-width and
    // format characters or surrounding spaces.
    static bool is_reserved(std::string_view name);
};

}  // namespace velmora::game
