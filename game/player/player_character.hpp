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
// made with it. Main thread, every peer.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/combat_body.hpp"
#include "game/data/recorded_character.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/spawned_avatar.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_animator.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class AvatarInput;
class AvatarWalker;
class CharacterStats;
class PlayerInventory;

class PlayerCharacter : public engine::WorldNode,
                        public ZoneEntity,
                        public CombatBody,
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
    std::array<std::string, 3> potion_slots;
    // Replicas learn the look of worn items from snapshots (slot id to template path).
    std::map<std::string, std::string> equipped_paths;
    bool invisible = false;
    int64_t paragon_total = 0;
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
        std::function<void(int potion_slot)> use_potion;
        // True when the click lands on `other`'s nameplate (the party menu is then opened).
        std::function<bool(engine::Node* other, engine::Vec2 point)> nameplate_click;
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

    int get_direction_index(engine::Vec2 direction) const;
    int last_direction_index() const { return _animator.last_direction_index; }
    void set_last_direction_index(int index) { _animator.last_direction_index = ((index % 8) + 8) % 8; }
    void set_animation(const std::string& prefix, int index) { _animator.set_animation(prefix, index); }
    double get_animation_length(const std::string& prefix, int index) const {
        return _animator.animation_length(prefix, index);
    }
    double cast_lock_timer() const;
    void set_cast_lock_timer(double seconds);
    void interrupt_movement();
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

    // Declares the class to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

private:
    // The zone's remote calls, reached through the remote table. Owner to server (the
    // server runs it directly for what it controls):
    void _report_zone(const std::string& zone_path);
    // Server to every peer that sees the avatar (the server applies it itself):
    void _network_zone(const std::string& zone_path);

    // The zone report on the server; `sender` 0 for a local call.
    void server_zone_report(const std::string& zone_path, int sender);
    // The server's side of an accepted zone: hosted, in its physics space, seen by the new zone.
    void server_apply_zone(const std::string& zone_path);
    // The process that moves this avatar (its owner's client; the server for heroes).
    bool is_controlled_here() const;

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
