/*
 * Moves avatars through the tutorial's steps on the authority, from the welcome to the visits in
 * Morbel. Two roads lead to a change: update checks the eligible avatars at an interval, and
 * handle_request answers the actions a player sends. Signals of the training monster and of the
 * avatar's stats push the fight and the hunt forward between checks. The step, its counter and the
 * visits live in the avatar's tutorial_state, while what lasts for the session sits in a record
 * keyed by the avatar. State changes end in push, which logs and publishes them.
 */
#include "game/tutorial/tutorial_server.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_set.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/world/ground_item.hpp"
#include "game/world/totem.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

namespace {

using Steps = TutorialSteps;

// A packaged path as records and options may write it: without scheme and extension.
std::string full_zone(const std::string& text) {
    if (text.starts_with("data://")) return text;
    return DungeonManager::zone_path(TutorialServer::plain_path(text));
}

// Empty pieces are dropped and spaces are kept. For "a,,b" the comma at 1 gives "a", the one at 2
// gives nothing as it equals start, and the end of the text stands in for a last comma and gives
// "b"; start then becomes 5, past the size of 4, and the loop ends.
std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

engine::WorldNode* positioned(Node* node) { return dynamic_cast<engine::WorldNode*>(node); }

Vec2 interact_point(Node* node) {
    if (auto* a = dynamic_cast<Activatable*>(node)) return a->get_interact_point();
    if (auto* i = dynamic_cast<Interactable*>(node)) return i->get_interact_point();
    auto* w = positioned(node);
    return w ? w->global_position() : Vec2{};
}

}  // namespace

TutorialServer::TutorialServer(NetworkManager& network, const engine::CommandLine& options)
    : Node(NODE_NAME), _network(network), _zone(DungeonManager::zone_path(TUTORIAL_ZONE)) {
    set_update_enabled(true);
    // An option that names an unknown zone or a dungeon is logged, and the default set in the
    // initializer stays.
    if (auto zone = options.first_value("--tutorial-zone")) {
        const std::string wanted = full_zone(*zone);
        if (ZoneLoader::zone_exists(wanted) && !DungeonManager::is_dungeon_zone(wanted))
            _zone = wanted;
        else
            engine::log_warn(engine::format_text("[TUTO] zone de tutoriel inconnue : %s ; %s reste la zone du tutoriel",
                                                 zone->c_str(), _zone.c_str()));
    }
    if (auto loot = options.last_value("--tutorial-loot")) _loot_option = split_commas(*loot);
}

std::string TutorialServer::morbel_zone() { return DungeonManager::zone_path(TUTORIAL_MORBEL_ZONE); }

std::string TutorialServer::plain_path(std::string path) {
    constexpr std::string_view SCHEME = "data://";
    if (path.starts_with(SCHEME)) path.erase(0, SCHEME.size());
    for (std::string_view ext : {".json", ".tres"})
        if (path.ends_with(ext)) path.erase(path.size() - ext.size());
    return path;
}

TutorialServer* TutorialServer::of(const engine::Node& node) {
    NetworkManager* network = NetworkManager::of(&node);
    return network ? dynamic_cast<TutorialServer*>(network->find_child(NODE_NAME)) : nullptr;
}

// A non-empty list is cached and returned from then on; an empty one is tried again after
// EMPTY_LOOT_RETRY_MSEC, so that missing data does not cost a load at each call. Paths from the
// option replace the packaged set rather than add to it.
std::vector<std::string> TutorialServer::tutorial_loot_paths() {
    if (!_loot_paths.empty()) return _loot_paths;
    if (_empty_loot_msec >= 0 && now_msec() - _empty_loot_msec < EMPTY_LOOT_RETRY_MSEC) return {};
    std::vector<std::string> paths = _loot_option;
    if (paths.empty())
        if (auto set = ItemSet::load(TUTORIAL_LOOT_SET_PATH)) paths = set->item_paths;
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        const std::string plain = plain_path(path);
        // The guide's sword is left out even when listed: the avatar has already been given it,
        // and has_piece would then end the loot step without a found piece.
        if (plain == TUTORIAL_REWARD_PATH || std::find(out.begin(), out.end(), plain) != out.end()) continue;
        if (ItemData::load_template(plain)) out.push_back(plain);
    }
    _loot_paths = out;
    _empty_loot_msec = out.empty() ? now_msec() : -1;
    return out;
}

