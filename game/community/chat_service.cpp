/*
 * Takes the chat lines that peers send, filters them and hands them to the peers meant to read
 * them. Once install has hooked the service into the network manager, a spoken line enters
 * resolve_chat_message, pays from a per-peer budget and goes either to the slash commands or to
 * the players of the speaker's zone; party, global and whisper lines have entry points of their
 * own. All four share the mute check and the expansion of item tokens, and all but party consult
 * the ignore lists kept in the account store. The online list and the party's combat lines have
 * limits of their own.
 */
#include "game/community/chat_service.hpp"

#include <algorithm>
#include <charconv>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/moderation.hpp"
#include "game/data/item_data.hpp"
#include "game/data/reserved_names.hpp"
#include "game/data/stat_table.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/chat_text.hpp"
#include "game/zone/zone_loading_screen.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

constexpr const char* WHISPER_USAGE = "Utilisation : /w Nom message";
constexpr const char* NOBODY_NAMED = "Aucun joueur connecté nommé \"%s\".";

bool begins_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Kinds are compared whole, so a new kind of combat line has to be added here before
// resolve_combat_log passes it on to the party.
bool relayed_kind(std::string_view kind) {
    return kind == "damage_dealt" || kind == "damage_dealt_crit" || kind == "heal_dealt" || kind == "heal_dealt_crit" ||
           kind == "damage_taken";
}

// Looks in the bag first, then in the worn slots. Uid 0 matches nothing, even if an item carries
// it. The pointer aims into the inventory itself, so use it before the inventory changes.
const ItemData* find_item(const PlayerInventory& inventory, int64_t uid) {
    if (uid == 0) return nullptr;
    for (const ItemData& item : inventory.items)
        if (item.uid == uid) return &item;
    for (const auto& [slot, item] : inventory.equipped)
        if (item.uid == uid) return &item;
    return nullptr;
}

}  // namespace

// Keeps a reference to the network manager, which must therefore outlive this node. Nothing is
// hooked up yet; install does that.
ChatService::ChatService(NetworkManager& network) : engine::Node("ChatService"), _network(network) {}

ChatService::~ChatService() = default;

// The commands are built on the Moderation object, so the old ones go before the pointer is
// replaced. With a null moderation there are no commands, and resolve_chat_message then drops
// slash lines without a reply.
void ChatService::set_moderation(std::shared_ptr<Moderation> moderation) {
    _commands.reset();
    _moderation = std::move(moderation);
    if (_moderation) _commands = std::make_unique<ChatCommands>(*_moderation);
}

// Each hook captures this, so the service has to stay alive for as long as the network manager may
// call them.
void ChatService::install() {
    ChatRelay::Hooks& relay = _network.chat().hooks();
    relay.resolve_chat_message = [this](const std::string& text, int sender) { resolve_chat_message(text, sender); };
    relay.send_social_list = [this](int peer) { send_social_list(peer); };
    relay.resolve_combat_log = [this](const Variant& lines, int sender) { resolve_combat_log(lines, sender); };
    NetworkManager::Hooks& hooks = _network.hooks();
    hooks.broadcast_global = [this](const std::string& text) {
        for (PlayerCharacter* avatar : player_avatars())
            _network.deliver_chat(NetworkManager::peer_of(avatar), "global",
                                  std::string(ReservedNames::SERVER_TIP_SENDER), text);
    };
    // A peer that leaves takes its budgets and throttles along.
    _network.peer_forgotten.connect(this, [this](int peer) {
        // Without these three calls the per-peer tables would keep entries for peers that are
        // gone, and a later peer given the same id would start with the old one's spent budget.
        _budget.forget(peer);
        _combat_budget.forget(peer);
        _social_last_request.erase(peer);
    });
}

// Not a plain query: a muted sender is also told why, so call it once per line and only when the
// line would otherwise go out. An empty refusal means the sender may speak.
bool ChatService::muted(int sender) {
    const std::string refusal = _network.moderation().mute_refusal(sender);
    if (refusal.empty()) return false;
    deliver_error_message(sender, refusal);
    return true;
}

