// HeroManager: the static rules, the team table, claim, spawn, set-up, save and release;
// zone transit, knock-out and revive; the mirrors and the roster. The owner commands are
// in hero_manager_requests.cpp.
#include "game/hero/hero_manager.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hero/hero_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

namespace {
// capture_hero accepts a zone path as a saved scene only if it begins with this folder.
constexpr std::string_view ZONE_FOLDER = "data://Scenes/zone/";

// The result has exactly SPELL_SLOTS entries whatever the input: extra ones are cut, entries that
// are not strings become "auto", and a value that is no array gives "auto" throughout.
std::vector<std::string> padded_modes(const Variant& modes) {
    std::vector<std::string> out;
    if (modes.is_array())
        for (const Variant& m : modes) {
            if (out.size() >= static_cast<size_t>(HeroManager::SPELL_SLOTS)) break;
            out.push_back(m.is_string() ? m.get<std::string>() : std::string("auto"));
        }
    while (out.size() < static_cast<size_t>(HeroManager::SPELL_SLOTS)) out.emplace_back("auto");
    return out;
}
}  // namespace

HeroManager::HeroManager() : engine::Node(NODE_NAME) {
    set_update_enabled(true);
    set_fixed_update_enabled(true);
}

// --- static rules --------------------------------------------------------------------------

int HeroManager::heroes_allowed(int64_t leader_level) {
    // Counts the unlock levels the leader has reached, so the order of the list does not matter.
    // MAX_HEROES caps the result even if more levels are added.
    int n = 0;
    for (int level : UNLOCK_LEVELS)
        if (leader_level >= level) ++n;
    return std::min(n, MAX_HEROES);
}

// A class missing from the table fights as melee, so a new class works without an entry here but
// should get one if it needs another stance.
std::string HeroManager::default_stance(std::string_view class_id) {
    static const std::map<std::string_view, std::string_view> table = {
        {"solvane", "healer"}, {"wardel", "tank"},    {"brumbel", "tank"},  {"hemkar", "melee"},
        {"brask", "melee"},    {"gatimor", "melee"},  {"velk", "ranged"},   {"kelsh", "ranged"},
        {"thornak", "ranged"}, {"rootwen", "ranged"}, {"gribbel", "ranged"}};
    auto it = table.find(class_id);
    return std::string(it == table.end() ? std::string_view("melee") : it->second);
}

bool HeroManager::is_stance(std::string_view s) {
    return std::find(STANCES.begin(), STANCES.end(), s) != STANCES.end();
}

// An unknown stance is returned unchanged as a view of the caller's own text, so that text must
// outlive the result.
std::string_view HeroManager::stance_label(std::string_view stance) {
    static const std::map<std::string_view, std::string_view> labels = {
        {"melee", "Mêlée"}, {"ranged", "Distance"}, {"healer", "Soigneur"}, {"tank", "Tank"}, {"passive", "Passif"}};
    auto it = labels.find(stance);
    return it == labels.end() ? stance : it->second;
}

std::string HeroManager::stance_icon(std::string_view stance) {
    return "Art/heroes/stances/" + std::string(is_stance(stance) ? stance : std::string_view("melee")) + ".png";
}

// The mere presence of the mark makes a node a hero, even when its owner cannot be read;
// owner_peer_of depends on that difference.
bool HeroManager::is_hero(const Node* node) { return node && node->has_meta(PlayerCharacter::HERO_OWNER_META); }

int HeroManager::owner_peer_of(const Node* node) {
    if (!node) return 0;
    if (auto owner = PlayerCharacter::hero_owner_of(node)) return static_cast<int>(*owner);
    // A hero whose owner is unreadable belongs to nobody. Falling through to the authority peer
    // would credit it to whoever runs the node and not to its player.
    if (is_hero(node)) return 0;
    return node->authority_peer();
}

// The manager is looked up as a child of the NetworkManager under NODE_NAME, so it must be
// attached there with that name. Without a network manager the result is null.
HeroManager* HeroManager::of(const Node* node) {
    NetworkManager* nm = NetworkManager::of(node);
    return nm ? dynamic_cast<HeroManager*>(nm->find_child(NODE_NAME)) : nullptr;
}

// Used for spawning and for placing heroes beside the leader. Unlike the HeroAI point of the same
// name it ignores the walking direction: slot parity picks one of two fixed offsets, so slots 0
// and 2 share a place.
Vec2 HeroManager::formation_point(const Node& leader_node, int slot) {
    const auto* leader = dynamic_cast<const PlayerCharacter*>(&leader_node);
    if (!leader) return {};
    const Vec2 from = leader->position();
    const Vec2 wanted = from + FORMATION_OFFSETS[static_cast<size_t>(std::abs(slot) % 2)];
    engine::NodeTree* tree = leader->tree();
    const Vec2 clamped = MapLimit::clamp_position(tree, wanted, leader->current_zone);
    ZoneNav* nav = ZoneNav::for_zone(tree, leader->current_zone);
    // Until navigation is ready the offset cannot be checked against walls, so the hero is put on
    // the leader's own position.
    if (!nav || !nav->is_ready()) return from;
    return nav->landing_point(from, clamped);
}

