#pragma once
// PlayerCharacter: the avatar of a player or of a hero companion. It stands under the
// "Players" root at its zone coordinates and names its zone; its statistics
// (CharacterStats) hang below it. Online, the server builds it from the character's network
// identity (the public copy of the hosted save) and every peer that sees it builds the same
// node from the same identity; a player's avatar is owned by its peer, a hero by the server.
//
// The node keeps what spawning, zone changes, visibility and state resync need of it: the
// identity applied through the save manager, the public state snapshot, and the zone report
// of the own avatar with its server-side check. Its node path is the wire address of every
// remote call about it, so its remote table stays here; each handler checks its sender and
// hands over to the part that owns the state:
//   AvatarRecord         the RecordedCharacter the save manager captures and fills
//   AvatarProgression    titles, passives, paragon points and their bonuses
//   AvatarLife           death, the respawn countdown and point, the buff mirror
//   AvatarUltimate       the ultimate's charge and slot
//   AvatarTransformSync  the transform reports, relays and replicas
//   AvatarPrivateSync    the owner's private pushes, worn items to replicas, vitals
//   MovementValidation   the server's judgement of reported positions
//   AvatarAnimator       the body drawing, facing and accessories
// Its one bag, equipment and sivres purse are its child "Inventory" (PlayerInventory),
// made with it. It is the body its SpellCaster casts for (CasterBody), reached through that
// interface like the others it implements. Main thread, every peer.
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
#include "game/data/spell_data.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/spawned_avatar.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_animator.hpp"
#include "game/player/avatar_life.hpp"
#include "game/player/avatar_private_sync.hpp"
#include "game/player/avatar_progression.hpp"
#include "game/player/avatar_record.hpp"
#include "game/player/avatar_transform_sync.hpp"
#include "game/player/avatar_ultimate.hpp"
#include "game/player/movement_validation.hpp"

namespace velmora::engine {
class ClassRegistry;
class MultiplayerSession;
class NodeTree;
class SpriteFrameSet;
class Timer;
}  // namespace velmora::engine

namespace velmora::game {

class AvatarBatcher;
class AvatarInput;
class AvatarWalker;
class CharacterStats;
class ClassSpellbook;
class NicknameBackground;
class PlayerInventory;
class PlayerSpellCaster;

class PlayerCharacter : public engine::WorldNode,
                        public ZoneEntity,
                        public CombatBody,
                        public CasterBody,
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
    // Declares the class to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);
    // A batch's relays and vitals reach each avatar through its own relay and vitals calls.
    static void install_batch_handlers(AvatarBatcher& batcher);

    // The id of the hosted save this avatar plays (set from the network identity).
    std::string network_save_id;
    // The small id the server gave the avatar for the batched relays and vitals (0: none).
    uint32_t relay_id = 0;

    std::string character_name;
    std::string class_id = "brask";
    std::string gender = "male";
    bool tutorial_done = true;
    engine::Variant tutorial_state = engine::Variant::object();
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

    // --- the parts that own the avatar's state (made with it, living as long as it) ---------
    AvatarRecord& record() const { return *_record; }
    AvatarProgression& progression() const { return *_progression; }
    AvatarLife& life() const { return *_life; }
    AvatarUltimate& ultimate() const { return *_ultimate; }
    AvatarTransformSync& transform_sync() const { return *_transform_sync; }
    AvatarPrivateSync& private_sync() const { return *_private_sync; }
    // Server: the movement judgement.
    MovementValidation& movement_validation() { return _validation; }
    const MovementValidation& movement_validation() const { return _validation; }

    // --- identity and public state -----------------------------------------------------------
    // In the tree only: the record applied without its saved position, then the held
    // snapshot. Clients ask for the states of other avatars once theirs is applied.
    void apply_network_identity(const engine::Variant& identity);
    // "zone", "equipped" (slot -> template path), "spells", "title", "colors", "invisible",
    // "paragon".
    engine::Variant build_state_snapshot() const override;
    // Ignored on the owner and offline; held until the identity is applied.
    void apply_state_snapshot(const engine::Variant& snapshot) override;
    void refresh_visibility() override;

