/*
 * Reads a slash line, isolates the command word and hands the rest to the service that carries it
 * out. Player commands are tried first; a word none of them takes goes to run_staff_command, which
 * checks the sender's rights, and a word unknown there too is answered as unknown. Moderation
 * supplies the CommandContext that this class, AdminCommands and CharacterTransfer share. The help
 * texts are plain tables, sent according to the same rights.
 */
#include "game/community/chat_commands.hpp"

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_service.hpp"
#include "game/community/moderation.hpp"
#include "game/community/party_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

using engine::format_text;

// chat_help sends one chat line per entry; neighbouring literals with no comma between them join
// into one. The size in the type has to follow the list: too small does not compile, and too large
// leaves a null pointer to be sent.
const std::array<const char*, 11> ChatCommands::CHAT_HELP = {
    "/p message : écrire à ton groupe",
    "/w Nom message : message privé (nom entre guillemets s'il contient des espaces)",
    "/r message : répondre au dernier message privé reçu",
    "/g message : écrire à tous les joueurs connectés, toutes zones confondues",
    "/kill : mourir sur place (personnage coincé) — réapparition à ta dernière statue, comme une mort normale",
    "/dps 10 : mesurer tes dégâts par seconde sur 10 secondes (de 1 à 60), à partir de ton prochain coup",
    "/ignorer Nom : ne plus recevoir ses invitations de groupe, demandes d'échange et messages (refaire /ignorer Nom "
    "ou /designorer Nom pour annuler)",
    "/ignores : voir la liste des joueurs que tu ignores",
    "/inviter Nom : inviter un joueur connecté dans ton groupe  |  /echanger Nom : lui proposer un échange",
    "Clic sur un pseudo dans le chat : message privé, invitation de groupe, échange ou ignorer",
    "Maj+clic sur un objet de ton inventaire : le montrer dans le chat (survol ou clic pour voir ses stats)",
};

const std::array<const char*, 2> ChatCommands::CHAT_MOD_HELP = {
    "[Modo] /mute Nom 3 [raison] : empêcher un joueur d'écrire dans le chat pendant 3 heures (24 au maximum)",
    "[Modo] /kick Nom 3 [raison] : expulser un joueur du serveur pendant 3 heures (24 au maximum)",
};

// These lines only describe. A new command also needs its word in ADMIN_WORDS and a branch in
// run_staff_command.
const std::array<const char*, 17> ChatCommands::CHAT_ADMIN_HELP = {
    "[Admin] /tp Nom : te téléporter auprès d'un joueur",
    "[Admin] /tphere Nom : téléporter un joueur auprès de toi",
    "[Admin] /tpzone [Nom] Zone : téléporter (toi, ou un joueur) au point d'arrivée d'une zone, ex. /tpzone zelunga "
    "ou /tpzone Brisquet fungus",
    "[Admin] /give Nom xp 5000  |  /give Nom sivres 1000  |  /give Nom item Nom de l'objet [quantité]  |  /give Nom "
    "parangon 5",
    "[Admin] Cosmétiques : /give Nom item cosmetique corvelin (fichiers de Items/cosmetiques)",
    "[Admin] /titre Nom Texte du titre : donner un titre (texte libre, 40 caractères max.)",
    "[Admin] /retirertitre Nom Texte du titre : retirer un titre  |  /titres Nom : voir ses titres",
    "[Admin] Nom avec des espaces : entre guillemets, ex. /titre \"Nom Composé\" Champion d'Morbel",
    "[Admin] /maintenance on [message] : seuls les admins peuvent se connecter  |  /maintenance off : rouvrir  |  "
    "/maintenance : état",
    "[Admin] /spawn \"Nom du monstre\" [nombre] : fait apparaître un monstre à 100 px de toi (ex. /spawn \"wa "
    "clovvit\" 3)",
    "[Admin] /killall : tue tous les monstres de ta zone (sans butin ni xp)",
    "[Admin] /ban Nom [raison] : bannir définitivement le compte d'un joueur  |  /unban Nom : lever le bannissement",
    "[Admin] /unmute Nom  |  /unkick Nom : lever un mute ou une expulsion",
    "[Admin] /moderateur Nom : nommer modérateur  |  /retirermoderateur Nom : retirer ce statut  |  /moderateurs : "
    "la liste",
    "[Admin] /ip Nom : adresses IP d'un compte et comptes qui les partagent  |  /multi : adresses utilisées par "
    "plusieurs comptes",
    "[Admin] /ipok Nom : autoriser (ou retirer) un compte à jouer depuis une IP déjà en jeu (un seul compte par IP)  "
    "|  /ipok : la liste",
    "[Admin] /transfert CompteSource \"Nom du personnage\" CompteDestination : déplacer un personnage (équipement, "
    "sac, sivres) vers un autre compte ; la banque reste",
};