int64_t ChatService::now_msec() const { return _network.now_msec(); }

// Null when the peer has no player node or when that node is not a PlayerCharacter; callers test
// for it before they read a name or zone.
PlayerCharacter* ChatService::avatar_of(int peer) const {
    return dynamic_cast<PlayerCharacter*>(_network.player_of(peer));
}

// The base list for zone and global talk, whispers and the online list. Nodes already queued for
// deletion are left out, as are avatars that carry the hero owner meta, which heroes_named looks
// for instead. The pointers are not owned, so use them at once rather than keep them.
std::vector<PlayerCharacter*> ChatService::player_avatars() const {
    std::vector<PlayerCharacter*> out;
    if (!_network.players_root) return out;
    for (int i = 0; i < _network.players_root->child_count(); ++i) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(_network.players_root->child(i));
        if (!avatar || avatar->is_queued_for_deletion() || avatar->has_meta(PlayerCharacter::HERO_OWNER_META)) continue;
        out.push_back(avatar);
    }
    return out;
}

// The counterpart of players_named for avatars that do carry the hero owner meta. Both sides of
// the comparison are folded, and a name with nothing left after stripping finds nobody instead of
// matching nameless avatars.
std::vector<PlayerCharacter*> ChatService::heroes_named(std::string_view name) const {
    std::vector<PlayerCharacter*> out;
    const std::u32string wanted = ChatText::folded(ChatText::strip(name));
    if (wanted.empty() || !_network.players_root) return out;
    for (int i = 0; i < _network.players_root->child_count(); ++i) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(_network.players_root->child(i));
        if (avatar && avatar->has_meta(PlayerCharacter::HERO_OWNER_META) &&
            ChatText::folded(avatar->character_name) == wanted)
            out.push_back(avatar);
    }
    return out;
}

// Returns every match, since several players may share a name; chat_whisper needs the count to
// refuse an ambiguous target.
std::vector<PlayerCharacter*> ChatService::players_named(std::string_view name) const {
    std::vector<PlayerCharacter*> out;
    const std::u32string wanted = ChatText::folded(ChatText::strip(name));
    if (wanted.empty()) return out;
    for (PlayerCharacter* avatar : player_avatars())
        if (ChatText::folded(avatar->character_name) == wanted) out.push_back(avatar);
    return out;
}

// --- lines to one peer ---------------------------------------------------------------------

void ChatService::deliver_system_message(int peer, const std::string& text) { chat_reply(peer, text, false); }

void ChatService::deliver_error_message(int peer, const std::string& text) { chat_reply(peer, text, true); }

// The reply carries an empty sender name, so the channel id alone tells an error from a plain
// notice.
void ChatService::chat_reply(int peer, const std::string& text, bool is_error) {
    _network.deliver_chat(peer, is_error ? "error" : "system", "", text);
}

// --- spoken lines --------------------------------------------------------------------------

void ChatService::resolve_chat_message(const std::string& text, int sender) {
    PlayerCharacter* avatar = avatar_of(sender);
    if (!avatar) return;
    // The budget is charged before the line is looked at, so commands and blank lines cost as much
    // as talk.
    if (!_budget.take(sender, now_msec())) return deliver_error_message(sender, TOO_FAST_MESSAGE);
    // Controls and direction marks never reach anyone: not in talk, not in a command's words.
    const std::string line = ChatText::without_controls(text);
    // Only a slash in the very first place makes a command; with a space before it the line is
    // zone talk. Commands leave before the mute check below, which is why the party, global and
    // whisper methods each make their own.
    if (begins_with(line, "/")) {
        if (_commands) _commands->run_chat_command(line, sender, *avatar);
        return;
    }
    // Blankness is tested first so that a muted player who sends an empty line gets no refusal for
    // it.
    if (ChatText::strip(line).empty() || muted(sender)) return;
    const std::string expanded = expand_item_links(line, *avatar);
    const std::string zone = avatar->current_zone;
    // The speaker's own avatar is part of this loop; there is no separate echo to the sender.
    for (PlayerCharacter* other : player_avatars()) {
        if (other->current_zone != zone) continue;
        const int peer = NetworkManager::peer_of(other);
        if (is_ignoring(peer, sender)) continue;
        _network.deliver_chat(peer, "zone", avatar->character_name, expanded);
    }
    // The log gets the readable form, with item names in brackets in place of the link data.
    _network.chat_logged.emit("zone", avatar->character_name, readable_chat_text(expanded), zone);
}

