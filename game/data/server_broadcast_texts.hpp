#pragma once
// ServerBroadcastTexts: the texts the dedicated server repeats to everyone on its timers (the
// tip, the community invitation, the group reminder, the one-account rule) and the list of
// the automatic ones, which a client recognises by comparing a received server line with
// its own copy, so server and client builds carry these very texts. The invite link is the
// build setting VELMORA_COMMUNITY_INVITE_URL. Static, every peer.
#include <array>
#include <string>
#include <string_view>

#ifndef VELMORA_COMMUNITY_INVITE_URL
#define VELMORA_COMMUNITY_INVITE_URL "https://discord.gg/velmora"
#endif

namespace velmora::game {

class ServerBroadcastTexts {
public:
    ServerBroadcastTexts() = delete;

    static constexpr std::string_view DISCORD_URL = VELMORA_COMMUNITY_INVITE_URL;
    // The addresses the chat panel turns into links that open in the browser.
    static constexpr std::array<std::string_view, 1> CLICKABLE_URLS = {DISCORD_URL};
    static constexpr std::array<const char*, 1> SERVER_TIPS = {
        "Version navigateur : si tes sorts se lancent mal, va dans Options > Réglages pour changer les touches des "
        "sorts (Raccourcis) et/ou décocher « Approche auto vers la cible si hors de portée ».",
    };
    static constexpr const char* DISCORD_TEMPLATE =
        "Rejoins le Discord de Velmora pour discuter avec les autres joueurs, signaler un bug ou suivre les "
        "nouveautés : %s";
    static constexpr const char* GROUP_HELP_MESSAGE =
        "Pour jouer en groupe (6 joueurs max) : appuie sur P pour afficher les pseudos, clique sur celui d'un joueur "
        "puis sur « Inviter dans le groupe ». Tu peux aussi inviter depuis le bouton Social (4e rond du HUD). En "
        "groupe dans la même zone, l'expérience est partagée et chacun a son propre butin. Parle à ton groupe avec "
        "/p.";
    static constexpr const char* RULE_MESSAGE =
        "Depuis l'arrivée du mode héros, le multi-compte est interdit : un seul compte par joueur. Les comptes qui "
        "ne respectent pas cette règle seront suspendus.";

    // The invitation with the link filled in.
    static const std::string& discord_message();
    // One of the tips, the invitation or the group reminder (the rule reminder is not).
    static bool is_automatic(std::string_view text);
};

}  // namespace velmora::game