// AdminCommands and CharacterTransfer keep references to moderation's context, so that context
// must outlive this object.
ChatCommands::ChatCommands(Moderation& moderation)
    : _moderation(moderation), _admin(moderation.context()), _transfer(moderation.context()) {}

// Expects text to begin with its slash, which is cut off without being looked at; an empty text
// would make substr throw. The first branch that matches ends the method, so order matters if two
// branches ever share a word.
void ChatCommands::run_chat_command(const std::string& text, int sender, PlayerCharacter& avatar) {
    // For /tp Anna the space is at 3, so the two characters from position 1 give tp. With no
    // space, everything after the slash is the word and the rest is empty.
    const size_t space = text.find(' ');
    const std::string typed =
        ChatText::lowered(text.substr(1, space == std::string::npos ? std::string::npos : space - 1));
    // Accents are read off the word, so "/Échanger" and "/echanger" are one command.
    const std::string word = ItemFilterBar::fold(typed);
    const std::string rest = space == std::string::npos ? std::string() : ChatText::strip(text.substr(space + 1));
    // Holds the first name alone, so commands that need one name ignore what follows: /inviter
    // Anna vite invites Anna.
    const std::string first_name = ChatService::split_name_argument(rest).first;
    ChatService& chat = _moderation.context().chat;
    if (word == "aide" || word == "help" || word == "?") return chat_help(sender);
    if (word == "p" || word == "groupe" || word == "party") return chat.chat_party(rest, sender, avatar);
    if (word == "g" || word == "global") return chat.chat_global(rest, sender, avatar);
    if (word == "kill" || word == "suicide") return chat_kill(sender, avatar);
    // Splits again to keep the message, which first_name leaves out.
    if (word == "w" || word == "whisper" || word == "mp") {
        auto [name, message] = ChatService::split_name_argument(rest);
        return chat.chat_whisper(name, message, sender, avatar);
    }
    if (word == "ignorer" || word == "ignore") return chat.chat_ignore(first_name, sender, avatar, true);
    if (word == "designorer" || word == "unignore") return chat.chat_ignore(first_name, sender, avatar, false);
    // The empty name stands for the list, so /ignorer with no name makes the same call as
    // /ignores.
    if (word == "ignores" || word == "ignorelist") return chat.chat_ignore("", sender, avatar, true);
    if (word == "inviter" || word == "invite") return chat_invite_or_trade(true, first_name, sender, avatar);
    if (word == "echanger" || word == "trade") return chat_invite_or_trade(false, first_name, sender, avatar);
    // The damage meter runs on the client; a client that sends it anyway is not answered.
    if (word == "dps") return;
    // True means the word was a staff command, even one refused for lack of rights, so the unknown
    // answer is left to words nobody handles. That answer quotes typed, which still has its
    // accents, not the folded word.
    if (run_staff_command(word, rest, sender, avatar)) return;
    chat.deliver_error_message(sender, format_text(UNKNOWN_COMMAND, typed.c_str()));
}