// --- lookups -------------------------------------------------------------------------------

NetworkManager* HeroManager::network() const { return NetworkManager::of(this); }

// Outside a tree there is no clock, and the time reads as 0.
int64_t HeroManager::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

bool HeroManager::hosting() const {
    const NetworkManager* nm = network();
    return nm && nm->is_host() && nm->is_active();
}

HeroManager::Team* HeroManager::team_of(int peer) {
    auto it = _teams.find(peer);
    return it == _teams.end() ? nullptr : &it->second;
}

const HeroManager::Team* HeroManager::team(int peer) const {
    auto it = _teams.find(peer);
    return it == _teams.end() ? nullptr : &it->second;
}

PlayerCharacter* HeroManager::leader_of(int peer) const {
    const NetworkManager* nm = network();
    return nm ? dynamic_cast<PlayerCharacter*>(nm->player_of(peer)) : nullptr;
}

// Returns a fresh list of the heroes whose nodes still exist, so callers can remove heroes while
// they walk through it.
std::vector<PlayerCharacter*> HeroManager::team_nodes(int peer) const {
    std::vector<PlayerCharacter*> out;
    if (const Team* t = team(peer))
        for (const auto& [slot, ref] : t->nodes)
            if (PlayerCharacter* h = ref.get()) out.push_back(h);
    return out;
}

std::vector<Node*> HeroManager::characters_of(int peer) const {
    std::vector<Node*> out;
    if (const NetworkManager* nm = network())
        if (Node* avatar = nm->player_of(peer)) out.push_back(avatar);
    for (PlayerCharacter* h : team_nodes(peer)) out.push_back(h);
    return out;
}

// Counts claimed character ids and not nodes, so heroes that have yet to spawn are included.
int HeroManager::hero_count(int peer) const {
    const Team* t = team(peer);
    if (!t) return 0;
    return static_cast<int>(std::count_if(t->ids.begin(), t->ids.end(), [](const auto& id) { return !id.empty(); }));
}

PlayerCharacter* HeroManager::hero_node(int peer, int slot) const {
    const Team* t = team(peer);
    if (!t) return nullptr;
    auto it = t->nodes.find(slot);
    return it == t->nodes.end() ? nullptr : it->second.get();
}

// Heroes take up places just as players do. Nodes already queued for deletion are left out, since
// their places are about to be free.
int HeroManager::characters_in_game() const {
    const NetworkManager* nm = network();
    if (!nm || !nm->players_root) return 0;
    int n = 0;
    for (int i = 0; i < nm->players_root->child_count(); ++i) {
        Node* c = nm->players_root->child(i);
        if (!c->is_queued_for_deletion() && (c->is_in_group("player") || is_hero(c))) ++n;
    }
    return n;
}

HeroAI* HeroManager::ai_of(const PlayerCharacter& hero) { return dynamic_cast<HeroAI*>(hero.find_child("HeroAI")); }

// The AI holds the current stance where there is one; the node's metadata answers for a hero
// without an AI. set_stance chooses its target in the same way, so the two must stay in step.
std::string HeroManager::stance_of(const PlayerCharacter& hero) const {
    if (HeroAI* ai = ai_of(hero)) return ai->stance;
    const Variant s = hero.get_meta("hero_stance");
    return s.is_string() ? s.get<std::string>() : std::string("melee");
}

std::vector<std::string> HeroManager::spell_modes_of(const PlayerCharacter& hero) const {
    if (HeroAI* ai = ai_of(hero)) return ai->spell_modes;
    return padded_modes(hero.get_meta("hero_spell_modes"));
}

std::string HeroManager::order_of(const PlayerCharacter& hero) const {
    HeroAI* ai = ai_of(hero);
    if (!ai) return "free";
    const std::string& order = ai->current_order();
    // A follow order lapses with time: once disengage_until_msec has passed it is reported as
    // "free", even though the AI still holds the word "follow".
    if (order.empty() || (order == "follow" && now_msec() >= ai->disengage_until_msec())) return "free";
    return order;
}

void HeroManager::set_stance(PlayerCharacter& hero, const std::string& stance) {
    if (HeroAI* ai = ai_of(hero))
        ai->stance = stance;
    else
        hero.set_meta("hero_stance", stance);
}

void HeroManager::set_spell_modes(PlayerCharacter& hero, const std::vector<std::string>& modes) {
    // As with the stance, the modes go to the AI if there is one and otherwise to the metadata,
    // never to both, so no stale second copy is left to be read.
    if (HeroAI* ai = ai_of(hero)) {
        ai->spell_modes = modes;
        return;
    }
    Variant list = Variant::array();
    for (const auto& m : modes) list.push_back(m);
    hero.set_meta("hero_spell_modes", list);
}

void HeroManager::refuse(int peer, const std::string& text) {
    if (NetworkManager* nm = network()) nm->deliver_chat(peer, "error", "", text);
}

