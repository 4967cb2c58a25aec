#pragma once
// BotItemLink: an item of the bot's bag shown in its chat lines, as a player's link would.
// Made by the bot's main from its flag; `expand` runs on each chat line before it is sent.
// Headless client only.
//
//   --link=TEMPLATE  "{objet}" in a chat line becomes the link token of the first bag item of
//                    that template ("{i:UID}", which the server turns into the item's link)
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;

class BotItemLink {
public:
    static constexpr const char* PLACEHOLDER = "{objet}";

    BotItemLink(NetworkManager& network, const engine::CommandLine& args);

    std::string expand(std::string line) const;

private:
    NetworkManager& _network;
    std::optional<std::string> _template;
};

}  // namespace velmora::game
