#pragma once
// PlayerCharacter: the avatar of a player or of a hero companion. It stands under the
// "Players" root at its zone coordinates and names its zone; its statistics
// (CharacterStats) hang below it. Online, the server builds it from the character's network
// identity (the public copy of the hosted save) and every peer that sees it builds the same
// node from the same identity; a player's avatar is owned by its peer, a hero by the server.
//
// Here: what spawning, zone changes, visibility and state resync need of it: the identity
// applied through the save manager (this class is the RecordedCharacter it fills), the
// public state snapshot, and the zone report of the own avatar with its server-side check.
// Its one bag, equipment and sivres purse are its child "Inventory" (PlayerInventory),
// made with it. Online, the controlling process reports its transform after each movement
// step; the server judges each report (MovementValidation), applies it and relays it to the
// avatar's viewers, and moves the avatar itself where it must (forced positions and zones).
// It is the body its SpellCaster casts for (CasterBody). Main thread, every peer.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/combat_body.hpp"
#include "game/data/recorded_character.hpp"
#include "game/data/stat_table.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/spawned_avatar.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_animator.hpp"
#include "game/player/movement_validation.hpp"

namespace velmora::engine {
class ClassRegistry;
class MultiplayerSession;
class NodeTree;
class SpriteFrameSet;
class Timer;
}  // namespace velmora::engine