void HeroManager::tell(int peer, const std::string& text) {
    if (NetworkManager* nm = network()) nm->deliver_chat(peer, "system", "", text);
}

// --- claim ---------------------------------------------------------------------------------

void HeroManager::server_claim_team(int sender, const std::string& leader_id, const Variant& record,
                                    const std::vector<std::string>& hero_ids) {
    NetworkManager* nm = network();
    if (!nm) return;
    // A repeated claim gives up the former team first. Its characters would otherwise still be
    // locked and be refused to the very player who holds them.
    server_release_team(sender);
    const std::string account = nm->peer_username(sender);
    // A record with no whole-number level counts as level 1.
    const int64_t level = record.is_object() && record.contains("level") && record["level"].is_number_integer()
                              ? record["level"].get<int64_t>()
                              : 1;
    const int allowed = heroes_allowed(level);
    // One further place is set aside for the leader. If the limit were 8 with 5 characters in the
    // game, 8 - 5 - 1 leaves 2 heroes.
    const int free_places = NetworkManager::MAX_PLAYERS - characters_in_game() - 1;
    Team t;
    t.leader_id = leader_id;
    const auto folder = SaveManager::hosted_save_dir();
    size_t looked = 0;
    for (const std::string& id : hero_ids) {
        // However long the list, only a few ids are ever read from disk.
        if (++looked > HostedCharacters::MAX_HERO_IDS) break;
        // The limits are compared with the heroes accepted so far and not with the position in the
        // list, so skipped ids use up no place.
        const int accepted = static_cast<int>(t.ids.size());
        // Empty ids, the leader's own character and repeats are passed over without a message; the
        // last test keeps one character from filling two slots.
        if (id.empty() || id == leader_id || std::find(t.ids.begin(), t.ids.end(), id) != t.ids.end()) continue;
        if (accepted >= allowed) {
            // The message names the level that opens the next place: the first unlock level with
            // no hero accepted, the second with one. The index stays at 1 beyond that.
            t.refused.push_back(engine::format_text(LEVEL_REFUSAL, UNLOCK_LEVELS[std::min(accepted, 1)]));
            break;
        }
        if (accepted >= free_places) {
            t.refused.emplace_back(FULL_REFUSAL);
            break;
        }
        // The owner is checked before the lock, so no one learns whether another account's
        // character is being played.
        const Variant save = SaveManager::load_character(id, folder);
        if (!save.is_object() || save.empty() || account.empty() || engine::variant_string(save, "owner") != account)
            continue;
        if (nm->character_locked(id)) {
            t.refused.emplace_back(LOCKED_REFUSAL);
            continue;
        }
        // The lock is taken at claim time, well before the hero spawns, so a second claim in
        // between sees the character as taken. server_release_team gives it back by walking the
        // same id list.
        nm->lock_character(id, sender);
        t.ids.push_back(id);
    }
    if (record.is_object() && record.contains("hero_settings") && record["hero_settings"].is_object())
        t.settings = record["hero_settings"];
    // This has to come before the team is moved into the table, because the move empties t.ids.
    drop_duplicated_items(leader_id, record, t.ids);
    _teams[sender] = std::move(t);
}

void HeroManager::drop_duplicated_items(const std::string& leader_id, const Variant& record,
                                        const std::vector<std::string>& hero_ids) {
    // An item that a crash left both on a hero and in its leader's bag stays on the hero.
    std::set<int64_t> worn;
    // Collects the item uids worn by the claimed heroes, then takes bag items with the same uid
    // out of the leader's saved file.
    const auto folder = SaveManager::hosted_save_dir();
    for (const std::string& id : hero_ids) {
        const Variant save = SaveManager::load_character(id, folder);
        const Variant* items = save.is_object() && save.contains("equipped_items") ? &save["equipped_items"] : nullptr;
        if (!items || !items->is_object()) continue;
        // A uid of 0 identifies nothing, so it is left out; otherwise unnumbered items in the bag
        // would all pass for copies of one another.
        for (const auto& [slot, item] : items->items())
            if (item.is_object() && item.contains("uid") && item["uid"].is_number_integer() &&
                item["uid"].get<int64_t>() != 0)
                worn.insert(item["uid"].get<int64_t>());
    }
    const Variant* bag =
        record.is_object() && record.contains("inventory_items") ? &record["inventory_items"] : nullptr;
    // With nothing worn or no bag to search there is no change, and the leader's file is not
    // rewritten.
    if (worn.empty() || !bag || !bag->is_array()) return;
    Variant kept = Variant::array();
    int dropped = 0;
    for (const Variant& item : *bag) {
        const bool twin = item.is_object() && item.contains("uid") && item["uid"].is_number_integer() &&
                          worn.count(item["uid"].get<int64_t>());
        if (twin)
            ++dropped;
        else
            kept.push_back(item);
    }
    if (dropped == 0) return;
    // The record is const, so the change is made on a copy and written to disk; the caller's
    // record stays as it was. The log line appears only if that write succeeds.
    Variant fixed = record;
    fixed["inventory_items"] = std::move(kept);
    NetworkManager* nm = network();
    if (!nm || !nm->save_manager().save_character_data(leader_id, fixed, folder)) return;
    engine::log_info(
        engine::format_text("Serveur dédié : %d objet(s) du sac de %s déjà portés par un héros, copie du sac retirée.",
                            dropped, leader_id.c_str()));
}