    // --- body and movement --------------------------------------------------------------------
    // Zone reports closer together than this from one owner are dropped.
    static constexpr int64_t ZONE_REPORT_MIN_INTERVAL_MSEC = 500;
    // The fixed-step order of the transform report: after every walk of the frame.
    static constexpr int TRANSFORM_REPORT_PRIORITY = 100;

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
    // Server: the avatar is put where it was told and its owner hears it (heroes stop).
    bool server_force_position(engine::Vec2 position) override;
    void server_send_to_zone(const std::string& scene_path);
    void grant_travel(const std::string& scene_path, double hold_seconds = MovementValidation::TRAVEL_TICKET_SECONDS);
    // The point where a travel granted with an arrival point puts the avatar; used and
    // cleared by the next accepted zone change.
    std::optional<engine::Vec2> _admin_arrival_spot;
    // --- travel: ferry, labyrinth door, Travik and boat journeys ---------------------------
    // The server's rules (TravelService, above this folder) behind the same hooks for every
    // avatar, installed by the assembly; unset, the requests do nothing.
    struct TravelHooks {
        std::function<void(PlayerCharacter&, const std::string& ferryman, int64_t choice)> ferry;
        std::function<void(PlayerCharacter&, const std::string& door)> door;
        std::function<void(PlayerCharacter&, const std::string& kind, const std::string& target)> travel;
    };
    static TravelHooks& travel_hooks();
    // The client's tutorial overlay (above this folder), offered the avatar whenever it may
    // need one: offline at start, online once its identity is applied, and at every change
    // of its tutorial state; unset, no overlay.
    static std::function<void(PlayerCharacter&)>& tutorial_tracker_hook();
    // Online client: the request to the server; otherwise the rules at once.
    void request_ferry(const engine::Node& ferryman, int64_t choice = 0);
    void request_door(const engine::Node& door);
    // Always to the server: offline, its callers change zone themselves.
    void request_travel(const std::string& kind, const std::string& target);
    // Server: the owner changes zone to the destination, at the arrival unless (0, 0).
    void send_travel_granted(const std::string& zone_path, engine::Vec2 arrival);
    // Within the margin of the walkable outline of the zone the server holds for the avatar.
    bool in_zone_bounds(engine::Vec2 position) const { return _in_zone_bounds(position); }
    // Moves by velocity x delta, sliding along walls when the avatar is a physics body.
    void move_body(engine::Vec2 velocity, double delta);
    engine::Vec2 body_point() const;
    bool avatar_is_dead() const;
    bool controlled_here() const { return is_controlled_here(); }
    bool network_active() const;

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
    // Every class's frame data for the server's cast locks (frames, never textures).
    static void preload_class_frames(engine::ResourceCache& cache);

    // --- spell slots ---------------------------------------------------------------------
    // Spell slots 0..ORDINARY_SPELL_SLOTS-1 are chosen by the player; the next is the ultimate's.
    static constexpr int ORDINARY_SPELL_SLOTS = 5;
    static constexpr int ULTIMATE_INDEX = 5;
    static constexpr int SPELL_SLOT_TOTAL = 6;
    // Mana spent for a full ultimate.
    static constexpr double ULTIMATE_MANA = 1000.0;
    static constexpr const char* SPELL_REFUSED = "Sort refusé (repos complet requis, niveau ou classe).";
    SpellRef spell_in_slot(int slot) const;
    double spell_range_for_slot(int slot) const;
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
    // The French line of a refused owner request, for the local system chat.
    engine::Signal<std::string> state_refusal;

    // --- name plate (child NicknameBackground, clients) ---------------------------------
    // Every avatar's plate is shown while this is on (and the game is online).
    static inline bool names_visible = false;
    // Flips the switch and redraws the plates of every player and hero of the tree.
    static bool toggle_names_visible(engine::NodeTree& tree);
    // Null on the dedicated server and before the identity is applied.
    NicknameBackground* nameplate() const;
    // The plate exists, is shown, and its rectangle holds the world point.
    bool contains_nickname_click_point(engine::Vec2 world_point) const;