// The word arrives lowercased and with its accents folded, so the comparisons here use plain
// letters. The result says whether the word was recognised, not whether the command succeeded.
bool ChatCommands::run_staff_command(const std::string& word, const std::string& rest, int sender,
                                     PlayerCharacter& avatar) {
    CommandContext& context = _moderation.context();
    // Tested ahead of the administrator list because these two ask for the moderator right
    // instead.
    if (word == "mute" || word == "kick") {
        if (!context.is_moderator(sender))
            context.refuse(sender, MODERATORS_ONLY);
        else
            _moderation.moderate_timed(word, rest, sender);
        return true;
    }
    // Gate for the chain below: a branch whose word is absent here is not reached, and a word
    // listed without a branch would be swallowed in silence, since the method still returns true.
    static const char* const ADMIN_WORDS[] = {
        "tp",          "tphere",  "tpzone", "give",  "titre",     "retirertitre", "titres",     "maintenance",
        "spawn",       "killall", "ban",    "unban", "unmute",    "unkick",       "moderateur", "retirermoderateur",
        "moderateurs", "ip",      "multi",  "ipok",  "transfert",
    };
    // Decided before the rights check, so a mistyped word is reported as unknown, not as
    // forbidden.
    if (std::find(std::begin(ADMIN_WORDS), std::end(ADMIN_WORDS), word) == std::end(ADMIN_WORDS)) return false;
    if (!context.is_admin(sender)) {
        context.refuse(sender, ADMINS_ONLY);
        return true;
    }
    // For the commands that take one name; those with more arguments get the whole rest to parse.
    const std::string first_name = ChatService::split_name_argument(rest).first;
    IpLog& ip = _moderation.ip_log();
    // Paired words share one method and pass a flag for the direction. In the sanction branch,
    // substr(2) drops the un, so unban, unmute and unkick reach admin_lift_sanction as ban, mute
    // and kick.
    if (word == "tp" || word == "tphere")
        _admin.admin_teleport(word == "tphere", first_name, sender, avatar);
    else if (word == "tpzone")
        _admin.admin_teleport_zone(rest, sender, avatar);
    else if (word == "give")
        _admin.admin_give(rest, sender);
    else if (word == "titre" || word == "retirertitre")
        _admin.admin_title(word == "titre", rest, sender);
    else if (word == "titres")
        _admin.admin_list_titles(first_name, sender);
    else if (word == "maintenance")
        _moderation.broadcasts().admin_maintenance(rest, sender);
    else if (word == "spawn")
        _admin.admin_spawn(rest, sender, avatar);
    else if (word == "killall")
        _admin.admin_kill_all(sender, avatar);
    else if (word == "ban")
        _moderation.admin_ban(rest, sender);
    else if (word == "unban" || word == "unmute" || word == "unkick")
        _moderation.admin_lift_sanction(word.substr(2), first_name, sender);
    else if (word == "moderateur" || word == "retirermoderateur")
        _moderation.admin_set_moderator(word == "moderateur", first_name, sender);
    else if (word == "moderateurs")
        _moderation.admin_list_moderators(sender);
    else if (word == "ip")
        ip.admin_ip(first_name, sender);
    else if (word == "multi")
        ip.admin_multi(sender);
    else if (word == "ipok")
        ip.admin_ip_exception(first_name, sender);
    else if (word == "transfert")
        _transfer.admin_transfer_character(rest, sender);
    return true;
}

void ChatCommands::chat_help(int sender) {
    CommandContext& context = _moderation.context();
    for (const char* line : CHAT_HELP) context.tell(sender, line);
    // The two rights are asked separately, so a sender holding both receives both blocks after the
    // common one.
    if (context.is_moderator(sender))
        for (const char* line : CHAT_MOD_HELP) context.tell(sender, line);
    if (context.is_admin(sender))
        for (const char* line : CHAT_ADMIN_HELP) context.tell(sender, line);
}

void ChatCommands::chat_kill(int sender, PlayerCharacter& avatar) {
    CommandContext& context = _moderation.context();
    CharacterStats* stats = avatar.stats();
    // Death is flagged on both the stats and the avatar. Either flag refuses, as do missing stats,
    // so kill_self does not run on a character already dead.
    if (!stats || stats->is_dead || avatar.is_dead) return context.refuse(sender, "Tu es déjà mort.");
    stats->kill_self();
    context.tell(sender, "Tu t'es donné la mort : réapparition à ta dernière statue dans quelques secondes.");
}

void ChatCommands::chat_invite_or_trade(bool invite, const std::string& target_name, int sender,
                                        PlayerCharacter& avatar) {
    CommandContext& context = _moderation.context();
    if (target_name.empty())
        return context.refuse(sender, invite ? "Utilisation : /inviter Nom" : "Utilisation : /echanger Nom");
    const std::vector<PlayerCharacter*> named = context.online_named(target_name);
    if (named.empty()) {
        // The loop returns on its first pass: it picks the first hero of that name to explain the
        // refusal, and falls through to the nobody-online answer when there is none.
        for (PlayerCharacter* hero : context.chat.heroes_named(target_name))
            return context.refuse(sender, format_text("%s est un héros : on ne peut ni échanger avec lui ni l'inviter.",
                                                      hero->character_name.c_str()));
        return context.refuse(sender, format_text(CommandContext::NOBODY_ONLINE, target_name.c_str()));
    }
    // A null target, or the sender's own avatar, ends the command with no message from this
    // method.
    PlayerCharacter* target = context.online_player(target_name, sender);
    if (!target || target == &avatar) return;
    // Parties and trades address players by peer, so the avatar found by name is turned into its
    // peer first.
    const int target_peer = NetworkManager::peer_of(target);
    if (invite) {
        // With no party manager for this network, the invitation is dropped.
        if (PartyManager* parties = PartyManager::of(&context.network)) parties->try_invite(target_peer, sender);
        return;
    }
    context.network.trades().request_trade(target_peer, sender);
}

}  // namespace velmora::game