// --- spawn and set-up ----------------------------------------------------------------------

void HeroManager::server_spawn_team(int peer) {
    NetworkManager* nm = network();
    Team* t = team_of(peer);
    PlayerCharacter* leader = leader_of(peer);
    // Needs the leader's avatar, whose zone and position decide where the heroes appear. If one
    // part is missing nothing is spawned and the refusals stay stored for a later call.
    if (!nm || !t || !leader || !nm->player_spawner) return;
    for (const std::string& text : t->refused) refuse(peer, text);
    // Refusals gathered during the claim are delivered once and then dropped, so another call does
    // not repeat them.
    t->refused.clear();
    const auto folder = SaveManager::hosted_save_dir();
    for (size_t slot = 0; slot < t->ids.size(); ++slot) {
        const std::string id = t->ids[slot];
        // A slot that already has a node is skipped, so calling this again fills only the gaps.
        if (id.empty() || t->nodes.count(static_cast<int>(slot))) continue;
        Variant save = SaveManager::load_character(id, folder);
        if (!save.is_object() || save.empty()) continue;
        // The spawner gets a reduced copy: an empty bag, no sivres and no owner account. The
        // complete save goes separately to the init_private hook below.
        Variant identity = save;
        identity["inventory_items"] = Variant::array();
        identity["sivres"] = 0;
        identity.erase("owner");
        identity["id"] = id;
        identity["zone"] = leader->current_zone;
        // The place is worked out per slot, so two heroes do not start on the same spot when
        // navigation allows the offsets.
        identity["spawn_position"] = engine::vec2_to_variant(formation_point(*leader, static_cast<int>(slot)));
        identity["peer_id"] = peer;
        identity["hero_owner"] = peer;
        identity["hero_slot"] = static_cast<int>(slot);
        if (auto* batcher = AvatarBatcher::of(this)) batcher->tag_identity(identity);
        auto* hero = dynamic_cast<PlayerCharacter*>(nm->player_spawner->spawn(identity));
        if (!hero) continue;
        // The calls below run later, when the hero may already be gone. The reference lets them
        // find that out, which a plain pointer could not.
        engine::NodeRef<PlayerCharacter> ref(hero);
        t->nodes[static_cast<int>(slot)] = ref;
        const int s = static_cast<int>(slot);
        // Loading the private state is queued ahead of setup_hero, which works on the hero's stats
        // and sends its first mirror.
        tree()->call_deferred([nm, ref, save] {
            if (PlayerCharacter* h = ref.get(); h && nm->spawning().hooks().init_private)
                nm->spawning().hooks().init_private(*h, save);
        });
        engine::NodeRef<HeroManager> self(this);
        tree()->call_deferred([self, ref, peer, s, id] {
            if (self.valid()) self->setup_hero(ref, peer, s, id);
        });
    }
    // The roster is queued after the work of every slot, so it is not asked for before the heroes
    // are set up.
    engine::NodeRef<HeroManager> self(this);
    tree()->call_deferred([self, peer] {
        if (self.valid()) self->send_roster(peer);
    });
}

void HeroManager::setup_hero(engine::NodeRef<PlayerCharacter> ref, int peer, int slot, const std::string& id) {
    PlayerCharacter* hero = ref.get();
    Team* t = team_of(peer);
    // The team may have been released between the spawn and this deferred call, so both are looked
    // up afresh.
    if (!hero || !t) return;
    if (CharacterStats* s = hero->stats()) s->hero_efficiency = EFFICIENCY;
    const Variant entry = t->settings.is_object() && t->settings.contains(id) ? t->settings[id] : Variant::object();
    // The saved stance comes first, then the default for the class, and "melee" replaces any text
    // that is not a known stance.
    std::string stance = engine::variant_string(entry, "stance");
    if (stance.empty()) stance = default_stance(hero->class_id);
    if (!is_stance(stance)) stance = "melee";
    const std::vector<std::string> modes =
        padded_modes(entry.is_object() && entry.contains("spell_modes") ? entry["spell_modes"] : Variant());
    // The AI's fields are filled before add_child, so it joins the tree with its hero, leader and
    // modes in place. The hero owns it from then on.
    auto ai = std::make_unique<HeroAI>();
    ai->hero = ref;
    ai->leader = engine::NodeRef<PlayerCharacter>(leader_of(peer));
    ai->slot = slot;
    ai->stance = stance;
    ai->spell_modes = modes;
    hero->add_child(std::move(ai));
    // The handler receives the reference and not the hero itself, so a death reported late is
    // checked in on_hero_died before use.
    if (CharacterStats* s = hero->stats()) s->died.connect(this, [this, ref] { on_hero_died(ref); });
    server_push_mirror(*hero);
}

// --- save ----------------------------------------------------------------------------------

