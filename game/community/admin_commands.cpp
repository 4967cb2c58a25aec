/*
 * Carries out the administrators' chat commands: teleports, gifts, spawning and killing monsters,
 * and titles. A command reads its text, refuses with a usage line or a reason when something does
 * not fit, and otherwise acts and tells the sender; those that change the game also write a log
 * line. Zones, items and monsters are looked up alike: exact matches hide partial ones, and the
 * command goes on only with a single result. Spawned monsters are remembered per zone in
 * `_spawned`, which limits further spawns until they die or the zone is cleared.
 */
#include "game/community/admin_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/random.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_service.hpp"
#include "game/community/command_context.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/world_boss.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_progression.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/text/chat_text.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loading_screen.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;
using engine::Vec2;

namespace {

constexpr const char* GIVE_USAGE =
    "Utilisation : /give Nom xp 5000  |  /give Nom sivres 1000  |  /give Nom item Nom de l'objet [quantité]";

// Changes ASCII letters only and leaves the bytes of accented ones alone, which is enough for the
// plain keywords it is compared with.
std::string lower_word(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The last space-separated word and what precedes it (stripped).
std::pair<std::string, std::string> split_last_word(const std::string& text) {
    // "potion bleue 3" gives "potion bleue" and "3". A single word comes back as the last word
    // with nothing before it, which is how callers tell a lone name from a name with a count.
    const size_t space = text.find_last_of(' ');
    if (space == std::string::npos) return {"", text};
    return {ChatText::strip(text.substr(0, space)), text.substr(space + 1)};
}

bool all_digits(std::string_view text) {
    // Empty text is not a number here, and neither is one with a sign.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Reads a whole number from 1 to `max`, both included. "007" gives 7, while "0", "-5", "12a" and a
// number too large for 64 bits give nothing, so callers need no range check of their own.
std::optional<int64_t> AdminCommands::parse_amount(std::string_view text, int64_t max) {
    if (!all_digits(text)) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > max) return std::nullopt;
    return value;
}

std::string AdminCommands::account_of(const PlayerCharacter* avatar) const {
    // The dash stands in for the account when there is no avatar, so a log line keeps its shape.
    return avatar ? _context.account_of(NetworkManager::peer_of(avatar)) : std::string("-");
}

void AdminCommands::admin_log(int sender, const PlayerCharacter* target, const std::string& what) const {
    engine::log_info(format_text("[ADMIN] %s -> %s : %s", _context.account_of(sender).c_str(),
                                 account_of(target).c_str(), what.c_str()));
}

void AdminCommands::teleport_to(PlayerCharacter& traveller, const std::string& zone, Vec2 point) {
    // Clamped against the zone of arrival, not the one the traveller stands in, since that is the
    // map the point lies on.
    const Vec2 spot = MapLimit::clamp_position(traveller.tree(), point, zone);
    // Within one zone the avatar is simply moved and no travel is granted.
    if (zone == traveller.current_zone) {
        traveller.server_force_position(spot);
        return;
    }
    // The spot is stored on the avatar before the travel is granted and sent. Both calls get the
    // zone without its instance key.
    traveller._admin_arrival_spot = spot;
    traveller.grant_travel(DungeonManager::strip_instance_key(zone));
    traveller.send_travel_granted(DungeonManager::strip_instance_key(zone), spot);
}

// --- teleports ---------------------------------------------------------------------------------------

void AdminCommands::admin_teleport(bool bring_here, const std::string& target_name, int sender,
                                   PlayerCharacter& admin) {
    const char* word = bring_here ? "tphere" : "tp";
    if (target_name.empty()) return _context.refuse(sender, format_text("Utilisation : /%s Nom", word));
    PlayerCharacter* target = _context.online_player(target_name, sender);
    if (!target) return;
    if (target == &admin) return _context.refuse(sender, "Tu es déjà là.");
    // The two commands differ only in who moves: `tphere` brings the target to the admin, `tp`
    // takes the admin to the target. From here on the code speaks of traveller and destination and
    // serves both.
    PlayerCharacter& traveller = bring_here ? *target : admin;
    PlayerCharacter& destination = bring_here ? admin : *target;
    // Both ends are checked, so a teleport can neither pull someone out of a dungeon nor drop
    // someone into one.
    if (DungeonManager::is_dungeon_zone(traveller.current_zone) ||
        DungeonManager::is_dungeon_zone(destination.current_zone))
        return _context.refuse(sender, "Téléportation impossible depuis ou vers un donjon.");
    // Shifted along x so that the traveller arrives beside the other avatar. This is the point
    // that gets logged; `teleport_to` may still clamp it to the map.
    const Vec2 point = destination.global_position() + Vec2{TELEPORT_OFFSET, 0.0};
    teleport_to(traveller, destination.current_zone, point);
    admin_log(sender, target,
              format_text("%s : %s -> %s (%.0f, %.0f)", word, traveller.character_name.c_str(),
                          destination.current_zone.c_str(), point.x, point.y));
    // Only a player who was moved by someone else gets a message of their own; with `tp` the
    // target is told nothing.
    if (bring_here) {
        _context.tell(sender, format_text("%s a été téléporté auprès de toi.", target->character_name.c_str()));
        _context.tell(NetworkManager::peer_of(target), "Un administrateur t'a téléporté.");
    } else {
        _context.tell(sender, format_text("Téléportation auprès de %s.", target->character_name.c_str()));
    }
}

// Reduces a zone's name or key, or what the admin typed, to one comparable form. "Forêt_d'Ambre"
// becomes "foret d ambre", so accents, capitals, underscores and apostrophes make no difference.
// Both sides of a comparison must go through it.
std::string AdminCommands::zone_search_key(std::string_view text) {
    static const std::pair<const char*, const char*> FOLDS[] = {
        {"à", "a"}, {"â", "a"}, {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"î", "i"}, {"ï", "i"},
        {"ô", "o"}, {"ù", "u"}, {"û", "u"}, {"ç", "c"}, {"_", " "}, {"'", " "}, {"-", " "}, {":", " "},
    };
    std::string key;
    const std::string lower = ChatText::lowered(ChatText::strip(text));
    for (size_t i = 0; i < lower.size();) {
        // A byte of the form 110xxxxx opens a two-byte UTF-8 character, the size of the accented
        // letters in the table. Other bytes are taken one at a time; those of longer characters
        // match no fold and are copied unchanged.
        const size_t size = (static_cast<unsigned char>(lower[i]) & 0xE0) == 0xC0 ? 2 : 1;
        std::string piece = lower.substr(i, size);
        i += size;
        // The loop need not stop at a match: no replacement is itself a key of the table, so a
        // piece changes at most once.
        for (const auto& [from, to] : FOLDS)
            if (piece == from) piece = to;
        // Drops leading spaces and keeps one out of a run, so "les - ruines" becomes "les ruines".
        if (piece == " " && (key.empty() || key.back() == ' ')) continue;
        key += piece;
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// Returns zone paths, dungeons left out. A text that folds to nothing matches every remaining
// zone, which `admin_teleport_zone` uses to list the possible destinations in its refusal.
std::vector<std::string> AdminCommands::admin_zone_matches(const std::string& text) const {
    const std::string wanted = zone_search_key(text);
    const std::vector<std::string>& listing = _context.network.zones().zone_listing();
    std::vector<std::string> exact, partial;
    for (const auto& entry : ZoneLoadingScreen::ZONE_NAMES) {
        const std::string scene = std::string(ZoneHost::ZONE_SCENES_DIR) + std::string(entry.key);
        const std::string path = DungeonManager::zone_path(scene);
        if (DungeonManager::is_dungeon_zone(path)) continue;
        // A zone that has a display name but is not in the host's listing is skipped. The listing
        // is compared by scene, so the search uses `scene` here and not the converted `path`.
        if (std::find(listing.begin(), listing.end(), scene) == listing.end()) continue;
        // The zone can be asked for by its file key or by its displayed name.
        const std::string keys[] = {zone_search_key(entry.key), zone_search_key(entry.name)};
        if (keys[0] == wanted || keys[1] == wanted)
            exact.push_back(path);
        else if (wanted.empty() || keys[0].find(wanted) != std::string::npos ||
                 keys[1].find(wanted) != std::string::npos)
            partial.push_back(path);
    }
    // Without this rule a zone whose name is contained in a longer one could never be reached:
    // "foret" would also match "foret noire" and be refused as ambiguous.
    return exact.empty() ? partial : exact;
}

void AdminCommands::admin_teleport_zone(const std::string& text_in, int sender, PlayerCharacter& admin) {
    const std::string text = ChatText::strip(text_in);
    if (text.empty())
        return _context.refuse(sender,
                               "Utilisation : /tpzone [Nom] Zone (ex. /tpzone zelunga, /tpzone Brisquet fungus)");
    PlayerCharacter* traveller = &admin;
    std::string zone_text = text;
    // The text may start with a player's name or be a zone name of several words. The player is
    // tried first: with exactly one online match that player travels and the rest is the zone.
    // With no match the whole text is searched as a zone and the admin travels.
    auto [name, rest] = ChatService::split_name_argument(text);
    if (!rest.empty()) {
        const std::vector<PlayerCharacter*> named = _context.online_named(name);
        // The result is dropped; the lookup is repeated with the sender so that it can deal with
        // the ambiguous name, and the command ends here.
        if (named.size() > 1) return void(_context.online_player(name, sender));
        if (named.size() == 1) {
            traveller = named.front();
            zone_text = rest;
        }
    }
    const std::vector<std::string> matches = admin_zone_matches(zone_text);
    auto names_of = [](const std::vector<std::string>& zones) {
        std::string out;
        for (const std::string& zone : zones) out += (out.empty() ? "" : ", ") + ChatService::social_zone_name(zone);
        return out;
    };
    if (matches.empty())
        return _context.refuse(sender, format_text("Aucune zone ne correspond à « %s ». Zones : %s", zone_text.c_str(),
                                                   names_of(admin_zone_matches("")).c_str()));
    if (matches.size() > 1)
        return _context.refuse(sender, format_text("Plusieurs zones correspondent à « %s » : %s", zone_text.c_str(),
                                                   names_of(matches).c_str()));
    // Only the traveller's side needs this test, because `admin_zone_matches` never returns a
    // dungeon.
    if (DungeonManager::is_dungeon_zone(traveller->current_zone))
        return _context.refuse(
            sender, format_text("%s est dans un donjon : qu'il en sorte d'abord.", traveller->character_name.c_str()));
    const std::string& zone = matches.front();
    const std::string shown = ChatService::social_zone_name(zone);
    // Looked up before anything changes, so a zone without an arrival point leaves the traveller
    // where they are.
    const std::optional<Vec2> point = _context.network.spawning().zone_spawn_point(zone);
    if (!point) return _context.refuse(sender, format_text("Pas de point d'arrivée dans %s.", shown.c_str()));
    teleport_to(*traveller, zone, *point);
    admin_log(sender, traveller,
              format_text("tpzone : %s -> %s (%.0f, %.0f)", traveller->character_name.c_str(), zone.c_str(), point->x,
                          point->y));
    if (traveller == &admin) return _context.tell(sender, format_text("Téléportation vers %s.", shown.c_str()));
    _context.tell(sender, format_text("%s a été téléporté vers %s.", traveller->character_name.c_str(), shown.c_str()));
    _context.tell(NetworkManager::peer_of(traveller),
                  format_text("Un administrateur t'a téléporté vers %s.", shown.c_str()));
}

// --- gifts ---------------------------------------------------------------------------------------------

void AdminCommands::admin_give(const std::string& text, int sender) {
    // "Nom xp 5000" is taken apart in two steps: the name first, then the kind up to the first
    // space and the value after it. The value keeps its inner spaces, since an item name may have
    // several words.
    auto [name, rest] = ChatService::split_name_argument(text);
    PlayerCharacter* target = nullptr;
    if (!name.empty()) {
        const std::vector<PlayerCharacter*> named = _context.online_named(name);
        if (named.size() > 1) return void(_context.online_player(name, sender));
        if (!named.empty()) target = named.front();
    }
    // When there is no space, substr takes the whole rest as the kind and the value stays empty,
    // which leads to the usage line below.
    const size_t space = rest.find(' ');
    const std::string kind = lower_word(rest.substr(0, space));
    const std::string value = space == std::string::npos ? std::string() : ChatText::strip(rest.substr(space));
    if (!target || kind.empty() || value.empty()) {
        // A name that nobody online bears is reported ahead of the usage line, so the admin learns
        // which part was wrong.
        if (!name.empty() && !target)
            return _context.refuse(sender, format_text(CommandContext::NOBODY_ONLINE, name.c_str()));
        return _context.refuse(sender, GIVE_USAGE);
    }
    const int peer = NetworkManager::peer_of(target);
    NetworkManager& network = _context.network;
    // Experience and sivres share the limit, the save, the log line and both messages; only the
    // place where the amount is added differs.
    if (kind == "xp" || kind == "sivres") {
        const std::optional<int64_t> amount = parse_amount(value, ADMIN_GIVE_MAX_AMOUNT);
        if (!amount)
            return _context.refuse(
                sender, format_text("Montant invalide (entre 1 et %d).", static_cast<int>(ADMIN_GIVE_MAX_AMOUNT)));
        if (kind == "xp") {
            CharacterStats* stats = target->stats();
            if (!stats) return;
            stats->add_xp(*amount);
        } else {
            target->inventory().add_sivres(*amount);
        }
        // Saved after the amount is added, so that the saved character includes the gift.
        network.characters().save_replica(peer);
        admin_log(sender, target, format_text("+%lld %s", static_cast<long long>(*amount), kind.c_str()));
        _context.tell(sender, format_text("%lld %s donnés à %s.", static_cast<long long>(*amount), kind.c_str(),
                                          target->character_name.c_str()));
        return _context.tell(
            peer, format_text("Un administrateur t'a donné %lld %s.", static_cast<long long>(*amount), kind.c_str()));
    }
    if (kind == "parangon" || kind == "paragon") {
        const std::optional<int64_t> levels = parse_amount(value, ADMIN_GIVE_MAX_PARAGON);
        // The bounds are written out in this reply, so a change to ADMIN_GIVE_MAX_PARAGON has to
        // be made here as well.
        if (!levels) return _context.refuse(sender, "Nombre de niveaux de parangon invalide (entre 1 et 1000).");
        const std::string account = _context.account_of(peer);
        // Paragon is kept by account, not by character, so it is written through `flush_paragon`
        // and not `save_replica`. The experience argument is 0 because the gift is counted in
        // whole levels.
        network.paragon().server_add_paragon_xp(account, 0, *levels);
        network.paragon().flush_paragon(true);
        admin_log(sender, target, format_text("+%lld niveau(x) de parangon", static_cast<long long>(*levels)));
        return _context.tell(sender, format_text("%lld niveau(x) de parangon donné(s) au compte de %s (parangon %lld).",
                                                 static_cast<long long>(*levels), target->character_name.c_str(),
                                                 static_cast<long long>(network.paragon().paragon_level(account))));
    }
    if (kind == "item" || kind == "objet") return admin_give_item(*target, value, sender);
    _context.refuse(sender, format_text("Type inconnu \"%s\" : xp, sivres, item ou parangon.", kind.c_str()));
}

// Returns template paths relative to the data root, without their extension, ready for
// `ItemData::load_template`. An item is found by its displayed name or by its file name.
std::vector<std::string> AdminCommands::find_item_templates(const std::string& text) {
    const std::string wanted = ItemFilterBar::fold(ChatText::strip(text));
    // Empty text would be found inside every name and so match every item; it matches none
    // instead.
    if (wanted.empty()) return {};
    std::vector<std::string> exact, partial;
    // The main folder first, then each subfolder in name order, all the way down.
    std::vector<std::filesystem::path> folders = {engine::data_root() / ITEMS_DIR};
    // The list grows while it is walked, so it is read by index: each folder adds its subfolders
    // at the end, and the loop runs until no folder is left.
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::filesystem::path folder = folders[i];
        std::vector<std::filesystem::path> subfolders;
        for (const std::filesystem::path& entry : engine::list_directory(folder)) {
            std::error_code error;
            // With the error code the test does not throw: an entry that can't be examined counts
            // as no directory and goes on to the file name checks.
            if (std::filesystem::is_directory(entry, error)) {
                subfolders.push_back(entry);
                continue;
            }
            std::string file = entry.filename().string();
            // "epee.json.remap" is cut to "epee.json" and then to the stem "epee". The size tests
            // make sure that at least one character is left for the name.
            if (file.size() > 6 && file.substr(file.size() - 6) == ".remap") file.resize(file.size() - 6);
            if (file.size() <= 5 || file.substr(file.size() - 5) != ".json") continue;
            const std::string stem = file.substr(0, file.size() - 5);
            // The generic form uses forward slashes on every platform, so the path handed to the
            // loader and written to the log looks the same everywhere.
            const std::string relative = (folder / stem).lexically_relative(engine::data_root()).generic_string();
            auto item = ItemData::load_template(relative);
            if (!item) continue;
            std::string file_key = stem;
            std::replace(file_key.begin(), file_key.end(), '_', ' ');
            const std::string keys[] = {ItemFilterBar::fold(item->item_name), ItemFilterBar::fold(file_key)};
            if (keys[0] == wanted || keys[1] == wanted)
                exact.push_back(relative);
            else if (keys[0].find(wanted) != std::string::npos || keys[1].find(wanted) != std::string::npos)
                partial.push_back(relative);
        }
        folders.insert(folders.end(), subfolders.begin(), subfolders.end());
    }
    return exact.empty() ? partial : exact;
}

void AdminCommands::admin_give_item(PlayerCharacter& target, const std::string& text, int sender) {
    int quantity = 1;
    std::string name = ChatText::strip(text);
    auto [before, last] = split_last_word(name);
    // A number counts as the quantity only when something stands before it, so a text made of
    // digits alone is still looked up as an item name.
    if (!before.empty() && all_digits(last)) {
        // A huge count is as good as the most: the digits are never read past the limit.
        const std::optional<int64_t> asked = parse_amount(last.size() > 6 ? "999999" : last, 999999);
        // "0" fails to parse and falls back to 1, while a count above the limit is lowered to it,
        // so the quantity is at least 1 whatever was typed.
        quantity = static_cast<int>(std::clamp<int64_t>(asked.value_or(1), 1, ADMIN_GIVE_MAX_ITEMS));
        name = before;
    }
    const std::vector<std::string> found = find_item_templates(name);
    if (found.empty()) return _context.refuse(sender, format_text("Aucun objet ne correspond à \"%s\".", name.c_str()));
    if (found.size() > 1) {
        std::string names;
        // Names at most six of the matches; the dots after them show that there are more.
        for (size_t i = 0; i < found.size() && i < 6; ++i)
            if (auto item = ItemData::load_template(found[i])) names += (names.empty() ? "" : ", ") + item->item_name;
        return _context.refuse(
            sender, format_text("Plusieurs objets correspondent : %s%s", names.c_str(), found.size() > 6 ? "..." : ""));
    }
    auto item = ItemData::load_template(found.front());
    if (!item) return;
    PlayerInventory& bag = target.inventory();
    int given = 0;
    // Room is tested again before each item, since the one just added may have taken the last
    // place. Each pass makes its own instance because adding moves it into the bag.
    for (int i = 0; i < quantity; ++i) {
        ItemData instance = item->create_instance();
        if (!bag.has_room_for({&instance})) break;
        bag.add_item(std::move(instance));
        ++given;
    }
    const int peer = NetworkManager::peer_of(&target);
    // A gift may be partial. If 10 are asked for and 4 fit, the sender is told 4 of 10, and the
    // save, the log and both messages below go on with 4. If none fit, this reply is the only
    // effect.
    if (given < quantity)
        _context.refuse(sender, format_text("Le sac de %s est plein : %d objet(s) sur %d donné(s).",
                                            target.character_name.c_str(), given, quantity));
    if (given == 0) return;
    _context.network.characters().save_replica(peer);
    admin_log(sender, &target, format_text("+%d x %s", given, found.front().c_str()));
    _context.tell(sender,
                  format_text("%d × %s donné(s) à %s.", given, item->item_name.c_str(), target.character_name.c_str()));
    _context.tell(peer, format_text("Un administrateur t'a donné %d × %s.", given, item->item_name.c_str()));
}

// --- monsters ------------------------------------------------------------------------------------------

std::vector<std::string> AdminCommands::find_monster_scenes(const std::string& text) {
    // Unlike the item search, this one looks at file names only, in a single folder, and loads
    // nothing; subfolders are not entered.
    const std::string wanted = ItemFilterBar::fold(ChatText::strip(text));
    std::vector<std::string> exact, partial;
    if (wanted.empty()) return exact;
    for (const std::filesystem::path& entry : engine::list_directory(engine::data_root() / MONSTERS_DIR)) {
        std::string file = entry.filename().string();
        if (file.size() > 6 && file.substr(file.size() - 6) == ".remap") file.resize(file.size() - 6);
        if (file.size() <= 5 || file.substr(file.size() - 5) != ".json") continue;
        std::string stem = file.substr(0, file.size() - 5);
        std::string key = stem;
        std::replace(key.begin(), key.end(), '_', ' ');
        key = ItemFilterBar::fold(key);
        // The folder is joined as plain text, so MONSTERS_DIR has to end with a slash for the path
        // to be right.
        const std::string path = std::string(MONSTERS_DIR) + stem;
        if (key == wanted)
            exact.push_back(path);
        else if (key.find(wanted) != std::string::npos)
            partial.push_back(path);
    }
    return exact.empty() ? partial : exact;
}

void AdminCommands::admin_spawn(const std::string& text_in, int sender, PlayerCharacter& admin) {
    const std::string text = ChatText::strip(text_in);
    int64_t count = 1;
    std::string name;
    std::string count_text;
    // The name may be quoted or bare: `"Loup gris" 5` and `Loup gris 5` both ask for five. Quotes
    // are needed when the name itself ends in a number, as in `"Golem 2"`, where the 2 would
    // otherwise be read as the count.
    if (!text.empty() && text.front() == '"') {
        const size_t close = text.find('"', 1);
        // The name starts at index 1, so its length is `close - 1`: in `"Loup" 3` the closing
        // quote is at 5 and four characters are taken. Without a closing quote the rest of the
        // text is the name and the count stays 1.
        name = ChatText::strip(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        if (close != std::string::npos) count_text = ChatText::strip(text.substr(close + 1));
    } else {
        auto [before, last] = split_last_word(text);
        if (!before.empty() && all_digits(last)) {
            name = before;
            count_text = last;
        } else {
            name = text;
        }
    }
    // Anything but digits after the name is ignored and leaves the count at 1. Counts of seven
    // digits or more are read as 999999 and lowered to the limit below.
    if (all_digits(count_text)) count = parse_amount(count_text.size() > 6 ? "999999" : count_text, 999999).value_or(1);
    if (name.empty()) return _context.refuse(sender, "Utilisation : /spawn \"Nom du monstre\" [nombre]");
    count = std::clamp<int64_t>(count, 1, ADMIN_SPAWN_MAX);
    const std::vector<std::string> scenes = find_monster_scenes(name);
    auto file_of = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    if (scenes.empty())
        return _context.refuse(sender, format_text("Aucun monstre ne correspond à \"%s\".", name.c_str()));
    if (scenes.size() > 1) {
        std::string names;
        for (size_t i = 0; i < scenes.size() && i < 8; ++i) names += (names.empty() ? "" : ", ") + file_of(scenes[i]);
        return _context.refuse(sender, format_text("Plusieurs monstres correspondent : %s%s", names.c_str(),
                                                   scenes.size() > 8 ? "..." : ""));
    }
    NetworkManager& network = _context.network;
    const std::string zone = admin.current_zone;
    // A reference into the map, which makes an empty list on the zone's first use; the monsters
    // made below are added through it.
    std::vector<engine::NodeRef<engine::Node>>& standing = _spawned[zone];
    // Freed and dead monsters are dropped before counting, so the zone's limit applies to those
    // still standing. A live node without stats keeps its place.
    standing.erase(std::remove_if(standing.begin(), standing.end(),
                                  [](const engine::NodeRef<engine::Node>& ref) {
                                      engine::Node* node = ref.get();
                                      const CharacterStats* stats = node ? CharacterStats::of(node) : nullptr;
                                      return !node || (stats && stats->is_dead);
                                  }),
                   standing.end());
    // With a limit of 40 and 35 still standing, a request for 10 would be lowered to 5; with none
    // left the command is refused.
    const int64_t room = ADMIN_SPAWN_ZONE_CAP - static_cast<int64_t>(standing.size());
    if (room <= 0 || !network.monster_spawner)
        return _context.refuse(sender, format_text("Trop de monstres apparus par les administrateurs dans cette zone "
                                                   "(%d au maximum) : /killall d'abord.",
                                                   ADMIN_SPAWN_ZONE_CAP));
    count = std::min(count, room);
    engine::Random random;
    int made = 0;
    for (int64_t i = 0; i < count; ++i) {
        // Several monsters are spread evenly around the admin: four stand at 0, 90, 180 and 270
        // degrees. A single one gets a random direction, so repeated commands do not stack them on
        // one spot.
        const double angle = count == 1 ? random.range_real(0.0, 2.0 * M_PI) : 2.0 * M_PI * i / count;
        // Each place is clamped on its own, so an admin at the edge of the map still gets every
        // monster inside it.
        const Vec2 at = MapLimit::clamp_position(
            admin.tree(), admin.global_position() + Vec2{std::cos(angle), std::sin(angle)} * ADMIN_SPAWN_DISTANCE,
            zone);
        // Each monster gets its own id and carries ADMIN_SPAWN_META, which marks it as made by
        // this command.
        engine::Node* monster = network.monster_spawner->spawn(Variant{{"scene_path", scenes.front()},
                                                                       {"position", Variant::array({at.x, at.y})},
                                                                       {"monster_id", network.next_monster_id()},
                                                                       {"zone", zone},
                                                                       {"meta", {{ADMIN_SPAWN_META, true}}}});
        // A failed spawn is skipped and not counted, so the log and the reply give the number
        // really made.
        if (!monster) continue;
        standing.emplace_back(monster);
        ++made;
    }
    admin_log(sender, &admin, format_text("spawn %d x %s dans %s", made, scenes.front().c_str(), zone.c_str()));
    _context.tell(sender, format_text("%d × %s apparu(s) près de toi.", made, file_of(scenes.front()).c_str()));
}

void AdminCommands::admin_kill_all(int sender, PlayerCharacter& admin) {
    const std::string zone = admin.current_zone;
    if (!DungeonManager::instance_key_from_zone(zone).empty())
        return _context.refuse(sender, "Impossible dans une instance de donjon.");
    // The zone's own list of hostile units: the command costs what the zone holds.
    std::vector<engine::Node*> victims;
    if (CastWorld* world = CastWorld::of(&admin))
        for (const engine::NodeRef<engine::Node>& unit : world->candidates(true, zone)) {
            engine::Node* node = unit.get();
            // The zone is checked again on each unit, and those that carry the world boss mark are
            // spared.
            if (!node || CastWorld::zone_of(node) != zone || node->has_meta(WorldBoss::BOSS_META)) continue;
            CharacterStats* stats = CharacterStats::of(node);
            if (stats && !stats->is_dead) victims.push_back(node);
        }
    // Killing is a second pass over a list of its own, so whatever a death sets off cannot disturb
    // the walk that picked the victims.
    for (engine::Node* node : victims)
        if (CharacterStats* stats = CharacterStats::of(node)) stats->kill_self();
    // Forgetting the zone's spawned monsters gives `admin_spawn` its full room there again.
    _spawned.erase(zone);
    admin_log(sender, &admin,
              format_text("killall : %d monstre(s) dans %s", static_cast<int>(victims.size()), zone.c_str()));
    _context.tell(sender, format_text("%d monstre(s) tué(s) dans la zone.", static_cast<int>(victims.size())));
}

// --- titles ----------------------------------------------------------------------------------------------

void AdminCommands::admin_title(bool grant, const std::string& text, int sender) {
    auto [name, raw_title] = ChatService::split_name_argument(text);
    // Control characters are taken out before the cut, so they use up none of the title's length.
    // A title with nothing left is treated like a missing one.
    const std::string title = AvatarProgression::cut_title(ChatText::without_controls(raw_title));
    if (name.empty() || title.empty())
        return _context.refuse(sender,
                               format_text("Utilisation : /%s Nom Texte du titre", grant ? "titre" : "retirertitre"));
    PlayerCharacter* target = _context.online_player(name, sender);
    if (!target) return;
    // Points into the target's own name, so it may be used only while the avatar lives and its
    // name is unchanged.
    const char* shown = target->character_name.c_str();
    AvatarProgression& progression = target->progression();
    // Granting and revoking report by their result whether anything changed. When nothing did, the
    // command stops here, before the log and the save.
    if (grant && !progression.server_grant_title(title))
        return _context.refuse(sender, format_text("%s a déjà le titre « %s ».", shown, title.c_str()));
    if (!grant && !progression.server_revoke_title(title))
        return _context.refuse(sender, format_text("%s n'a pas le titre « %s ».", shown, title.c_str()));
    admin_log(sender, target, format_text("titre %s : %s", grant ? "donné" : "retiré", title.c_str()));
    const int peer = NetworkManager::peer_of(target);
    _context.network.characters().save_replica(peer);
    // A revoked title is confirmed to the sender alone; the player hears only of a title gained.
    if (!grant) return _context.tell(sender, format_text("Titre « %s » retiré à %s.", title.c_str(), shown));
    _context.tell(sender, format_text("Titre « %s » donné à %s.", title.c_str(), shown));
    _context.tell(peer, format_text("Tu as obtenu le titre « %s » ! Affiche-le depuis ton inventaire (Titres & "
                                    "cosmétiques).",
                                    title.c_str()));
}

// Only reads: nothing is saved or logged, and the player is not told.
void AdminCommands::admin_list_titles(const std::string& target_name, int sender) {
    if (target_name.empty()) return _context.refuse(sender, "Utilisation : /titres Nom");
    PlayerCharacter* target = _context.online_player(target_name, sender);
    if (!target) return;
    const AvatarProgression& progression = target->progression();
    if (progression.titles.empty())
        return _context.tell(sender, format_text("%s n'a aucun titre.", target->character_name.c_str()));
    std::string list;
    // Each title is put in quotation marks, since a title may itself contain a comma, and the one
    // on display is marked.
    for (const std::string& title : progression.titles)
        list += (list.empty() ? "" : ", ") +
                format_text("« %s »%s", title.c_str(), title == progression.active_title ? " (affiché)" : "");
    _context.tell(sender, format_text("Titres de %s : %s", target->character_name.c_str(), list.c_str()));
}

}  // namespace velmora::game