bool TutorialServer::is_piece_path(const std::string& template_path) {
    const std::string plain = plain_path(template_path);
    const std::vector<std::string> paths = tutorial_loot_paths();
    return std::find(paths.begin(), paths.end(), plain) != paths.end();
}

// ---------------------------------------------------------------------------------------
// Where the avatar stands
// ---------------------------------------------------------------------------------------

bool TutorialServer::authority() const { return _network.is_active() ? _network.is_host() : true; }

int64_t TutorialServer::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

int TutorialServer::peer_of(const PlayerCharacter& avatar) const {
    return _network.is_active() ? avatar.authority_peer() : engine::Transport::SERVER_PEER;
}

// Drops the instance key, so that a copy of a zone compares equal to the zone's own path. Spawns
// and drops take the raw current_zone instead, which keeps the key.
std::string TutorialServer::zone_of(const PlayerCharacter& avatar) const {
    return DungeonManager::strip_instance_key(avatar.current_zone);
}

Node* TutorialServer::zone_root(const PlayerCharacter& avatar) const {
    if (_network.is_active()) return _network.zones().hosted_zone_root(zone_of(avatar));
    return ZoneLoader::current_scene(tree());
}

// Groups span the whole tree, which can hold more than the avatar's zone, so members outside root
// are passed over. A null root gives null, which lets callers hand on a failed zone lookup.
Node* TutorialServer::first_in(Node* root, const char* group) const {
    if (!root || !tree()) return nullptr;
    for (Node* member : tree()->nodes_in_group(group))
        if (root->is_ancestor_of(member)) return member;
    return nullptr;
}