std::optional<Variant> HeroManager::capture_hero(int peer, const PlayerCharacter& hero, const std::string& id) const {
    const NetworkManager* nm = network();
    // A hero whose server state is not ready yields no record, so a half-loaded character cannot
    // replace its stored save.
    if (!nm || !hero.server_state_ready) return std::nullopt;
    Variant record = network()->save_manager().capture_player_state(hero.record(), id);
    if (!record.is_object()) return std::nullopt;
    record["id"] = id;
    std::string zone = DungeonManager::strip_instance_key(hero.current_zone);
    // The rfind call tests for a prefix. A zone outside the folder cannot serve as a scene to
    // load, so the world scene is stored in its place.
    if (zone.rfind(ZONE_FOLDER, 0) != 0) zone = std::string(SaveManager::WORLD_SCENE);
    record["current_scene"] = zone;
    record["owner"] = nm->peer_username(peer);
    // What the hero's file held as a leader of its own stays in it.
    const Variant before = SaveManager::load_character(id, SaveManager::hosted_save_dir());
    for (const char* key : {"hero_team", "hero_settings"})
        if (before.is_object() && before.contains(key)) record[key] = before[key];
    return record;
}

// Settings are filed under the character id and not the slot, so they follow a hero who later
// joins in another order. A slot with no id behind it is ignored.
void HeroManager::write_settings(Team& t, const PlayerCharacter& hero) {
    auto slot = hero.get_meta("hero_slot");
    if (!slot.is_number_integer()) return;
    const int s = slot.get<int>();
    if (s < 0 || s >= static_cast<int>(t.ids.size()) || t.ids[static_cast<size_t>(s)].empty()) return;
    Variant modes = Variant::array();
    for (const auto& m : spell_modes_of(hero)) modes.push_back(m);
    t.settings[t.ids[static_cast<size_t>(s)]] = {{"stance", stance_of(hero)}, {"spell_modes", modes}};
}

// Fills the leader's record in place and sets the heroes' own records aside in _hero_records,
// where take_hero_records collects them. Saving a team therefore takes both calls.
void HeroManager::server_save_team(int peer, Variant& record) {
    Team* t = team_of(peer);
    if (!t || !record.is_object()) return;
    Variant ids = Variant::array();
    for (const auto& id : t->ids)
        if (!id.empty()) ids.push_back(id);
    record["hero_team"] = ids;
    auto& pending = _hero_records[peer];
    // Records left from an earlier save are discarded, so one that was not collected is replaced
    // and not stored twice.
    pending.clear();
    const std::string owner = engine::variant_string(record, "owner");
    for (const auto& [slot, ref] : t->nodes) {
        PlayerCharacter* hero = ref.get();
        if (!hero || slot < 0 || slot >= static_cast<int>(t->ids.size())) continue;
        write_settings(*t, *hero);
        const std::string& id = t->ids[static_cast<size_t>(slot)];
        if (auto captured = capture_hero(peer, *hero, id)) {
            // An owner named in the leader's record takes precedence over the peer's user name, so
            // leader and heroes are filed under the same account.
            if (!owner.empty()) (*captured)["owner"] = owner;
            pending.emplace_back(id, std::move(*captured));
        }
    }
    // Has to follow the loop, which brings t->settings up to date through write_settings.
    record["hero_settings"] = t->settings;
}

// The records are handed over once: the entry is erased, and a second call without a new save
// returns an empty list.
std::vector<std::pair<std::string, Variant>> HeroManager::take_hero_records(int peer) {
    auto it = _hero_records.find(peer);
    if (it == _hero_records.end()) return {};
    auto out = std::move(it->second);
    _hero_records.erase(it);
    return out;
}

// --- release -------------------------------------------------------------------------------

void HeroManager::server_release_team(int peer) {
    Team* t = team_of(peer);
    NetworkManager* nm = network();
    if (!t || !nm) return;
    for (PlayerCharacter* hero : team_nodes(peer)) {
        // Summons are removed while the hero node they belong to still exists.
        nm->despawn_summons_of(hero);
        hero->delete_later();
    }
    // t points into _teams, so the ids must be unlocked before the erase below makes it invalid.
    for (const auto& id : t->ids)
        if (!id.empty()) nm->unlock_character(id, peer);
    _teams.erase(peer);
    _leader_targets.erase(peer);
    // Hero records not yet collected are lost here, so a final save has to be taken with
    // take_hero_records before the release.
    _hero_records.erase(peer);
    _request_window.erase(peer);
}

// --- transit, knock-out, revive ------------------------------------------------------------

void HeroManager::server_on_leader_zone(int peer, const std::string& zone) {
    Team* t = team_of(peer);
    NetworkManager* nm = network();
    PlayerCharacter* leader = leader_of(peer);
    if (!t || !nm) return;
    // The position the leader leaves from is kept as a marker for place_arrived_heroes. Without a
    // leader it is empty, and that check is passed over.
    t->transit_from = leader ? std::optional<Vec2>(leader->position()) : std::nullopt;
    for (PlayerCharacter* hero : team_nodes(peer)) {
        nm->despawn_summons_of(hero);
        hero->walker().stop();
        // The heroes change zone at once but keep coordinates from the old one. Until they are
        // placed, this mark holds off the knock-out check, and leaving "allies" keeps them out of
        // that group.
        hero->set_meta("hero_transit", true);
        hero->remove_from_group("allies");
        set_hero_zone(*hero, zone);
    }
}