    // --- invisibility and colours -------------------------------------------------------------
    static constexpr double INVISIBLE_ALPHA = 0.35;
    bool is_unseen() const { return _invisible_shown; }
    const std::array<engine::Color, 4>& get_colors() const { return colors; }
    // Server or offline: four colours (anything else is ignored), told to every viewer.
    void server_set_colors(const std::vector<engine::Color>& list);
    engine::Signal<> colors_changed;

private:
    // The parts reach the avatar's own helpers below.
    friend class AvatarLife;
    friend class AvatarPrivateSync;
    friend class AvatarProgression;
    friend class AvatarRecord;
    friend class AvatarTransformSync;
    friend class AvatarUltimate;
    // The hero manager and AI move heroes on the server (zone, movement reference).
    friend class HeroManager;
    friend class HeroAI;

    // --- the interfaces, reached through them ----------------------------------------------------
    // SpawnedAvatar
    std::string shown_name() const override { return character_name; }
    void enter_zone(const std::string& zone_path) override { set_current_zone(zone_path); }
    void hold_prewarmed_art(std::vector<std::shared_ptr<const engine::Resource>> art) override {
        prewarmed_art = std::move(art);
    }
    // CombatBody
    void mark_in_combat() override;
    // CasterBody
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
    double ultimate_charge() const override;
    void add_ultimate_mana(double mana) override;
    void consume_ultimate_charge() override;
    void push_ultimate_charge() override;
    void server_allow_jump(engine::Vec2 center, double radius, double seconds, bool from_spell) override;
    std::vector<std::string> caster_passives() const override;
    const std::vector<SpellRef>* caster_slots() const override { return &spell_slots; }
    // RemoteCallable
    const engine::RemoteMethodTable& remote_methods() const override;
    static const engine::RemoteMethodTable& state_remote_methods();

    // --- remote calls: each checks its sender, then hands over -----------------------------------
    // Owner to server:
    void _report_zone(const std::string& zone_path);
    void _report_cast(int64_t spell_index, engine::Vec2 target_pos);
    void _report_transform(engine::Vec2 position, int facing, bool walking);
    void _req_set_respawn(const std::string& savepoint_name);
    void _req_set_title(const std::string& title);
    void _req_set_passive(int slot, const std::string& passive_id);
    void _req_paragon_points(const engine::Variant& wanted);
    void _req_paragon_reset();
    void _report_spell_equip(int slot, const std::string& spell_path);
    void _req_ferry(const std::string& ferryman, int64_t choice);
    void _req_door(const std::string& door);
    void _req_travel(const std::string& kind, const std::string& target);
    // Server to the peers that see the avatar (the server applies it itself):
    void _network_zone(const std::string& zone_path);
    void _network_sync(engine::Vec2 position, int facing, bool walking);
    void _network_title(const std::string& title);
    void _network_respawn(const std::string& zone, double x, double y);
    void _network_spell_equip(int slot, const std::string& spell_path);
    void _network_equip_change(const std::string& slot_id, const engine::Variant& item);
    void _server_vitals(double vitality, double max_vitality, double mana, double max_mana, int64_t level);
    void _network_invisible(bool unseen);
    void _network_colors(const engine::Variant& list);
    // Server to the owner:
    void _forced_move(engine::Vec2 position);
    void _forced_zone(const std::string& scene_path);
    void _sync_respawn(const std::string& zone, engine::Vec2 position);
    void _travel_granted(const std::string& zone_path, engine::Vec2 arrival);
    // The owner's travel request passes: server, right sender, no hero.
    bool travel_request_from_owner();
    void _state_refused(const std::string& text);
    void _mirror_buffs(const engine::Variant& entries);
    void _receive_private_state(const engine::Variant& state);
    void _receive_ultimate_charge(double value);