TutorialServer::Record& TutorialServer::record_of(PlayerCharacter& avatar) {
    Record& r = _records[&avatar];
    // A record left by a freed avatar at the same address is not this one's.
    if (r.avatar.get() != &avatar) {
        r = Record{};
        r.avatar = engine::NodeRef<PlayerCharacter>(&avatar);
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// The check loop
// ---------------------------------------------------------------------------------------

void TutorialServer::update(double delta) {
    if (!authority() || !tree()) return;
    _since_check += delta;
    if (_since_check < CHECK_INTERVAL) return;
    _since_check = 0.0;
    // The avatars are gathered as weak references before the checks run, since a check can spawn
    // nodes or set off signal handlers while the lists are being walked. Each reference is tested
    // again before use.
    std::vector<engine::NodeRef<PlayerCharacter>> avatars;
    if (_network.is_active()) {
        if (_network.players_root)
            for (int i = 0; i < _network.players_root->child_count(); ++i)
                if (auto* a = dynamic_cast<PlayerCharacter*>(_network.players_root->child(i));
                    a && a->server_state_ready && !PlayerCharacter::hero_owner_of(a) && !a->tutorial_done)
                    avatars.emplace_back(a);
    } else {
        // Offline, an avatar with an empty tutorial_state is passed over until a request has set a
        // step; online, the test is that its server state is ready. In both cases an avatar for
        // which hero_owner_of finds an owner is left out.
        for (Node* node : tree()->nodes_in_group("player"))
            if (auto* a = dynamic_cast<PlayerCharacter*>(node);
                a && !a->tutorial_done && !PlayerCharacter::hero_owner_of(a) && a->tutorial_state.is_object() &&
                !a->tutorial_state.empty())
                avatars.emplace_back(a);
    }
    for (auto& ref : avatars)
        if (PlayerCharacter* a = ref.get()) check(*a);
    // Records of avatars gone.
    for (auto it = _records.begin(); it != _records.end();)
        it = it->second.avatar.valid() ? std::next(it) : _records.erase(it);
}

void TutorialServer::check(PlayerCharacter& avatar) {
    const int step = Steps::step_of(avatar);
    const std::string zone = zone_of(avatar);
    // Reaching Morbel early skips the steps in between, by whatever road the player came. This is
    // also the way out of GO_MORBEL, which has no case below. The test relies on the numeric order
    // of the steps.
    if (step >= Steps::GO_GUIDE && step <= Steps::GO_MORBEL && zone == morbel_zone()) {
        set_step(avatar, Steps::MORBEL);
        return;
    }
    PlayerInventory& bag = avatar.inventory();
    switch (step) {
        case Steps::GO_GUIDE:
            if (auto* guide = positioned(first_in(zone == _zone ? zone_root(avatar) : nullptr, GUIDE_GROUP)))
                if (guide->global_position().distance_to(avatar.global_position()) <= GUIDE_REACH)
                    set_step(avatar, Steps::TALK_GUIDE);
            break;
        case Steps::EQUIP_SWORD: {
            auto sword = ItemData::load_template(TUTORIAL_REWARD_PATH);
            const std::string path = sword ? sword->record_path() : std::string(TUTORIAL_REWARD_PATH);
            // A sword that is no longer in the bag also ends the step; otherwise a player who
            // parted with it would be stuck here.
            if (bag.has_equipped_from_template(path) || bag.count_of(path) == 0) set_step(avatar, Steps::SPELLS);
            break;
        }
        case Steps::SPELLS:
            if (missing_spells(avatar).empty()) set_step(avatar, Steps::FIGHT);
            break;
        case Steps::FIGHT: ensure_monster(avatar); break;
        case Steps::LOOT: check_loot(avatar); break;
        case Steps::EQUIP_PIECE:
            if (has_piece(avatar, true) || !has_piece(avatar, false)) set_step(avatar, Steps::POTION);
            break;
        case Steps::POTION: check_potion(avatar); break;
        case Steps::HUNT: hook_experience(avatar); break;
        case Steps::MORBEL: check_visits(avatar); break;
        default: break;
    }
}

// Replaces the whole state and carries over the visits alone, so n belongs to the current step: a
// first-hit mark in FIGHT, a count of gains in HUNT. A negative n is stored as 0, and a visits
// entry that is missing or not an array becomes an empty array.
void TutorialServer::set_step(PlayerCharacter& avatar, int step, int64_t n, bool save_now) {
    Variant visits = Variant::array();
    if (avatar.tutorial_state.is_object())
        if (auto it = avatar.tutorial_state.find("visits"); it != avatar.tutorial_state.end() && it->is_array())
            visits = *it;
    avatar.tutorial_state = Variant{{"step", step}, {"n", std::max<int64_t>(0, n)}, {"visits", visits}};
    // A new step, or a new count, restarts the wait before a replacement piece is dropped.
    record_of(avatar).loot_wait = 0.0;
    push(avatar, save_now);
}

void TutorialServer::push(PlayerCharacter& avatar, bool save_now) {
    const Variant& s = avatar.tutorial_state;
    engine::log_info(engine::format_text("[TUTO] %s : étape %s, n %s, visites %s%s", avatar.character_name.c_str(),
                                         s.is_object() && s.contains("step") ? s["step"].dump().c_str() : "?",
                                         s.is_object() && s.contains("n") ? s["n"].dump().c_str() : "?",
                                         s.is_object() && s.contains("visits") ? s["visits"].dump().c_str() : "[]",
                                         avatar.tutorial_done ? " (fini)" : ""));
    // Online, the change is queued for the avatar's private sync, and save_now also asks for a
    // save at once; offline, the signal is emitted directly and save_now has no effect.
    if (_network.is_active()) {
        avatar.private_sync().queue(AvatarPrivateSync::SYNC_OTHER);
        if (save_now) _network.characters().save_replica(peer_of(avatar));
    } else {
        avatar.private_sync().tutorial_changed.emit();
    }
}

// ---------------------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------------------

std::vector<std::string> TutorialServer::missing_spells(const PlayerCharacter& avatar) {
    // Lists, in spellbook order, the spells the avatar's level allows that are not on the bar,
    // matched by resource path. Ultimates do not count. No spellbook gives an empty list, which
    // lets the SPELLS step pass; without stats the level is taken as 1.
    std::vector<std::string> out;
    const auto book = avatar.class_spellbook();
    if (!book) return out;
    const CharacterStats* stats = avatar.stats();
    const int64_t level = stats ? stats->level : 1;
    for (const SpellRef& spell : book->spells) {
        if (!spell || spell->is_ultimate || spell->level_required > level) continue;
        const bool on_bar = std::any_of(avatar.spell_slots.begin(), avatar.spell_slots.end(), [&](const SpellRef& s) {
            return s && s->resource_path == spell->resource_path;
        });
        if (!on_bar) out.push_back(spell->resource_path);
    }
    return out;
}

size_t TutorialServer::available_spells(const PlayerCharacter& avatar) {
    const auto book = avatar.class_spellbook();
    if (!book) return 0;
    const CharacterStats* stats = avatar.stats();
    const int64_t level = stats ? stats->level : 1;
    return static_cast<size_t>(std::count_if(book->spells.begin(), book->spells.end(), [level](const SpellRef& s) {
        return s && !s->is_ultimate && s->level_required <= level;
    }));
}

// Runs at each check of the FIGHT step and keeps one training monster per record: it returns while
// the recorded one is within its lifetime, and spawns one when there is none. Outside the tutorial
// zone it does nothing, so the monster is not aged out from there either.
void TutorialServer::ensure_monster(PlayerCharacter& avatar) {
    if (zone_of(avatar) != _zone) return;
    Record& r = record_of(avatar);
    if (Node* monster = r.monster.get()) {
        // Its lifetime ends: it goes, and the next check brings a new one.
        if (now_msec() - r.monster_born_msec < MONSTER_LIFETIME_MSEC) return;
        monster->delete_later();
        r.monster = {};
        return;
    }
    Node* root = zone_root(avatar);
    Node* site = first_in(root, SITE_GROUP);
    Vec2 at = avatar.global_position() + MONSTER_FALLBACK_OFFSET;
    if (site)
        if (auto* spot = positioned(site->find_child("ApparitionFellox"))) at = spot->global_position();
    const int owner = peer_of(avatar);
    Node* made = nullptr;
    if (_network.is_active()) {
        if (!_network.monster_spawner) return;
        made = _network.monster_spawner->spawn(Variant{{"scene_path", TUTORIAL_MONSTER_SCENE},
                                                       {"position", Variant::array({at.x, at.y})},
                                                       {"monster_id", _network.next_monster_id()},
                                                       {"zone", avatar.current_zone},
                                                       {"meta", {{OWNER_META, owner}, {"no_loot", true}}}});
    } else {
        std::unique_ptr<Node> built = engine::SceneFile::build_path(TUTORIAL_MONSTER_SCENE);
        Node* parent = site && site->get_parent() ? site->get_parent() : root;
        if (built && parent) {
            // Marks and position are set before add_child, so the node already has them when it
            // enters the tree.
            built->set_meta(OWNER_META, owner);
            built->set_meta("no_loot", true);
            if (auto* body = positioned(built.get())) body->set_position(at);
            made = parent->add_child(std::move(built));
        }
    }
    auto* stats = made ? made->find_as<CharacterStats>("CharacterStats") : nullptr;
    if (!stats) {
        engine::log_warn(engine::format_text("[TUTO] monstre d'entraînement de %s : apparition impossible",
                                             avatar.character_name.c_str()));
        return;
    }
    engine::log_info(engine::format_text("[TUTO] monstre d'entraînement de %s en (%.0f, %.0f)",
                                         avatar.character_name.c_str(), at.x, at.y));
    r.monster = engine::NodeRef<Node>(made);
    r.monster_born_msec = now_msec();
    engine::NodeRef<PlayerCharacter> who(&avatar);
    // n goes from 0 to 1 on the first hit and later hits change nothing, so a long fight causes
    // one push, not one per blow. The avatar is held weakly because the monster can outlive it.
    stats->took_damage.connect(this, [this, who](double) {
        PlayerCharacter* a = who.get();
        if (a && Steps::step_of(*a) == Steps::FIGHT && engine::variant_int(a->tutorial_state, "n", 0) == 0)
            set_step(*a, Steps::FIGHT, 1);
    });
    engine::NodeRef<Node> body(made);
    stats->died.connect(this, [this, who, body] {
        PlayerCharacter* a = who.get();
        if (!a || Steps::step_of(*a) != Steps::FIGHT) return;
        // The record lets go of the dead monster first, so that the lifetime rule leaves its body
        // alone. The piece then falls where the monster stood, or at the avatar's position if the
        // body is already gone.
        record_of(*a).monster = {};
        Node* m = body.get();
        drop_piece(*a, positioned(m) ? positioned(m)->global_position() : a->global_position());
        set_step(*a, Steps::LOOT);
    });
}

void TutorialServer::drop_piece(PlayerCharacter& avatar, Vec2 at) {
    const std::vector<std::string> paths = tutorial_loot_paths();
    if (paths.empty()) return;
    // The range ends at the last index, so three paths give 0 to 2. The empty list is refused
    // above because size() - 1 in the cap below would wrap around.
    const auto pick = static_cast<size_t>(_rng.range_int(0, static_cast<int64_t>(paths.size()) - 1));
    auto model = ItemData::load_template(paths[std::min(pick, paths.size() - 1)]);
    if (!model) return;
    ItemData piece = model->create_instance();
    if (_network.is_active()) {
        _network.drops().drop_item(std::move(piece), at, avatar.current_zone, {peer_of(avatar)});
        return;
    }
    Node* root = zone_root(avatar);
    Node* site = first_in(root, SITE_GROUP);
    Node* parent = site && site->get_parent() ? site->get_parent() : root;
    if (!parent) return;
    auto drop = std::make_unique<GroundItem>();
    drop->set_position(at);
    GroundItem* placed = parent->add_child(std::move(drop));
    placed->setup(std::move(piece));
}

// With equipped_only a piece must be worn; otherwise one in the bag is enough too. The inventory
// is asked by the template's record_path, and the plain path serves when the template does not
// load.
bool TutorialServer::has_piece(const PlayerCharacter& avatar, bool equipped_only) {
    const PlayerInventory& bag = avatar.inventory();
    for (const std::string& path : tutorial_loot_paths()) {
        auto model = ItemData::load_template(path);
        const std::string key = model ? model->record_path() : path;
        if (bag.has_equipped_from_template(key)) return true;
        if (!equipped_only && bag.count_of(key) > 0) return true;
    }
    return false;
}

bool TutorialServer::piece_on_ground(const PlayerCharacter& avatar) {
    const std::vector<std::string> paths = tutorial_loot_paths();
    // Online, the drops under items_root can belong to different zones, so the zone is compared
    // below, instance key included: a piece in another copy of the zone does not count.
    Node* root = _network.is_active() ? _network.items_root : ZoneLoader::current_scene(tree());
    if (!root || !tree()) return false;
    const std::string zone = avatar.current_zone;
    for (Node* node : tree()->nodes_in_group(GroundItem::GROUP)) {
        auto* drop = dynamic_cast<GroundItem*>(node);
        if (!drop || !root->is_ancestor_of(drop) || !drop->item) continue;
        if (_network.is_active() && drop->current_zone != zone) continue;
        if (!drop->can_be_collected_by(&avatar)) continue;
        if (std::find(paths.begin(), paths.end(), plain_path(drop->item->record_path())) != paths.end()) return true;
    }
    return false;
}

// Waits for the piece to be picked up and replaces it if it is lost. The wait grows by
// CHECK_INTERVAL because this runs once per check, and it stands still while the avatar is out of
// the tutorial zone.
void TutorialServer::check_loot(PlayerCharacter& avatar) {
    if (has_piece(avatar, false)) {
        set_step(avatar, Steps::EQUIP_PIECE);
        return;
    }
    if (zone_of(avatar) != _zone) return;
    Record& r = record_of(avatar);
    r.loot_wait += CHECK_INTERVAL;
    if (r.loot_wait < LOOT_RETRY_DELAY) return;
    r.loot_wait = 0.0;
    if (!piece_on_ground(avatar)) drop_piece(avatar, avatar.global_position() + PIECE_OFFSET);
}

void TutorialServer::check_potion(PlayerCharacter& avatar) {
    const PlayerInventory& bag = avatar.inventory();
    // A running cooldown is the sign that a potion was drunk; which one does not matter.
    for (const auto& [slot, left] : bag.get_potion_cooldowns())
        if (left > 0) {
            set_step(avatar, Steps::HUNT);
            return;
        }
    auto potion = ItemData::load_template(TUTORIAL_POTION_PATH);
    const std::string key = potion ? potion->record_path() : std::string(TUTORIAL_POTION_PATH);
    const bool slotted = std::any_of(bag.potion_slots.begin(), bag.potion_slots.end(), [&](const std::string& s) {
        return !s.empty() && plain_path(s) == plain_path(key);
    });
    // With no such potion in the bag or in a slot there is nothing to drink, so the step ends
    // instead of blocking the player.
    if (bag.count_of(key) == 0 && !slotted) set_step(avatar, Steps::HUNT);
}

// Connects once per record, however many checks find the avatar in HUNT: xp_hooked prevents a
// second connection, which would count each gain twice. The connection outlasts the step, so the
// handler tests step and zone at each gain.
void TutorialServer::hook_experience(PlayerCharacter& avatar) {
    Record& r = record_of(avatar);
    CharacterStats* stats = avatar.stats();
    if (r.xp_hooked || !stats) return;
    r.xp_hooked = true;
    engine::NodeRef<PlayerCharacter> who(&avatar);
    stats->xp_gained.connect(this, [this, who](int64_t amount) {
        PlayerCharacter* a = who.get();
        if (!a || amount <= 0 || Steps::step_of(*a) != Steps::HUNT || zone_of(*a) != _zone) return;
        // Gains are counted, not their amounts: with n at 2, a gain of 50 or of 5 gives 3.
        const int64_t count = std::max<int64_t>(0, engine::variant_int(a->tutorial_state, "n", 0)) + 1;
        if (count >= Steps::HUNT_COUNT)
            set_step(*a, Steps::GO_MORBEL, 0, true);
        else
            set_step(*a, Steps::HUNT, count);
    });
}

// Returns the nearest node that matches the visit, or null. Candidates must be under root, have
// the registered class the visit names and, for totems, be of the teleport kind. The strict
// comparison keeps the first of two at equal distance.
Node* TutorialServer::find_visit_npc(Node* root, std::string_view key, Vec2 from) {
    const Steps::Visit* visit = Steps::visit_info(key);
    if (!root || !visit || !root->tree()) return nullptr;
    const bool totem = visit->script_class == Totem::CLASS_NAME;
    const engine::ClassRegistry& classes = engine::ClassRegistry::shared();
    Node* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (Node* member : root->tree()->nodes_in_group(totem ? Totem::GROUP : "npcs")) {
        auto* body = positioned(member);
        if (!body || !root->is_ancestor_of(member)) continue;
        const engine::NodeClass* kind = classes.class_of(*member);
        if (!kind || kind->name() != visit->script_class) continue;
        if (totem) {
            auto* t = dynamic_cast<Totem*>(member);
            if (!t || !t->is_teleport()) continue;
        }
        const double d = body->global_position().distance_to(from);
        if (d < best_distance) {
            best_distance = d;
            best = member;
        }
    }
    return best;
}

void TutorialServer::check_visits(PlayerCharacter& avatar) {
    if (zone_of(avatar) != morbel_zone()) return;
    // Entries that are not known visit keys are filtered out, because the end is judged by the
    // size of this list.
    Variant visits = Variant::array();
    if (auto it = avatar.tutorial_state.find("visits"); it != avatar.tutorial_state.end() && it->is_array())
        for (const Variant& v : *it)
            if (v.is_string() && Steps::visit_info(v.get<std::string>())) visits.push_back(v);
    Node* root = zone_root(avatar);
    const Vec2 at = avatar.global_position();
    bool added = false;
    for (const Steps::Visit& visit : Steps::MORBEL_VISITS) {
        if (std::find(visits.begin(), visits.end(), Variant(std::string(visit.key))) != visits.end()) continue;
        Node* npc = find_visit_npc(root, visit.key, at);
        if (npc && interact_point(npc).distance_to(at) <= VISIT_REACH) {
            visits.push_back(std::string(visit.key));
            added = true;
        }
    }
    if (!added) return;
    // Stored before finish, which reads the visits back from tutorial_state.
    avatar.tutorial_state["visits"] = visits;
    if (visits.size() >= Steps::MORBEL_VISITS.size()) {
        finish(avatar);
        return;
    }
    avatar.tutorial_state = Variant{{"step", Steps::MORBEL}, {"n", visits.size()}, {"visits", visits}};
    push(avatar, false);
}

// ---------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------

void TutorialServer::handle_request(PlayerCharacter* avatar, const std::string& action) {
    if (!avatar || !authority() || avatar->tutorial_done || PlayerCharacter::hero_owner_of(avatar)) return;
    // Unknown actions are dropped before the pacing, so they do not use up the peer's interval.
    if (action != "start" && action != "skip" && action != "talk_guide" && action != "finish") return;
    if (_network.is_active()) {
        if (!avatar->server_state_ready) return;
        const int peer = peer_of(*avatar);
        const int64_t now = now_msec();
        // A request refused here returns before the time is noted, so the interval runs from the
        // last one let through.
        if (auto it = _last_request_msec.find(peer);
            it != _last_request_msec.end() && now - it->second < REQUEST_MIN_INTERVAL_MSEC)
            return;
        _last_request_msec[peer] = now;
    }
    const int step = Steps::step_of(*avatar);
    if (action == "start") {
        if (step == Steps::WELCOME)
            set_step(*avatar, zone_of(*avatar) == morbel_zone() ? Steps::MORBEL : Steps::GO_GUIDE);
    } else if (action == "skip") {
        skip(*avatar);
    } else if (action == "talk_guide") {
        // Both steps are accepted because the check loop may not yet have noticed that the avatar
        // reached the guide.
        if (step != Steps::GO_GUIDE && step != Steps::TALK_GUIDE) return;
        if (zone_of(*avatar) != _zone) return;
        // The server looks for the guide itself; the request alone is not enough to earn the gift.
        Node* guide = _network.server_find_npc(avatar, "TutorialGuide", {}, GUIDE_GROUP);
        if (!guide) return;
        // The gift and the step change belong together: EQUIP_SWORD is outside the steps accepted
        // above, so a repeated request gives nothing more.
        give_guide_rewards(*avatar);
        set_step(*avatar, Steps::EQUIP_SWORD, 0, true);
    } else if (action == "finish") {
        if (step == Steps::MORBEL) finish(*avatar);
    }
}

void TutorialServer::give_guide_rewards(PlayerCharacter& avatar) {
    PlayerInventory& bag = avatar.inventory();
    if (auto sword = ItemData::load_template(TUTORIAL_REWARD_PATH)) bag.add_or_bank(sword->create_instance());
    if (auto potion = ItemData::load_template(TUTORIAL_POTION_PATH)) {
        ItemData potions = potion->create_instance();
        potions.quantity = TUTORIAL_POTION_COUNT;
        bag.add_or_bank(potions);
        // Slot 0 is filled when it is empty, so a potion the player chose stays.
        if (bag.potion_slots[0].empty()) bag.equip_potion(0, *potion);
    }
    bag.inventory_changed.emit();
}

void TutorialServer::skip(PlayerCharacter& avatar) {
    const bool empty_bar = std::none_of(avatar.spell_slots.begin(), avatar.spell_slots.end(),
                                        [](const SpellRef& s) { return static_cast<bool>(s); });
    if (empty_bar) {
        int slot = 0;
        // Refusals (a slot changes only at rest) leave that spell off the bar.
        for (const std::string& path : missing_spells(avatar)) {
            // Spells go into slots 0, 1, 2 and so on, stopping before the ultimate's index. slot
            // advances even on a refusal, so a refused spell leaves its slot empty.
            if (slot >= PlayerCharacter::ULTIMATE_INDEX) break;
            avatar.server_equip_spell(slot++, path);
        }
    }
    finish(avatar);
}

// Removes the avatar's training monster with the record, so that it does not stay behind when the
// tutorial ends or the peer leaves. It looks the record up with find because record_of would
// create one.
void TutorialServer::forget_record(const PlayerCharacter& avatar) {
    auto it = _records.find(&avatar);
    if (it == _records.end()) return;
    if (Node* monster = it->second.monster.get()) monster->delete_later();
    _records.erase(it);
}

// Sets the state directly rather than through set_step, which would create again the record just
// removed. The visits are kept as they were reached, even if incomplete after a skip.
void TutorialServer::finish(PlayerCharacter& avatar) {
    forget_record(avatar);
    Variant visits = Variant::array();
    if (auto it = avatar.tutorial_state.find("visits"); it != avatar.tutorial_state.end() && it->is_array())
        visits = *it;
    avatar.tutorial_done = true;
    avatar.tutorial_state = Variant{{"step", Steps::DONE}, {"n", 0}, {"visits", visits}};
    push(avatar, true);
}

// player_of must still find the avatar for its record and monster to go here; if it does not, the
// pacing entry is all that is cleared.
void TutorialServer::forget_peer(int peer) {
    _last_request_msec.erase(peer);
    if (auto* avatar = dynamic_cast<PlayerCharacter*>(_network.player_of(peer))) forget_record(*avatar);
}

// ---------------------------------------------------------------------------------------
// Door
// ---------------------------------------------------------------------------------------

bool TutorialServer::Door::sends_players_to(const std::string& zone) const {
    // The door holds the server by a reference that can come back null: no zone then counts as the
    // tutorial's, and the two calls below do nothing. Instance keys are stripped, so a copy of the
    // zone matches too.
    const TutorialServer* s = _server.get();
    return s && DungeonManager::strip_instance_key(zone) == s->tutorial_zone();
}

void TutorialServer::Door::forget(int peer) {
    if (TutorialServer* s = _server.get()) s->forget_peer(peer);
}

void TutorialServer::Door::handle_request(engine::Node* avatar, const std::string& action) {
    if (TutorialServer* s = _server.get()) s->handle_request(dynamic_cast<PlayerCharacter*>(avatar), action);
}

}  // namespace velmora::game