// A zone that is already set causes no traffic. Otherwise the peers are told when there is a
// transport, and the host applies the change itself in either case.
void HeroManager::set_hero_zone(PlayerCharacter& hero, const std::string& zone) {
    if (hero.current_zone == zone) return;
    NetworkManager* nm = network();
    if (!nm) return;
    if (auto* session = nm->session(); session && session->has_transport())
        session->call_remote(&hero, "_network_zone", zone);
    hero.server_apply_zone(zone);
}

void HeroManager::place_near_leader(PlayerCharacter& hero, const PlayerCharacter& leader) {
    auto slot = hero.get_meta("hero_slot");
    const Vec2 p = formation_point(leader, slot.is_number_integer() ? slot.get<int>() : 0);
    hero.set_position(p);
    hero.server_reset_move_ref(p);
    hero.walker().stop();
    // The walk's destination is moved along with the hero, since the old one may lie in another
    // zone's coordinates.
    hero.walker().target_position = p;
    hero.walker().follower.reset();
    hero.transform_sync().server_report(p, static_cast<CasterBody&>(hero).last_direction_index(), false, 0);
}

void HeroManager::place_arrived_heroes() {
    // Runs on each fixed step while there are teams and retries what could not be placed before;
    // heroes without the transit mark are passed over, so the repetition is cheap.
    for (auto& [peer, t] : _teams) {
        PlayerCharacter* leader = leader_of(peer);
        if (!leader) continue;
        // Until the leader's first position accepted in its new zone replaces the one it left
        // from, it still stands at old coordinates that mean nothing there (zones overlap);
        // after that, inside the outline or not, its heroes join it.
        if (t.transit_from && leader->position() == *t.transit_from) continue;
        bool all_placed = true;
        for (const auto& [slot, ref] : t.nodes) {
            PlayerCharacter* hero = ref.get();
            if (!hero || !hero->has_meta("hero_transit")) continue;
            // A hero not yet in the leader's zone is left for a later step. If one of two has
            // arrived, it is placed now, and transit_from stays set until the other has followed.
            if (hero->current_zone != leader->current_zone) {
                all_placed = false;
                continue;
            }
            place_near_leader(*hero, *leader);
            hero->remove_meta("hero_transit");
            if (!hero->is_in_group("allies")) hero->add_to_group("allies");
            const std::string base = DungeonManager::strip_instance_key(hero->current_zone);
            // A hero knocked out in a dungeon gets up as soon as it has been placed outside one,
            // without the usual wait.
            if (hero->has_meta("hero_ko_dungeon") && !DungeonManager::is_dungeon_zone(base)) {
                hero->remove_meta("hero_ko_dungeon");
                if (hero->is_dead) revive(*hero);
            }
        }
        if (all_placed) t.transit_from.reset();
    }
}

int64_t HeroManager::team_last_combat_msec(int peer) const {
    // Starts far in the past so that a team that has not fought counts as out of combat from the
    // outset: at a clock of 5000 ms, 105 seconds seem to have passed.
    int64_t latest = -100000;
    for (Node* c : characters_of(peer))
        if (auto* pc = dynamic_cast<PlayerCharacter*>(c)) latest = std::max(latest, pc->ultimate().last_combat_msec());
    return latest;
}

// Returns -1 when no countdown applies: the hero is up, fell in a dungeon or has no owner.
// Otherwise it is the seconds left, counted from the latest fight of anyone in the team, so one
// member still fighting delays the revival.
double HeroManager::ko_remaining(const PlayerCharacter* hero) const {
    if (!hero || !hero->is_dead || hero->has_meta("hero_ko_dungeon")) return -1.0;
    auto owner = PlayerCharacter::hero_owner_of(hero);
    if (!owner) return -1.0;
    const double since = static_cast<double>(now_msec() - team_last_combat_msec(static_cast<int>(*owner))) / 1000.0;
    return std::max(0.0, REVIVE_OUT_OF_COMBAT_SEC - since);
}

void HeroManager::on_hero_died(engine::NodeRef<PlayerCharacter> ref) {
    PlayerCharacter* hero = ref.get();
    if (!hero) return;
    if (NetworkManager* nm = network()) nm->despawn_summons_of(hero);
    static_cast<CombatBody&>(*hero).mark_in_combat();
    // The mark suspends the countdown and stays until place_arrived_heroes finds the hero outside
    // a dungeon.
    if (DungeonManager::is_dungeon_zone(DungeonManager::strip_instance_key(hero->current_zone)))
        hero->set_meta("hero_ko_dungeon", true);
    server_push_mirror(*hero);
}

