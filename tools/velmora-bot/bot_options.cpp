/*
 * Holds the bot's command-line options as constant tables and lays them out as the help text.
 * Options sit in themed arrays, GROUPS gives each array its heading, and help_text walks the
 * groups in order. The same groups are handed out through groups(), so both views come from one
 * set of rows. Nothing here reads an argument: a row describes a flag, and the code that acts on
 * it looks the flag up by name.
 */
#include "tools/velmora-bot/bot_options.hpp"

#include <algorithm>
#include <array>

namespace velmora::game {

namespace {

using Option = BotOptions::Option;

// A row is the flag, the form of its value and its meaning; an empty value form marks a flag that
// takes none. Defaults quoted in the meanings are words only, so editing "default 15" here changes
// the help and not the wait. Each array's size is deduced from its rows, so a new row needs no
// count to be updated.
constexpr std::array CONNECTION = {
    Option{"--help", "", "print this table and exit"},
    Option{"--server", "ws://HOST:PORT", "the server to connect to (required)"},
    Option{"--user-dir", "DIR", "the bot's own user folder (default: velmora-bot in the temporary folder)"},
    Option{"--version", "TEXT", "claim this game version in the version check instead of the bot's own"},
    Option{"--timeout", "SECONDS", "give up with status 3 when the steps are not done by then (default 15)"},
    Option{"--stay", "SECONDS", "stay connected until SECONDS after the start, whatever the steps did"},
    Option{"--source", "ADDRESS", "connect from this local address (a loopback one, for many bots on one machine)"},
};

// Some rows serve several flags: --email and the mailed code also belong to --convert, which is
// listed among the steps below. A change to how the code is obtained therefore touches the wording
// in both tables.
constexpr std::array WAY_IN = {
    Option{"--user", "NAME", "the account to sign in with (with --password), or to sign up or convert"},
    Option{"--password", "SECRET", "its password (the new one with --reset)"},
    Option{"--signup", "", "sign up NAME with --password and --email, then confirm with the mailed code"},
    Option{"--reset", "", "reset the password of the account of --email to --password, with the mailed code"},
    Option{"--guest", "", "play as a guest: a new one, or the one of --guest-id and --token"},
    Option{"--guest-id", "NAME", "the guest account to come back to"},
    Option{"--token", "TOKEN", "that guest's token, as the first visit printed it"},
    Option{"--email", "ADDRESS", "the mail address of --signup, --reset and --convert"},
    Option{"--code", "CODE", "the mailed code, when known beforehand"},
    Option{"--code-from", "FILE",
           "wait for the code in FILE, lines \"ADDRESS CODE ACCOUNT KIND\" a mail script writes"},
};

// Row order carries meaning here, because the heading of this group promises that the steps run in
// the order listed. Moving a row changes what the help tells the user, even though it changes no
// behaviour by itself.
constexpr std::array STEPS = {
    Option{"--convert", "", "turn the guest into the account --user, --password, --email (with its code)"},
    Option{"--list", "", "list the account's characters (\"personnage : ID NAME\")"},
    Option{"--create", "NAME:CLASS:GENDER", "create a character and play it"},
    Option{"--claim", "ID", "play the character ID"},
    Option{"--delete", "ID", "delete the character ID"},
    Option{"--leave", "", "leave the character played"},
};

// Several rows lean on another flag, such as --loot on --cast or --charge on --use-key. The table
// only says so in words and enforces none of it. Long meanings are split into adjacent literals
// that the language joins without a separator, so a part that ends between two words must keep its
// trailing space, as in "revive and " before "/tpzone ZONE".
constexpr std::array PLAYING = {
    Option{"--play", "SECONDS", "after --create or --claim, enter the zone, walk a few steps and leave after SECONDS"},
    Option{"--chat-after", "SECONDS", "say the chat lines below from SECONDS after the avatar appeared (default 0)"},
    Option{"--say", "TEXT", "a line in the zone's chat"},
    Option{"--global", "TEXT", "a line in the global chat"},
    Option{"--whisper", "NAME:TEXT", "a whisper to NAME"},
    Option{"--ignore", "NAME", "ignore NAME"},
    Option{"--commands", "LINE;LINE", "type these chat command lines in turn, and tell how many help lines came"},
    Option{"--chat-when", "FILE", "chat lines to say inside a dungeon, from FILE"},
    Option{"--link", "TEMPLATE", "show a bag item of TEMPLATE in the chat lines"},
    Option{"--roam", "RADIUS", "keep walking within RADIUS pixels of the arrival point while playing"},
    Option{"--stop-reading-after", "SECONDS",
           "stop reading what the server sends SECONDS after the avatar appeared, the connection left open"},
    Option{"--hunt", "", "walk up to the nearest monster, back to the arrival once one chases, then leave"},
    Option{"--approach", "", "walk up to the nearest monster"},
    Option{"--cast", "SLOT[:SPELL]", "cast the spell of SLOT (0 to 5) at the nearest monster whenever it is ready"},
    Option{"--fight", "", "walk up to the monsters and fight them with --cast until a kill left a drop"},
    Option{"--loot", "N", "hunt with --cast and pick up the drops it may take until N items are in the bag"},
    Option{"--equip", "SLOT:TEMPLATE", "wear an item of TEMPLATE in SLOT once the bag holds one"},
    Option{"--use-key", "NPC", "enter a dungeon through the gatekeeper NPC"},
    Option{"--difficulty", "N", "with --use-key, choose the dungeon level N (-10 to 20) in the entry window"},
    Option{"--charge", "", "with --use-key, walk up to the dungeon's monsters one after the other once inside"},
    Option{"--records", "", "ask the server's dungeon ranking and print its entries"},
    Option{"--heroes", "ID[,ID]", "with --claim, bring these characters along as heroes"},
    Option{"--hero-orders", "", "give the heroes a hold, a follow, a stance and an assist order in turn"},
    Option{"--hero-trial", "MONSTER,ZONE",
           "as an administrator, spawn MONSTER until a hero is knocked out, then /killall, wait for the revive and "
           "/tpzone ZONE"},
    Option{"--forge-jump", "", "jump the avatar far off as a modified client would, and tell whether it was put back"},
    Option{"--services", "STEP,...",
           "walk up to each step's town character and ask for it (buy:INDEX, craft:INDEX:QUANTITY, smelt:TEMPLATE, "
           "upgrade:GEM, socket:TEMPLATE:GEM, unsocket:TEMPLATE, sacrifice:TEMPLATE, reroll:TEMPLATE, recolor)"},
    Option{"--walk-world", "", "take every exit of every zone reached, each way once, and come back the way it came"},
    Option{"--travik", "KEY,KEY", "walk to the nearest teleport totem and ask for each Travik journey in turn"},
    Option{"--ferry", "NAME", "walk to the ferryman NAME and ask for its first crossing"},
    Option{"--tutorial", "", "play the new character's tutorial through to its end (with --cast=0 for the fights)"},
    Option{"--arena", "", "pay a token at Morbel's arena entrance, go in and tell the arena's line until it ends"},
    Option{"--arena-start", "", "with --arena, ask the arena master to start the waves"},
    Option{"--boss", "", "watch the world boss of the zone fall and tell the experience it brought, then leave"},
};

// These flags add printed lines about what happens around the bot; --until-respawn also decides
// when it leaves, and counts only together with --watch-state.
constexpr std::array TELLING = {
    Option{"--watch-state", "", "tell of the avatars' state, deaths and respawns"},
    Option{"--until-respawn", "", "with --watch-state, leave once an avatar came back from death"},
    Option{"--watch-kills", "", "tell what kills paid, the summons and the pet, without fighting"},
    Option{"--dps", "SECONDS", "print the damage meter after SECONDS"},
};

// The trade rows describe two sides: one bot asks with --trade-with while another answers with
// --accept-trades, and either can carry an offer. The STEPS values of --bank and --auction are
// small lists whose item forms are spelled out in the meaning, where [:N] marks an optional
// quantity.
constexpr std::array WITH_OTHERS = {
    Option{"--invite", "NAME", "invite the player NAME, found in the social list, to a party group"},
    Option{"--accept-invites", "", "accept every party invitation"},
    Option{"--mark", "MARK:NAME", "once grouped, put MARK (etoile, cercle, ... crane) on the member NAME"},
    Option{"--signal", "ID", "once grouped, send the party signal ID (ici, danger, rassemblement, ...)"},
    Option{"--trade-with", "NAME", "ask the player NAME, found in the social list, for a trade"},
    Option{"--accept-trades", "", "accept every trade request"},
    Option{"--offer", "TEMPLATE:N", "in a trade, offer N of a bag entry of TEMPLATE"},
    Option{"--offer-sivres", "N", "in a trade, offer N sivres"},
    Option{"--change-offer", "", "in a trade, offer one sivre more once the partner is ready"},
    Option{"--quit-in-trade", "", "leave the character 2 s after a trade opened"},
    Option{"--bank", "STEPS",
           "at the nearest banker: deposit:T[:N], withdraw:T[:N], deposit-all:T, deposit-sivres:N, withdraw-sivres:N"},
    Option{"--auction", "STEPS", "at the nearest auction house: sell:T:N:PRICE, search:TEXT, buy:T, cancel:T, mine"},
};

// A new table must be added here to appear in the help or in groups(). The order of the entries is
// the order of the printed sections, and the tables must be defined above this point for the
// constant to be built from them.
constexpr std::array GROUPS = {
    BotOptions::Group{"Connection", CONNECTION},
    BotOptions::Group{"Ways in (instead of the password login)", WAY_IN},
    BotOptions::Group{"Then, in this order, when given", STEPS},
    BotOptions::Group{"While playing", PLAYING},
    BotOptions::Group{"What it tells", TELLING},
    BotOptions::Group{"With other players", WITH_OTHERS},
};

// Joins flag and value form as the user would type them: "--loot" with "N" gives "--loot=N", while
// "--hunt" stays bare. help_text measures and prints this same string, which keeps the column
// width true.
std::string usage_of(const Option& option) {
    std::string out(option.name);
    if (!option.value.empty()) out.append("=").append(option.value);
    return out;
}

}  // namespace

// The groups have static storage, so the returned view stays valid for the whole run and callers
// need not copy it.
std::span<const BotOptions::Group> BotOptions::groups() { return GROUPS; }

std::string BotOptions::help_text() {
    // A first pass over every group finds the longest usage, so the meanings line up across
    // sections and not just within one. It has to finish before any row is printed.
    size_t width = 0;
    for (const Group& group : GROUPS)
        for (const Option& option : group.options) width = std::max(width, usage_of(option).size());
    std::string out =
        "usage: velmora-bot --server=ws://HOST:PORT [OPTION]...\n"
        "Prints each step on a line of its own; exit status 0 when every asked step succeeded, 1 when one was "
        "refused, 2 for bad usage, 3 on a time-out.\n";
    for (const Group& group : GROUPS) {
        out.append("\n").append(group.heading).append(":\n");
        for (const Option& option : group.options) {
            const std::string usage = usage_of(option);
            // Pads to the common column plus a gap of two. The longest usage,
            // "--stop-reading-after=SECONDS", has 28 characters, so "--help" with 6 gets 28 - 6 +
            // 2 = 24 spaces. The unsigned subtraction cannot wrap, since width is the maximum over
            // these same strings. Sizes count bytes, so a usage with accented letters would shift
            // its row.
            out.append("  ").append(usage).append(width - usage.size() + 2, ' ');
            out.append(option.meaning).push_back('\n');
        }
    }
    return out;
}

}  // namespace velmora::game