// Sends to the members the party manager lists for the sender. Unlike zone and global talk, it
// neither consults the ignore lists nor emits chat_logged.
void ChatService::chat_party(const std::string& text, int sender, PlayerCharacter& avatar) {
    if (text.empty() || muted(sender)) return;
    const std::vector<int> members = _network.parties().members_of(sender);
    if (members.empty()) return deliver_error_message(sender, "Tu n'es dans aucun groupe.");
    const std::string expanded = expand_item_links(text, avatar);
    for (int peer : members) _network.deliver_chat(peer, "party", avatar.character_name, expanded);
}

// Reaches players in every zone; the speaker's zone is only passed along with the log entry.
void ChatService::chat_global(const std::string& text, int sender, PlayerCharacter& avatar) {
    if (text.empty() || muted(sender)) return;
    // Global lines of the broadcast sender's name are the server's own on every client.
    if (ReservedNames::is_reserved(avatar.character_name))
        return deliver_error_message(sender, ReservedNames::RESERVED_MESSAGE);
    const std::string expanded = expand_item_links(text, avatar);
    for (PlayerCharacter* other : player_avatars()) {
        const int peer = NetworkManager::peer_of(other);
        if (!is_ignoring(peer, sender)) _network.deliver_chat(peer, "global", avatar.character_name, expanded);
    }
    _network.chat_logged.emit("global", avatar.character_name, readable_chat_text(expanded), avatar.current_zone);
}

// Each refusal ends the call, so nothing is delivered until one single target is known who is not
// the sender and does not ignore them.
void ChatService::chat_whisper(const std::string& target_name, const std::string& text, int sender,
                               PlayerCharacter& avatar) {
    if (target_name.empty() || text.empty()) return deliver_error_message(sender, WHISPER_USAGE);
    if (muted(sender)) return;
    const std::vector<PlayerCharacter*> named = players_named(target_name);
    if (named.empty()) return deliver_error_message(sender, format_text(NOBODY_NAMED, target_name.c_str()));
    // Names are not unique: a line meant for one of them must not land on whoever came first.
    if (named.size() > 1)
        return deliver_error_message(
            sender, format_text("Plusieurs joueurs connectés s'appellent \"%s\" : impossible de savoir à qui écrire.",
                                target_name.c_str()));
    PlayerCharacter* target = named.front();
    if (target == &avatar) return deliver_error_message(sender, "Tu ne peux pas t'écrire à toi-même.");
    const int target_peer = NetworkManager::peer_of(target);
    if (is_ignoring(target_peer, sender))
        return deliver_error_message(sender,
                                     format_text("%s ne reçoit pas tes messages.", target->character_name.c_str()));
    const std::string expanded = expand_item_links(text, avatar);
    // Each side gets the other's name: the target sees who wrote, the sender sees to whom. Both
    // get the same expanded text, built from the sender's inventory.
    _network.deliver_chat(target_peer, "whisper_in", avatar.character_name, expanded);
    _network.deliver_chat(sender, "whisper_out", target->character_name, expanded);
}

// --- ignore lists --------------------------------------------------------------------------

bool ChatService::is_ignoring(int target_peer, int sender_peer) const {
    const Variant* record = _network.account_store().record(_network.peer_username(target_peer));
    if (!record || !record->is_object()) return false;
    auto list = record->find("ignored");
    if (list == record->end() || !list->is_array()) return false;
    const std::string sender_account = _network.peer_username(sender_peer);
    const PlayerCharacter* sender = avatar_of(sender_peer);
    const std::u32string sender_name = sender ? ChatText::folded(sender->character_name) : std::u32string();
    for (const Variant& entry : *list) {
        if (!entry.is_object()) continue;
        if (!sender_account.empty() && engine::variant_string(entry, "account") == sender_account) return true;
        if (!sender_name.empty() && ChatText::folded(engine::variant_string(entry, "name")) == sender_name) return true;
    }
    return false;
}

