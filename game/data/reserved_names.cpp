#include "game/data/reserved_names.hpp"

#include "game/text/chat_text.hpp"

namespace velmora::game {

bool ReservedNames::is_reserved(std::string_view name) {
    return ChatText::folded(ChatText::strip(name)) == ChatText::folded(SERVER_TIP_SENDER);
}

}  // namespace velmora::game