namespace velmora::game {

class AvatarInput;
class AvatarWalker;
class CharacterSoundProfile;
class CharacterStats;
class ClassSpellbook;
class NicknameBackground;
class PlayerInventory;
class PlayerSpellCaster;

class PlayerCharacter : public engine::WorldNode,
                        public ZoneEntity,
                        public CombatBody,
                        public CasterBody,
                        public RecordedCharacter,
                        public StateSnapshotSource,
                        public SpawnedAvatar,
                        public engine::RemoteCallable {
public:
    static constexpr size_t ZONE_PATH_MAX = EntitySpawning::ZONE_PATH_MAX;
    // A hero carries its leader's peer under this metadata key (an avatar of its own).
    static constexpr const char* HERO_OWNER_META = EntityVisibility::HERO_OWNER_META;
    // The leader of a hero node; nothing when the key is absent or not a whole number.
    static std::optional<int64_t> hero_owner_of(const engine::Node* node);

    explicit PlayerCharacter(std::string name = "Player");

    // The id of the hosted save this avatar plays (set from the network identity).
    std::string network_save_id;

    std::string character_name;
    std::string class_id = "brask";
    std::string gender = "male";
    bool tutorial_done = true;
    engine::Variant tutorial_state = engine::Variant::object();
    std::vector<std::string> titles;
    std::string active_title;
    std::vector<std::string> passives;
    engine::Variant paragon_points = engine::Variant::object();
    bool paragon_seeded = false;
    std::string respawn_zone;
    engine::Vec2 respawn_position;
    // Outfit, hair, accent, skin.
    std::array<engine::Color, 4> colors{};
    // The class entry (visuals of the gender merged in) the body was last drawn with.
    engine::Variant class_info = engine::Variant::object();
    std::vector<SpellRef> spell_slots;
    // Replicas learn the look of worn items from snapshots (slot id to template path).
    std::map<std::string, std::string> equipped_paths;
    // Server: the class art loaded ahead for this avatar, kept loaded while it lives.
    std::vector<std::shared_ptr<const engine::Resource>> prewarmed_art;

    CharacterStats* stats() const;
    // The bag, the equipped items and the sivres; on the server the bag and the sivres come
    // from the full save, elsewhere they stay empty.
    PlayerInventory& inventory() const;
    bool identity_applied() const { return _identity_applied; }
    // Server: the private state (bag, sivres) was filled from the full save; until then the
    // avatar is never saved, so a half-built one cannot overwrite its record.
    bool server_state_ready = false;

    // --- identity ------------------------------------------------------------------------
    // In the tree only: the record applied without its saved position, then the held
    // snapshot. Clients ask for the states of other avatars once theirs is applied.
    void apply_network_identity(const engine::Variant& identity);

    // --- public state ----------------------------------------------------------------------
    // "zone", "equipped" (slot -> template path), "spells", "title", "colors", "invisible",
    // "paragon".
    engine::Variant build_state_snapshot() const override;
    // Ignored on the owner and offline; held until the identity is applied.
    void apply_state_snapshot(const engine::Variant& snapshot) override;

    // --- zone --------------------------------------------------------------------------------
    // The own avatar entered a zone: sets it, redraws, and reports it to the server.
    void set_current_zone(const std::string& zone_path);
    void refresh_visibility() override;

    // --- SpawnedAvatar -----------------------------------------------------------------------
    std::string shown_name() const override { return character_name; }
    void enter_zone(const std::string& zone_path) override { set_current_zone(zone_path); }
    void hold_prewarmed_art(std::vector<std::shared_ptr<const engine::Resource>> art) override {
        prewarmed_art = std::move(art);
    }

    // --- RecordedCharacter -------------------------------------------------------------------
    CharacterState recorded_state() const override;
    void set_identity(const std::string& name, const std::string& class_id, const std::string& gender) override;
    void apply_class(const engine::Variant& class_info) override;
    void sync_level(int64_t level) override;
    void set_experience(int64_t xp) override;
    void set_sivres(int64_t sivres) override;
    void set_tutorial(bool done, const engine::Variant& state) override;
    void set_titles(const std::vector<std::string>& titles, const std::string& active_title) override;
    void set_respawn(const std::string& zone, engine::Vec2 position) override;
    void set_position(engine::Vec2 position) override { engine::WorldNode::set_position(position); }
    void apply_colors(const std::array<engine::Color, 4>& colors, const engine::Variant& reference) override;
    void set_spell_slots(const std::vector<SpellRef>& slots) override;
    void set_potion_slots(const std::array<std::string, 3>& slots) override;
    void set_bag(std::vector<ItemData> items) override;
    void restore_equipped(const std::string& slot_id, ItemData item) override;
    void set_passives(const std::vector<std::string>& passives) override;
    void set_paragon(const engine::Variant& points, bool seeded) override;
    void keep_unreadable_items(const engine::Variant& bag, const engine::Variant& equipped) override;

    // --- body, movement and transform sync ----------------------------------------------------
    static constexpr int64_t NET_SEND_INTERVAL_MSEC = 50;
    static constexpr int64_t NET_SEND_IDLE_MSEC = 1000;
    static constexpr int64_t NET_RELAY_INTERVAL_MSEC = 50;
    static constexpr int64_t NET_RELAY_IDLE_MSEC = 1000;
    // Squared distance under which a transform has not moved (0.5 px).
    static constexpr double MOVED_THRESHOLD_SQUARED = 0.25;
    // A report farther than this from the last one that counted marks its player active.
    static constexpr double ACTIVITY_THRESHOLD = 4.0;
    // Zone reports closer together than this from one owner are dropped.
    static constexpr int64_t ZONE_REPORT_MIN_INTERVAL_MSEC = 500;
    // The fixed-step order of the transform report: after every walk of the frame.
    static constexpr int TRANSFORM_REPORT_PRIORITY = 100;
    // Respawn requests closer together than this from one owner are ignored.
    static constexpr int64_t RESPAWN_REQUEST_MIN_INTERVAL_MSEC = 1000;

    // Base walking speed, px/s.
    double speed = 200.0;
    // Goal of a click move or an approach, and whether one is under way.
    engine::Vec2 target_position;
    bool moving = false;
    // Walking by keys or joystick (set by the walk).
    bool joystick_walking = false;
    // Set by the network manager on every avatar it spawns.
    bool is_network_avatar = false;
    bool is_dead = false;
    // Offline: where the zone's static avatar stood in the scene.
    engine::Vec2 zone_default_spawn;

    // `speed` times the movement bonus (capped at +100 %, never below 0): the walk's speed
    // and the server's allowance.
    double move_max_speed() const;
    // End of each movement step on the controlling process, online: sends the transform
    // when it changed, or when the interval for a moving or a still avatar has passed.
    void send_transform();
    // Puts the avatar where it was told, with that facing (no smoothing).
    void apply_transform(engine::Vec2 position, int facing, bool walking);
    // A report of the avatar's transform from `sender` (0: a local call, which is never
    // judged); the server's side of the report.
    void server_report_transform(engine::Vec2 position, int facing, bool walking, int sender);

    // Server: the movement judgement and the server's own moves.
    MovementValidation& movement_validation() { return _validation; }
    const MovementValidation& movement_validation() const { return _validation; }
    bool _server_accept_position(engine::Vec2 position);
    void server_reset_move_ref(engine::Vec2 position);
    bool server_force_position(engine::Vec2 position) override;
    void server_send_to_zone(const std::string& scene_path);
    void grant_travel(const std::string& scene_path, double hold_seconds = MovementValidation::TRAVEL_TICKET_SECONDS);
    void _allow_zone_arrival(const std::string& zone_path, std::optional<engine::Vec2> extra_spot = std::nullopt,
                             double grace = MovementValidation::ARRIVAL_GRACE, bool single_use = false);
    bool _server_zone_change_allowed(const std::string& zone_path);
    // Within the margin of the walkable outline of the zone the server holds for the avatar.
    bool _in_zone_bounds(engine::Vec2 position) const;
    // The point where a travel granted with an arrival point puts the avatar; used and
    // cleared by the next accepted zone change.
    std::optional<engine::Vec2> _admin_arrival_spot;

    // --- respawn point ---------------------------------------------------------------------
    // A save point was activated here (offline saves; a client asks the server).
    void set_respawn_point(engine::Vec2 position, engine::Node* savepoint);
    engine::Signal<engine::Vec2> respawn_point_changed;

    // --- CasterBody ----------------------------------------------------------------------------
    engine::Vec2 caster_position() const override { return position(); }
    void set_caster_position(engine::Vec2 p) override { engine::WorldNode::set_position(p); }
    CharacterStats* caster_stats() const override { return stats(); }
    std::string caster_zone() const override { return current_zone; }
    bool caster_is_dead() const override { return is_dead; }
    int last_direction_index() const override { return _animator.last_direction_index; }
    void set_last_direction_index(int index) override;
    double cast_lock_timer() const override;
    void set_cast_lock_timer(double seconds) override;
    int get_direction_index(engine::Vec2 direction) const override;
    void set_animation(const std::string& prefix, int index) override { _animator.set_animation(prefix, index); }
    double get_animation_length(const std::string& prefix, int index) const override {
        return _animator.animation_length(prefix, index);
    }
    void interrupt_movement() override;
    void broadcast_spell_cast(int slot, engine::Vec2 point) override;
    bool caster_is_enemy() const override { return false; }
    engine::Node* effect_parent() const override;
    bool has_ultimate() const override { return true; }
    double ultimate_charge() const override { return _ultimate_charge; }
    void add_ultimate_mana(double mana) override;
    void consume_ultimate_charge() override;
    // The server tells the owner its true charge at once (after a refused ultimate too).
    void push_ultimate_charge() override;
    void server_allow_jump(engine::Vec2 center, double radius, double seconds, bool from_spell) override;
    std::vector<std::string> caster_passives() const override { return passives; }
    const std::vector<SpellRef>* caster_slots() const override { return &spell_slots; }
    // Mana spent for a full ultimate.
    static constexpr double ULTIMATE_MANA = 1000.0;

    const engine::RemoteMethodTable& remote_methods() const override;

    // --- look, walk and input ------------------------------------------------------------
    // The body drawing, its facing and accessories (AvatarAnimator), the walk (child
    // "AvatarWalker") and the input (child "AvatarInput"); the sources _look and _input.
    static constexpr double CLASS_VISUALS_FALLBACK_SECONDS = 10.0;
    // What neighbouring subsystems do for the input, the same for every avatar (installed by
    // the assembly); each may stay unset.
    struct InputHooks {
        std::function<void()> toggle_loot;
        std::function<void()> toggle_names;
        // Whether the name plates are shown now (the touch controls light their button).
        std::function<bool()> names_shown;
        std::function<void(int potion_slot)> use_potion;
    };
    static InputHooks& input_hooks();
    // The caster's "cast slot N at point"; unset, spell keys cast nothing.
    std::function<bool(int slot, engine::Vec2 point)> cast_slot_at;

    AvatarAnimator& animator() { return _animator; }
    const AvatarAnimator& animator() const { return _animator; }
    AvatarWalker& walker() const { return *_walker; }
    AvatarInput& avatar_input() const { return *_avatar_input; }
    // The body sprite; made on first use when the scene brought none.
    engine::AnimatedSpriteNode* body_sprite();

    void _update_equip_visual(const std::string& slot_id);
    void _sync_equip_visuals() { _animator.sync_anchored_visuals(); }
    // The visuals part of a class entry, loaded at once: frames, placement, offsets, anchors,
    // the hat frames, "idle" in the current facing, the accessories again; recoloured.
    void apply_class_visuals(const engine::Variant& info);
    // A remote avatar's class visuals: the frame sets not yet cached load in the background
    // while the body stays hidden without accessories, and `poll_class_visuals` applies them
    // once every load has ended, or with plain loads after CLASS_VISUALS_FALLBACK_SECONDS
    // when one never ends. Nothing to load: applied at once. A later entry replaces one
    // still waiting.
    void defer_class_visuals(const engine::Variant& info);
    void poll_class_visuals(double delta);
    bool class_visuals_pending() const { return _pending_visuals.has_value(); }
    // A client's avatar of another player (or of another player's hero).
    bool is_remote_avatar() const;
    void recolor_body();
    // Every class's frame data for the server's cast locks (frames, never textures).
    static void preload_class_frames(engine::ResourceCache& cache);

    SpellRef spell_in_slot(int slot) const;
    double spell_range_for_slot(int slot) const;
    engine::Node* nearest_enemy_within(double radius) const;
    static bool sprite_body_contains(const engine::Node* unit, engine::Vec2 world_point);
    void touch_cast_begin(int slot);
    void touch_cast_end(int slot, bool cancelled);
    engine::Vec2 body_point() const;
    // Moves by velocity x delta, sliding along walls when the avatar is a physics body.
    void move_body(engine::Vec2 velocity, double delta);
    bool avatar_is_dead() const;
    bool controlled_here() const { return is_controlled_here(); }
    bool network_active() const;
    // Makes the walker and input children (construction).
    void add_walk_and_input();
    // ======================================================================================
    // The avatar's state: titles, passives, paragon, death and respawn
    // (player_character_state.cpp)
    // ======================================================================================
    static constexpr size_t MAX_TITLE_LENGTH = 40;  // code points
    static constexpr size_t MAX_TITLES = 64;
    static constexpr double RESPAWN_DELAY = 10.0;
    static constexpr const char* RESPAWN_TIMER = "RespawnTimer";
    // The owner's buff copy counts down by itself; a server time further off than this is sent.
    static constexpr double BUFF_MIRROR_SLACK_SECONDS = 0.75;
    static constexpr size_t MAX_MIRRORED_BUFFS = 64;
    // Owner requests honoured per second (titles, passives, paragon); the rest are dropped.
    static constexpr int STATE_REQUESTS_PER_SECOND = 10;
    // Longest paragon allocation a request may carry: one key per bonus stat.
    static constexpr size_t MAX_PARAGON_KEYS = BONUS_STAT_COUNT;

    // The title as it may be stored: trimmed, cut at MAX_TITLE_LENGTH code points, and
    // empty when it is not valid UTF-8.
    static std::string cut_title(std::string_view title);
    // Owner: the displayed title ("" for none), through the server online.
    void request_set_title(const std::string& title);
    // Server or offline: a title the character owns (or "") becomes the displayed one.
    void server_set_active_title(const std::string& title);
    // Server: true when the title was added or removed; published only on a change.
    bool server_grant_title(const std::string& title);
    bool server_revoke_title(const std::string& title);

    // The refusal (French), or "" on success.
    std::string server_set_passive(int slot, const std::string& passive_id);
    void refresh_passive_bonuses();
    // The account's paragon level and xp as the owner last heard them.
    int64_t paragon_level = 0;
    int64_t paragon_xp = 0;
    // The points every character of the account may allocate: on the online server the
    // account's level, elsewhere the mirrored one.
    int64_t paragon_total_points() const;
    // Server: the account whose paragon level this character uses (its save's owner).
    std::string paragon_account;
    std::string server_set_paragon_points(const engine::Variant& wanted);
    // The payer (this avatar when null) is charged the reset cost.
    std::string server_reset_paragon(PlayerCharacter* payer = nullptr);
    void refresh_paragon_bonuses();
    // Owner requests; a refusal is shown locally offline.
    void request_set_passive(int slot, const std::string& passive_id);
    void request_paragon_points(const engine::Variant& wanted);
    void request_paragon_reset();

    // Connects the death handling to the statistics (once; the builder calls it).
    void watch_state();
    // Server: a dead avatar's own position reports are not believed.
    bool accepts_transform_reports() const { return !is_dead && !avatar_is_dead(); }
    // The zone and point a respawn leads to: the save point, the zone's spawn point, or the
    // return zone of the dungeon the avatar died in.
    struct RespawnTarget {
        std::string zone;
        std::optional<engine::Vec2> position;
    };
    RespawnTarget respawn_target() const;
    // Authority: back to life at the respawn target, told to every peer.
    void respawn();

    // Spell slots 0..ORDINARY_SPELL_SLOTS-1 are chosen by the player; the next is the ultimate's.
    static constexpr int ORDINARY_SPELL_SLOTS = 5;
    static constexpr const char* SPELL_REFUSED = "Sort refusé (repos complet requis, niveau ou classe).";
    // The class spell book named by the class entry, or null.
    std::shared_ptr<const ClassSpellbook> class_spellbook() const;
    // Server or offline: the spell (a path of the class book, or "" to clear) into an
    // ordinary slot, any other ordinary slot holding it emptied (cooldowns are per slot).
    // The refusal, or "" on success; an unchanged slot is accepted and tells no one.
    std::string server_equip_spell(int slot, const std::string& spell_path);
    // Owner: the spell bar's change, through the server online.
    void request_equip_spell(int slot, const std::string& spell_path);
    // The owner's copy of the spell slots changed by the server's word (the spell bar
    // follows it).
    engine::Signal<> spells_mirrored;

    // --- name plate (child NicknameBackground, clients) ---------------------------------
    // Every avatar's plate is shown while this is on (and the game is online).
    static inline bool names_visible = false;
    // Flips the switch and redraws the plates of every player and hero of the tree.
    static bool toggle_names_visible(engine::NodeTree& tree);
    // A replica's account paragon level, from its snapshot; the emblem shows it.
    int64_t paragon_display_level = 0;
    // Null on the dedicated server and before the identity is applied.
    NicknameBackground* nameplate() const;
    void setup_nameplate();
    void refresh_nameplate_text();
    void refresh_nameplate_visibility();
    void refresh_paragon_emblem();
    // The plate exists, is shown, and its rectangle holds the world point.
    bool contains_nickname_click_point(engine::Vec2 world_point) const;

    // --- private state (server to owner) ---------------------------------------------------
    static constexpr int SYNC_INVENTORY = 1;
    static constexpr int SYNC_STATS = 2;
    static constexpr int SYNC_OTHER = 4;
    static constexpr int SYNC_ALL = 7;
    static constexpr double VITALS_SYNC_INTERVAL = 0.25;
    static constexpr const char* VITALS_TIMER = "VitalsTimer";
    static constexpr const char* INVENTORY_SYNC_TIMER = "InventorySyncTimer";
    // Private states kept for an identity not yet applied; later ones are dropped.
    static constexpr size_t MAX_PENDING_PRIVATE_STATES = 32;
    // Server, once per avatar: bag and sivres from the full save, fresh uids, the paragon
    // link, the pushes and the vitals; a player saved elsewhere goes to its saved zone.
    void server_init_private(const engine::Variant& full_save);
    // Server: the parts go to the owner at the end of the frame, the inventory part at most
    // once per PlayerInventory::PUSH_INTERVAL_MSEC.
    void queue_private_sync(int parts = SYNC_ALL);
    engine::Variant build_private_state(int parts = SYNC_ALL);
    // Owner: a private state as the server built it.
    void apply_private_state(const engine::Variant& state);
    // Server: the slot's new item (or none) to the replicas, once a frame per slot.
    void queue_equip_broadcast(const std::string& slot_id);
    void broadcast_equip_change(const std::string& slot_id, const ItemData* item);
    int pending_private_parts() const { return _private_sync_parts; }
    engine::Signal<> tutorial_changed;

    // --- ultimate ------------------------------------------------------------------------
    static constexpr int ULTIMATE_INDEX = 5;
    static constexpr int SPELL_SLOT_TOTAL = 6;
    static constexpr double ULTIMATE_MANA_PER_PERCENT = 10.0;
    static constexpr int64_t ULTIMATE_COMBAT_WINDOW_MSEC = 5000;
    static constexpr double ULTIMATE_SYNC_DELAY = 0.25;
    static constexpr const char* ULTIMATE_SYNC_TIMER = "UltimateSyncTimer";
    SpellRef ultimate_spell() const;
    // The first ultimate of the class book; null without one.
    SpellRef class_ultimate() const;
    // Server or offline: slot 5 holds the class ultimate once the level allows it, and no
    // ordinary slot holds an ultimate.
    void refresh_ultimate_slot();
    void mark_in_combat();
    // The last moment the avatar was hit or credited in combat (ms ticks).
    int64_t last_combat_msec() const { return _last_combat_msec; }
    // The charge changed (the HUD's ultimate slot redraws).
    engine::Signal<double> ultimate_charge_changed;

    // --- invisibility and colours -------------------------------------------------------------
    static constexpr double INVISIBLE_ALPHA = 0.35;
    bool is_unseen() const { return _invisible_shown; }
    // Drawn translucent while the statistics or the server say invisible; the server
    // tells the viewers when its statistics change their mind.
    void refresh_invisibility();
    const std::array<engine::Color, 4>& get_colors() const { return colors; }
    // Server or offline: four colours (anything else is ignored), told to every viewer.
    void server_set_colors(const std::vector<engine::Color>& list);
    engine::Signal<> colors_changed;

    engine::Signal<> titles_changed;
    engine::Signal<> passives_changed;
    engine::Signal<> paragon_changed;
    // The French line of a refused owner request, for the local system chat.
    engine::Signal<std::string> state_refusal;

    // Declares the class to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

private:
    // The zone's remote calls, reached through the remote table. Owner to server (the
    // server runs it directly for what it controls):
    void _report_zone(const std::string& zone_path);
    // Server to every peer that sees the avatar (the server applies it itself):
    void _network_zone(const std::string& zone_path);

    // Owner to server (reliable): a cast the owner's client ran, checked by the caster.
    void _report_cast(int64_t spell_index, engine::Vec2 target_pos);
    // The caster child (it reads the avatar's slots itself); null before it is made.
    PlayerSpellCaster* caster_with_slots();

    // The zone report on the server; `sender` 0 for a local call.
    void server_zone_report(const std::string& zone_path, int sender);
    // The server's side of an accepted zone: hosted, in its physics space, seen by the new zone.
    void server_apply_zone(const std::string& zone_path);
    // The process that moves this avatar (its owner's client; the server for heroes).
    bool is_controlled_here() const;

    // --- movement and sync (player_character_movement.cpp, player_character_sync.cpp) ----------
    // Owner to server (unreliable ordered):
    void _report_transform(engine::Vec2 position, int facing, bool walking);
    // Server to the viewers (unreliable ordered):
    void _network_sync(engine::Vec2 position, int facing, bool walking);
    // Server to the owner (reliable):
    void _forced_move(engine::Vec2 position);
    void _forced_zone(const std::string& scene_path);
    // Owner to server (reliable):
    void _req_set_respawn(const std::string& savepoint_name);
    // Server to the owner (reliable): the respawn point the server holds.
    void _sync_respawn(const std::string& zone, engine::Vec2 position);
    // Server: the owner gets the respawn point at the end of the frame (once per frame).
    void queue_respawn_sync();
    void send_respawn_sync();
    bool _respawn_sync_queued = false;
    // Sends the latest relayed-worthy transform to the viewers and remembers it.
    void relay_transform();
    // The peers a relay goes to: the viewers in the avatar's zone but the server and the
    // avatar's authority, congested peers left out.
    std::vector<int> relay_receivers() const;
    void update(double delta) override;
    void fixed_update(double delta) override;
    void on_enter_tree() override;
    MovementValidation::ZoneFacts zone_facts() const;
    int64_t now_msec() const;

    MovementValidation _validation;
    // Loads still under way are handed to the network manager when the avatar goes.
    void on_exit_tree() override;
    struct SentTransform {
        std::optional<engine::Vec2> position;
        int facing = -1;
        bool walking = false;
        int64_t msec = 0;
    };
    SentTransform _last_sent;
    SentTransform _last_relayed;
    std::optional<engine::Vec2> _last_activity_position;
    // A relay held back by the 50 ms window goes when the window ends.
    bool _relay_pending = false;
    bool _walking = false;
    int64_t _last_zone_report_msec = -1;
    int64_t _last_respawn_request_msec = -1;
    double _ultimate_charge = 0.0;
    // --- state (player_character_state.cpp) ---------------------------------------------
    static const engine::RemoteMethodTable& state_remote_methods();
    void _req_set_title(const std::string& title);
    void _network_title(const std::string& title);
    void _req_set_passive(int slot, const std::string& passive_id);
    void _req_paragon_points(const engine::Variant& wanted);
    void _req_paragon_reset();
    void _state_refused(const std::string& text);
    void _network_respawn(const std::string& zone, double x, double y);
    void _report_spell_equip(int slot, const std::string& spell_path);
    void _network_spell_equip(int slot, const std::string& spell_path);
    // Server to the owner (reliable): the avatar's running buffs, for its own buff bar.
    void _mirror_buffs(const engine::Variant& entries);
    // Server: the owner hears its buff table at the end of the frame it changed in, when it
    // differs from what it last heard (another spell, or a time off by more than the slack).
    void queue_buff_mirror();
    void send_buff_mirror();
    bool _buff_mirror_queued = false;
    std::vector<std::pair<std::string, double>> _mirrored_buffs;
    int64_t _mirrored_buffs_msec = 0;
    // Viewers hear the last state of each changed slot, once per frame.
    void queue_spell_broadcast(int slot);
    std::map<int, std::string> _spell_broadcasts;
    void flush_spell_broadcasts();
    std::set<std::string> _equip_broadcasts;
    void flush_equip_broadcasts();
    // Calls `send` on this avatar at the end of the frame, unless it is freed by then.
    void at_frame_end(void (PlayerCharacter::*send)());
    // The owner's request passes: right sender, state loaded, within the rate.
    bool state_request_from_owner();
    // A client hearing a call the server sent.
    bool from_server() const;
    void refuse_owner(const std::string& text);
    // The owner hears the list; the viewers hear the shown title only when it changed.
    void publish_title(bool shown_changed = true);
    void _receive_private_state(const engine::Variant& state);
    void _network_equip_change(const std::string& slot_id, const engine::Variant& item);
    void _server_vitals(double vitality, double max_vitality, double mana, double max_mana, int64_t level);
    void _receive_ultimate_charge(double value);
    void _network_invisible(bool unseen);
    void _network_colors(const engine::Variant& list);
    // Server: the peers that see the avatar (the owner among them), copied.
    std::vector<int> viewer_peers() const;
    // Server online with a transport: the session broadcasts go through, else null.
    engine::MultiplayerSession* server_session() const;
    static const engine::RemoteMethodTable& fields_remote_methods();
    // Experience a first seeding moves to the account once the character's file is written.
    int64_t _paragon_seed_xp = 0;
    void flush_private_sync();
    void send_vitals();
    void _server_init_paragon(const engine::Variant& full_save);
    void credit_ultimate(double mana);
    void schedule_ultimate_push();
    void apply_spell_paths(const engine::Variant& paths);
    // A replica's worn items follow `equipped_paths`: plain instances, no rolled statistics.
    void apply_worn_paths();
    void apply_color_list(const std::array<engine::Color, 4>& list);
    // The avatar's child timer of that name, made (and connected) on the first call.
    engine::Timer* own_timer(const char* name, bool one_shot, std::function<void()> on_timeout);
    int _private_sync_parts = 0;
    int64_t _last_inventory_push_msec = -1000000;
    std::vector<engine::Variant> _pending_private_states;
    bool _private_init_done = false;
    int64_t _last_combat_msec = -100000;
    double _pending_ult_mana = 0.0;
    int64_t _pending_ult_mana_msec = 0;
    bool _ult_sync_pending = false;
    bool _invisible_shown = false;
    bool _remote_invisible = false;
    bool _invisible_sent = false;
    void on_death();
    const CharacterSoundProfile* sound_profile();
    void play_hurt_sound();
    void play_death_sound();
    std::string _sound_profile_key;
    std::shared_ptr<const CharacterSoundProfile> _sound_profile;
    int64_t _next_hurt_sound_msec = 0;
    void apply_totals(std::map<std::string, double>& applied,
                      const std::vector<std::pair<std::string, double>>& totals);
    std::map<std::string, double> _applied_passive_totals;
    std::map<std::string, double> _applied_paragon_totals;
    int64_t _state_request_window_msec = -1000;
    int _state_requests_in_window = 0;
    bool _state_watched = false;

    bool _identity_applied = false;
    PlayerInventory* _inventory = nullptr;
    AvatarAnimator _animator{*this};
    AvatarWalker* _walker = nullptr;
    AvatarInput* _avatar_input = nullptr;
    struct PendingVisuals {
        engine::Variant info;
        std::vector<std::string> paths;
        double waited = 0.0;
    };
    std::optional<PendingVisuals> _pending_visuals;
    std::optional<engine::Variant> _held_snapshot;
};

}  // namespace velmora::game