// With no name it prints the list. Otherwise an entry that matches is removed whatever add says,
// so repeating the command undoes it; add matters only when nothing matched, where false gives an
// error and true goes on to add.
void ChatService::chat_ignore(const std::string& target_name, int sender, PlayerCharacter& avatar, bool add) {
    const std::string account = _network.peer_username(sender);
    Variant* record = _network.account_store().record(account);
    if (account.empty() || !record || !record->is_object()) return;
    // Indexing creates the key when it is missing, and a value of another type is replaced by an
    // empty array, so the code below can rely on an array.
    Variant& list = (*record)["ignored"];
    if (!list.is_array()) list = Variant::array();
    if (target_name.empty()) {
        if (list.empty()) return deliver_system_message(sender, "Tu n'ignores personne.");
        std::string names;
        for (const Variant& entry : list) {
            std::string name = engine::variant_string(entry, "name");
            names += (names.empty() ? "" : ", ") + (name.empty() ? std::string("?") : name);
        }
        return deliver_system_message(
            sender, format_text("Joueurs ignorés (%d) : %s", static_cast<int>(list.size()), names.c_str()));
    }
    const std::u32string wanted = ChatText::folded(ChatText::strip(target_name));
    // The target need not be online to be removed: the stored name is enough. When they are, their
    // account also finds an entry saved under another character name.
    const std::vector<PlayerCharacter*> named = players_named(target_name);
    PlayerCharacter* found = named.empty() ? nullptr : named.front();
    const std::string found_account = found ? _network.peer_username(NetworkManager::peer_of(found)) : std::string();
    for (size_t i = 0; i < list.size(); ++i) {
        const Variant& entry = list[i];
        const bool same_name = ChatText::folded(engine::variant_string(entry, "name")) == wanted;
        const bool same_account = !found_account.empty() && engine::variant_string(entry, "account") == found_account;
        if (!same_name && !same_account) continue;
        // Copied before the erase, since entry refers into the list and is no longer valid after
        // it.
        const std::string stored = engine::variant_string(entry, "name");
        list.erase(i);
        // The save tick writes the file: a toggle is not worth a whole write of its own.
        _network.account_store().mark_dirty();
        return deliver_system_message(sender, format_text("Tu n'ignores plus %s.", stored.c_str()));
    }
    if (!add)
        return deliver_error_message(sender,
                                     format_text("Tu n'ignores aucun joueur nommé \"%s\".", target_name.c_str()));
    if (!found) return deliver_error_message(sender, format_text(NOBODY_NAMED, target_name.c_str()));
    // Comparing accounts as well as avatars also catches another character on the sender's own
    // account.
    if (found == &avatar || found_account == account)
        return deliver_error_message(sender, "Tu ne peux pas t'ignorer toi-même.");
    // Checked only when adding, so a full list can still be shortened.
    if (list.size() >= static_cast<size_t>(IGNORE_MAX))
        return deliver_error_message(sender,
                                     format_text("Ta liste d'ignorés est pleine (%d joueurs au maximum).", IGNORE_MAX));
    list.push_back(Variant{{"name", found->character_name}, {"account", found_account}});
    _network.account_store().mark_dirty();
    const char* name = found->character_name.c_str();
    deliver_system_message(sender, format_text("Tu ignores désormais %s : plus d'invitations de groupe, de demandes "
                                               "d'échange ni de messages de sa part. /ignorer %s à nouveau pour "
                                               "annuler.",
                                               name, name));
}

// --- names and links -----------------------------------------------------------------------

