#include "game/data/reserved_names.hpp"

#include "game/text/chat_text.hpp"

namespace velmora::game {

namespace {

// Spaces around the name, the no-break one included: a name that prints as the server's
// must be refused like it.
std::u32string trimmed(std::u32string text) {
    const auto space = [](char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0; };
    while (!text.empty() && space(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && space(text[first])) ++first;
    return text.substr(first);
}

}  // namespace

bool ReservedNames::is_reserved(std::string_view name) {
    return trimmed(ChatText::folded(name)) == ChatText::folded(SERVER_TIP_SENDER);
}

}  // namespace velmora::game