void HeroManager::check_ko_revives() {
    for (auto& [peer, t] : _teams)
        for (PlayerCharacter* hero : team_nodes(peer)) {
            if (!hero->is_dead || hero->has_meta("hero_transit")) continue;
            // ko_remaining answers -1 for a dungeon knock-out, which would pass the test below and
            // revive the hero on the spot, so dungeon zones must be ruled out first.
            if (DungeonManager::is_dungeon_zone(DungeonManager::strip_instance_key(hero->current_zone))) continue;
            if (ko_remaining(hero) <= 0.0) revive(*hero);
        }
}

void HeroManager::revive(PlayerCharacter& hero) {
    auto owner = PlayerCharacter::hero_owner_of(&hero);
    PlayerCharacter* leader = owner ? leader_of(static_cast<int>(*owner)) : nullptr;
    // The hero rises beside the leader only if both are in the same zone and the leader stands
    // inside the map; otherwise it rises where it fell. The move comes before the respawn call,
    // which sends the position.
    if (leader && leader->current_zone == hero.current_zone &&
        MapLimit::is_within_bounds(tree(), leader->position(), leader->current_zone))
        place_near_leader(hero, *leader);
    CharacterStats* s = hero.stats();
    if (!s) return;
    // Mana is saved and put back around the call, so the hero returns with what it had when it
    // fell.
    const double mana = s->mana;
    s->revive(REVIVE_HEALTH_RATIO, 1.0);
    // Health is set again as a share of the effective maximum, with a floor of 1 so that a tiny
    // maximum cannot leave a revived hero at zero.
    s->vitality = std::max(1.0, REVIVE_HEALTH_RATIO * s->effective_max_vitality());
    s->mana = mana;
    s->vitality_changed.emit(s->vitality, s->effective_max_vitality());
    // The flag is cleared before the mirror is pushed, or the owner would still be shown a
    // knocked-out hero.
    hero.is_dead = false;
    if (NetworkManager* nm = network())
        if (auto* session = nm->session(); session && session->has_transport())
            session->call_remote(&hero, "_network_respawn", hero.current_zone, hero.position().x, hero.position().y);
    server_push_mirror(hero);
}

// --- frame work ----------------------------------------------------------------------------

void HeroManager::fixed_update(double delta) {
    if (!hosting() || _teams.empty()) return;
    // Arrivals are handled on each step, while knock-outs are looked at once per
    // KO_CHECK_INTERVAL.
    place_arrived_heroes();
    _ko_timer -= delta;
    if (_ko_timer <= 0.0) {
        _ko_timer = KO_CHECK_INTERVAL;
        check_ko_revives();
    }
}

void HeroManager::update(double delta) {
    // Runs before the hosting test, so it also happens on peers that do not host; the timers below
    // belong to the host.
    watch_avatars();
    if (!hosting() || _teams.empty()) return;
    _order_watch_timer -= delta;
    if (_order_watch_timer <= 0.0) {
        _order_watch_timer = ORDER_WATCH_INTERVAL;
        watch_orders();
    }
    _ko_mirror_timer -= delta;
    if (_ko_mirror_timer <= 0.0) {
        _ko_mirror_timer = KO_MIRROR_INTERVAL;
        push_ko_mirrors();
    }
}

// Compares each hero's order with the one last sent. Polling is needed because a follow order
// turns into "free" as time passes, with no call that could announce it.
void HeroManager::watch_orders() {
    for (auto& [peer, t] : _teams)
        for (const auto& [slot, ref] : t.nodes)
            if (PlayerCharacter* hero = ref.get()) {
                auto sent = t.orders_sent.find(slot);
                if (sent == t.orders_sent.end() || sent->second != order_of(*hero)) server_push_mirror(*hero);
            }
}

// The countdown of a fallen hero changes by itself, so its mirror is sent again at each interval.
void HeroManager::push_ko_mirrors() {
    for (auto& [peer, t] : _teams)
        for (PlayerCharacter* hero : team_nodes(peer))
            if (hero->is_dead) server_push_mirror(*hero);
}

// --- leader targets ------------------------------------------------------------------------

void HeroManager::note_interaction(Node* actor, Node* target) {
    if (_teams.empty() || !actor || !target) return;
    // Gives the peer only for a leader who has a team, and 0 for anyone else. Heroes are excluded
    // so that their own fights do not decide what the leader is taken to be fighting.
    auto peer_of_leader = [this](Node* n) -> int {
        if (!n->is_in_group("player") || is_hero(n)) return 0;
        const int peer = n->authority_peer();
        return _teams.count(peer) ? peer : 0;
    };
    // A target the leader picks replaces the stored one at once, whatever its age.
    if (int peer = peer_of_leader(actor); peer && target->is_in_group("enemies")) {
        _leader_targets[peer] = {engine::NodeRef<Node>(target), now_msec()};
        return;
    }
    if (int peer = peer_of_leader(target); peer && actor->is_in_group("enemies")) {
        // An enemy acting on the leader is only a substitute: it is stored when there is no
        // target, the old one is gone or it has expired. If the leader strikes one foe and another
        // strikes back a moment later, the first stays the target.
        auto it = _leader_targets.find(peer);
        if (it == _leader_targets.end() || !it->second.target.valid() ||
            now_msec() - it->second.msec > LEADER_TARGET_MSEC)
            _leader_targets[peer] = {engine::NodeRef<Node>(actor), now_msec()};
    }
}