std::pair<std::string, std::string> ChatService::split_name_argument(std::string_view text) {
    const std::string stripped = ChatText::strip(text);
    if (begins_with(stripped, "\"")) {
        const size_t close = stripped.find('"', 1);
        if (close == std::string::npos) return {ChatText::strip(stripped.substr(1)), ""};
        return {ChatText::strip(stripped.substr(1, close - 1)), ChatText::strip(stripped.substr(close + 1))};
    }
    const size_t space = stripped.find(' ');
    if (space == std::string::npos) return {stripped, ""};
    return {stripped.substr(0, space), ChatText::strip(stripped.substr(space + 1))};
}

// Starts from the save format, then drops the uid, so readers of the link do not learn it, and the
// bonus stats that are exactly zero, which keeps the link short.
Variant ChatService::item_link_data(const ItemData& item) {
    Variant data = SaveManager::serialize_item(item);
    if (!data.is_object()) return data;
    data.erase("uid");
    for (std::string_view stat : BONUS_STATS) {
        auto it = data.find(std::string(stat));
        if (it != data.end() && it->is_number() && it->get<double>() == 0.0) data.erase(it);
    }
    return data;
}

// Replaces each {i:uid} token with the data of that item, but only if the sender carries or wears
// it. Tokens that name no such item, overflow the number or exceed the link limit stay as typed.
std::string ChatService::expand_item_links(const std::string& text, const PlayerCharacter& sender) const {
    // Typed \x01 and \x02 bytes are removed before any link goes in, so such bytes in the result
    // can only come from the expansion itself.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\x01' && c != '\x02') clean += c;
    const PlayerInventory* inventory = PlayerInventory::of(&sender);
    if (clean.find("{i:") == std::string::npos || !inventory) return clean;
    std::string out;
    int links = 0;
    size_t at = 0;
    while (at < clean.size()) {
        const size_t token = clean.find("{i:", at);
        if (token == std::string::npos) break;
        out.append(clean, at, token - at);
        size_t digits_end = token + 3;
        while (digits_end < clean.size() && clean[digits_end] >= '0' && clean[digits_end] <= '9') ++digits_end;
        // In "vends {i:42} ok" the token starts at 6 and digits_end stops at 11, so digits is 11 -
        // 6 - 3 = 2; the scan then resumes at 12, after the brace.
        const size_t digits = digits_end - token - 3;
        const bool shaped = digits >= 1 && digits <= static_cast<size_t>(LINK_UID_MAX_DIGITS) &&
                            digits_end < clean.size() && clean[digits_end] == '}';
        if (!shaped) {
            // Only the three opening characters are copied, so a good token right behind a broken
            // one is still found: in "{i:{i:5}" the second is expanded.
            out.append(clean, token, 3);
            at = token + 3;
            continue;
        }
        int64_t uid = 0;
        const char* first = clean.data() + token + 3;
        const auto parsed = std::from_chars(first, first + digits, uid);
        const ItemData* item =
            links < MAX_LINKS_PER_LINE && parsed.ec == std::errc() ? find_item(*inventory, uid) : nullptr;
        if (item) {
            out += NetworkManager::ITEM_LINK_START;
            out += item_link_data(*item).dump();
            out += NetworkManager::ITEM_LINK_END;
            ++links;
        } else {
            out.append(clean, token, digits_end + 1 - token);
        }
        at = digits_end + 1;
    }
    out.append(clean, std::min(at, clean.size()));
    return out;
}

// Turns expanded text back into plain words for the log. The name comes from the item's template;
// data that does not parse or has no loadable template becomes [objet]. A start marker with no end
// marker stops the loop, and the rest is copied unchanged.
std::string ChatService::readable_chat_text(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (true) {
        const size_t start = text.find(NetworkManager::ITEM_LINK_START, at);
        if (start == std::string_view::npos) break;
        const size_t end = text.find(NetworkManager::ITEM_LINK_END, start + 1);
        if (end == std::string_view::npos) break;
        out.append(text.substr(at, start - at));
        std::string name = "objet";
        // The last argument turns exceptions off: bad data yields a value that is not an object,
        // and the default name stands.
        const Variant data = Variant::parse(text.substr(start + 1, end - start - 1), nullptr, false);
        if (data.is_object())
            if (auto item = ItemData::load_template(engine::variant_string(data, "template_path")))
                name = item->item_name;
        out += "[" + name + "]";
        at = end + 1;
    }
    out.append(text.substr(at));
    return out;
}