    // --- who asks, who hears ------------------------------------------------------------------
    // The owner's request passes: right sender, state loaded, within the rate.
    bool state_request_from_owner();
    // Owner requests honoured per second (titles, passives, paragon, spells); the rest are dropped.
    static constexpr int STATE_REQUESTS_PER_SECOND = 10;
    // A client hearing a call the server sent.
    bool from_server() const;
    void refuse_owner(const std::string& text);
    void offer_tutorial_tracker();
    // Server: the peers that see the avatar (the owner among them), copied.
    std::vector<int> viewer_peers() const;
    // Server online with a transport: the session broadcasts go through, else null.
    engine::MultiplayerSession* server_session() const;
    // The process that moves this avatar (its owner's client; the server for heroes).
    bool is_controlled_here() const;
    // Calls `send` on this avatar at the end of the frame, unless it is freed by then.
    void at_frame_end(std::function<void(PlayerCharacter&)> send);
    // The avatar's child timer of that name, made (and connected) on the first call.
    engine::Timer* own_timer(const char* name, bool one_shot, std::function<void()> on_timeout);
    int64_t now_msec() const;

    // --- zone and movement on the server (player_character_movement.cpp) ------------------------
    // The own avatar entered a zone: sets it, redraws, and reports it to the server.
    void set_current_zone(const std::string& zone_path);
    // The zone report on the server; `sender` 0 for a local call.
    void server_zone_report(const std::string& zone_path, int sender);
    // The server's side of an accepted zone: hosted, in its physics space, seen by the new zone.
    void server_apply_zone(const std::string& zone_path);
    bool _server_accept_position(engine::Vec2 position);
    void server_reset_move_ref(engine::Vec2 position);
    void _allow_zone_arrival(const std::string& zone_path, std::optional<engine::Vec2> extra_spot = std::nullopt,
                             double grace = MovementValidation::ARRIVAL_GRACE, bool single_use = false);
    bool _server_zone_change_allowed(const std::string& zone_path);
    // Within the margin of the walkable outline of the zone the server holds for the avatar.
    bool _in_zone_bounds(engine::Vec2 position) const;
    MovementValidation::ZoneFacts zone_facts() const;

    // --- spells, look and plate -----------------------------------------------------------------
    // The caster child (it reads the avatar's slots itself); null before it is made.
    PlayerSpellCaster* caster_with_slots();
    // Viewers hear the last state of each changed slot, once per frame.
    void queue_spell_broadcast(int slot);
    void flush_spell_broadcasts();
    void apply_spell_paths(const engine::Variant& paths);
    // A replica's worn items follow `equipped_paths`: plain instances, no rolled statistics.
    void apply_worn_paths();
    void apply_color_list(const std::array<engine::Color, 4>& list);
    void recolor_body();
    void _sync_equip_visuals() { _animator.sync_anchored_visuals(); }
    // Drawn translucent while the statistics or the server say invisible; the server
    // tells the viewers when its statistics change their mind.
    void refresh_invisibility();
    void setup_nameplate();
    void refresh_nameplate_text();
    void refresh_nameplate_visibility();
    void refresh_paragon_emblem();
    // Makes the walker and input children (construction).
    void add_walk_and_input();

    void update(double delta) override;
    void fixed_update(double delta) override;
    void on_enter_tree() override;
    // Loads still under way are handed to the network manager when the avatar goes.
    void on_exit_tree() override;

    MovementValidation _validation;
    AvatarAnimator _animator{*this};
    std::unique_ptr<AvatarRecord> _record = std::make_unique<AvatarRecord>(*this);
    std::unique_ptr<AvatarProgression> _progression = std::make_unique<AvatarProgression>(*this);
    std::unique_ptr<AvatarLife> _life = std::make_unique<AvatarLife>(*this);
    std::unique_ptr<AvatarUltimate> _ultimate = std::make_unique<AvatarUltimate>(*this);
    std::unique_ptr<AvatarTransformSync> _transform_sync = std::make_unique<AvatarTransformSync>(*this);
    std::unique_ptr<AvatarPrivateSync> _private_sync = std::make_unique<AvatarPrivateSync>(*this);
    int64_t _last_zone_report_msec = -1;
    std::map<int, std::string> _spell_broadcasts;
    bool _invisible_shown = false;
    bool _remote_invisible = false;
    bool _invisible_sent = false;
    int64_t _state_request_window_msec = -1000;
    int _state_requests_in_window = 0;

    bool _identity_applied = false;
    PlayerInventory* _inventory = nullptr;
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