Node* HeroManager::leader_target(const Node* leader) const {
    if (!leader) return nullptr;
    auto it = _leader_targets.find(leader->authority_peer());
    const auto* pc = dynamic_cast<const PlayerCharacter*>(leader);
    if (it != _leader_targets.end() && pc) {
        Node* t = it->second.target.get();
        CharacterStats* s = t ? CharacterStats::of(t) : nullptr;
        const ZoneEntity* ze = ZoneEntity::of(t);
        // The stored target counts only while it lives, is recent enough and shares the leader's
        // zone; an old entry is passed over here and not erased.
        if (t && s && !s->is_dead && now_msec() - it->second.msec <= LEADER_TARGET_MSEC && ze &&
            ze->current_zone == pc->current_zone)
            return t;
    }
    if (pc) {
        // With no usable entry, the foe the leader is walking up to attack is taken, so heroes can
        // react before the first blow.
        Node* pending = pc->walker().pending_attack_target.get();
        if (dynamic_cast<engine::WorldNode*>(pending)) return pending;
    }
    return nullptr;
}

// --- mirrors and roster --------------------------------------------------------------------

void HeroManager::server_push_mirror(PlayerCharacter& hero, const Variant& state) {
    NetworkManager* nm = network();
    if (!nm || !nm->is_active()) return;
    auto owner = PlayerCharacter::hero_owner_of(&hero);
    if (!owner || *owner <= 0) return;
    const int peer = static_cast<int>(*owner);
    auto slot_meta = hero.get_meta("hero_slot");
    const int slot = slot_meta.is_number_integer() ? slot_meta.get<int>() : 0;
    // The caller's state is the base, and the fields set below overwrite any of the same name, so
    // the hero's current values win. Without a state the mirror holds just those fields.
    Variant m = state.is_object() ? state : Variant::object();
    // These three are stripped from the copy, so a caller may pass a fuller state without them
    // travelling in the mirror.
    for (const char* key : {"items", "sivres", "potion_cooldowns"}) m.erase(key);
    const Team* t = team(peer);
    m["slot"] = slot;
    // A slot outside the id list gives an empty id, so a mirror can still be built when the team
    // is already gone.
    m["id"] = t && slot >= 0 && slot < static_cast<int>(t->ids.size()) ? t->ids[static_cast<size_t>(slot)] : "";
    m["character_name"] = hero.character_name;
    m["class_id"] = hero.class_id;
    m["gender"] = hero.gender;
    CharacterStats* s = hero.stats();
    m["level"] = s ? s->level : 1;
    Variant colors = Variant::array();
    for (const auto& c : hero.colors) colors.push_back(engine::color_to_variant(c));
    m["colors"] = colors;
    m["stance"] = stance_of(hero);
    const std::string order = order_of(hero);
    m["order"] = order;
    Variant modes = Variant::array();
    for (const auto& mode : spell_modes_of(hero)) modes.push_back(mode);
    m["spell_modes"] = modes;
    m["ko"] = hero.is_dead;
    m["ko_remaining"] = ko_remaining(&hero);
    m["ko_dungeon"] = hero.has_meta("hero_ko_dungeon");
    m["ultimate_charge"] = static_cast<CasterBody&>(hero).ultimate_charge();
    // Noting the order here, in the one place that sends mirrors, keeps watch_orders from pushing
    // the same order again.
    if (Team* tt = team_of(peer)) tt->orders_sent[slot] = order;
    // The host's own heroes are applied directly, since a remote call is meant for another peer.
    if (peer == nm->own_peer_id()) return apply_mirror(slot, m);
    if (auto* session = nm->session(); session && session->has_transport() && session->is_peer_connected(peer))
        session->call_remote_to(peer, this, "_receive_mirror", static_cast<int64_t>(slot), m);
}

void HeroManager::send_roster(int peer) {
    NetworkManager* nm = network();
    if (!nm) return;
    // The live slots are collected twice, as a Variant for the remote call and as plain numbers
    // for the host's own use. A hero whose node is gone is missing from both.
    Variant slots = Variant::array();
    std::vector<int> list;
    if (const Team* t = team(peer))
        for (const auto& [slot, ref] : t->nodes)
            if (ref.valid()) {
                slots.push_back(slot);
                list.push_back(slot);
            }
    if (peer == nm->own_peer_id())
        apply_roster(list);
    else if (auto* session = nm->session(); session && session->has_transport() && session->is_peer_connected(peer))
        session->call_remote_to(peer, this, "_receive_roster", slots);
    // Each roster is followed by a full private sync of the heroes it lists, so their owner does
    // not have to wait for the next change to each part.
    for (PlayerCharacter* hero : team_nodes(peer)) hero->private_sync().queue(AvatarPrivateSync::SYNC_ALL);
}

}  // namespace velmora::game