// Reduces a zone path to its file name without folder or extension, then looks up the display
// name: "a/b/foret.x" is looked up as "foret". An unlisted zone shows that bare name, an empty one
// "?".
std::string ChatService::social_zone_name(std::string_view zone) {
    std::string base = DungeonManager::strip_instance_key(zone);
    if (size_t slash = base.find_last_of('/'); slash != std::string::npos) base = base.substr(slash + 1);
    if (size_t dot = base.find_last_of('.'); dot != std::string::npos) base = base.substr(0, dot);
    if (base.empty()) return "?";
    for (const auto& entry : ZoneLoadingScreen::ZONE_NAMES)
        if (entry.key == base) return std::string(entry.name);
    return base;
}

// --- the online players list ------------------------------------------------------------------

void ChatService::send_social_list(int requester) {
    const int64_t now = now_msec();
    // A request that comes too early gets no answer and does not move the stored time, so a client
    // that keeps asking is still served once the interval has passed.
    if (auto it = _social_last_request.find(requester);
        it != _social_last_request.end() && now - it->second < NetworkManager::SOCIAL_LIST_MIN_INTERVAL_MSEC)
        return;
    _social_last_request[requester] = now;
    const std::vector<int> group = _network.parties().members_of(requester);
    Variant players = Variant::array();
    for (PlayerCharacter* avatar : player_avatars()) {
        if (avatar->character_name.empty()) continue;
        const int peer = NetworkManager::peer_of(avatar);
        const CharacterStats* stats = avatar->stats();
        players.push_back(Variant{{"pid", peer},
                                  {"name", avatar->character_name},
                                  {"level", stats ? stats->level : 1},
                                  {"class_id", avatar->class_id},
                                  {"zone", social_zone_name(avatar->current_zone)},
                                  {"same_group", std::find(group.begin(), group.end(), peer) != group.end()}});
    }
    // The list is wrapped in an outer array as its single element.
    _network.send_reply(requester, "_receive_social_list", Variant::array({players}));
}

// --- the party's combat lines ------------------------------------------------------------------

void ChatService::resolve_combat_log(const Variant& lines, int sender) {
    PlayerCharacter* avatar = avatar_of(sender);
    if (!avatar || !lines.is_array() || !_combat_budget.take(sender, now_msec())) return;
    Variant out = Variant::array();
    const size_t count = std::min(lines.size(), NetworkManager::COMBAT_LOG_BATCH_MAX);
    for (size_t i = 0; i < count; ++i) {
        const Variant& line = lines[i];
        // A line must be [kind, amount, spell]; a malformed one is skipped and the others still go
        // out. The types are checked first because the typed reads below depend on them.
        if (!line.is_array() || line.size() != 3 || !line[0].is_string() || !line[1].is_number_integer() ||
            !line[2].is_string())
            continue;
        const std::string& kind = line[0].get_ref<const std::string&>();
        const auto amount = line[1].get<int64_t>();
        const std::string& spell = line[2].get_ref<const std::string&>();
        // An unsigned number too large for int64_t turns negative when read, so the lower bound
        // rejects it too.
        if (!relayed_kind(kind) || amount < 1 || amount > COMBAT_AMOUNT_MAX) continue;
        // The byte size is tested first, so the character count never runs over a very long
        // string.
        if (spell.size() > NetworkManager::CHAT_RAW_MAX_BYTES || ChatText::length(spell) > SPELL_NAME_MAX) continue;
        // The name is taken from the server's avatar, not from the client's data: ["heal_dealt",
        // 120, "Soin"] sent by Ana goes out as ["Ana", "heal_dealt", 120, "Soin"] once it passes
        // the checks.
        out.push_back(Variant::array({avatar->character_name, kind, amount, ChatText::without_controls(spell)}));
    }
    if (out.empty()) return;
    for (int peer : _network.parties().members_of(sender))
        if (peer != sender) _network.send_reply(peer, "_receive_combat_log", Variant::array({out}));
}

}  // namespace velmora::game
