#pragma once
// AvatarAnimator: the drawing side of an avatar's body. It owns the facing (one of eight
// direction indices), the class's body frame sets (plain and, for some classes, drawn for
// wearing a hat), the body offsets per animation and the accessory anchors, and the
// accessory sprites ("Anchored_cape", "Anchored_shield", "Anchored_hat") it adds to the
// avatar and pins on the body frame by frame, in front of or behind it. Made and held by
// PlayerCharacter, which forwards its animation, facing and equipment-visual calls here;
// walking, casting, replicas and the class set-up call those. Main thread, every peer (the
// server keeps the frame data so cast locks last as long as the animations; it draws nothing).
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/player/accessory_anchors.hpp"

namespace velmora::game {

class ItemData;
class PlayerInventory;

class AvatarAnimator {
public:
    struct DirectionRow {
        std::string_view suffix;
        bool mirrored;
    };
    // Indexed by the direction index: east, then clockwise on screen (y grows downward).
    static constexpr std::array<DirectionRow, 8> DIRECTION_DATA = {{{"e", false},
                                                                    {"se", false},
                                                                    {"s", false},
                                                                    {"se", true},
                                                                    {"e", true},
                                                                    {"ne", true},
                                                                    {"n", false},
                                                                    {"ne", false}}};
    static constexpr std::array<std::string_view, 3> ANCHORED_SLOTS = {"cape", "shield", "hat"};
    static constexpr std::string_view ANCHORED_PREFIX = "Anchored_";
    static constexpr const char* SWF_VISUAL_META = "swf_visual";
    static constexpr int SOUTH = 2;

    explicit AvatarAnimator(engine::Node& avatar) : _avatar(avatar) {}

    // The nearest of the eight directions: halves round away from zero, ±π is west, the zero
    // vector east; a vector that is not finite keeps `last`.
    static int direction_index(engine::Vec2 v, int last);
    // prefix + "_" + the row's suffix ("walk_se"); the index is taken modulo 8.
    static std::string animation_name(std::string_view prefix, int index);

    // The body: the avatar's first animated sprite child that is not an accessory.
    engine::AnimatedSpriteNode* body() const;

    int last_direction_index = SOUTH;
    std::map<std::string, engine::Vec2, std::less<>> anim_offsets;
    engine::Vec2 body_base_position;
    std::shared_ptr<const engine::SpriteFrameSet> body_frames;
    std::shared_ptr<const engine::SpriteFrameSet> body_frames_hat;
    std::shared_ptr<const AccessoryAnchors> accessory_anchors;

    // "anim_offsets" of the class visuals: name -> [x, y] or {"x": .., "y": ..}.
    void set_anim_offsets(const engine::Variant& offsets);

    // Plays prefix in that facing; nothing at all changes when the body lacks the animation.
    void set_animation(std::string_view prefix, int index);
    // Frame count / frames per second; 0 without the animation or with a speed of 0 or less.
    double animation_length(std::string_view prefix, int index) const;

    // Puts the hat set (or the plain set) on the body, keeping the animation, frame,
    // progress and playing state when the new set has the animation.
    void set_wearing_hat(bool wearing);

    // Shows the visible item of one equipment slot (cosmetic ids stand for their base slot):
    // the hat swap for "hat", and the accessory sprite of "cape", "shield" and "hat".
    void update_equip_visual(std::string_view slot_id, const PlayerInventory* inventory);
    // The accessory sprite of a slot shows the drawings at `swf_visual` (empty: removed).
    void show_accessory(std::string_view slot, const std::string& swf_visual);
    // Removes every accessory sprite (class visuals reloading).
    void remove_accessories();
    engine::SpriteNode* accessory(std::string_view slot) const;

    // Pins every accessory on the body's current frame and puts backs, body, fronts in order.
    void sync_anchored_visuals();

    // The item shown for a slot: the cosmetic one when worn, else the ordinary one.
    static const ItemData* visible_item(const PlayerInventory* inventory, std::string_view slot);

private:
    engine::Node& _avatar;
    std::map<std::string, engine::NodeRef<engine::SpriteNode>, std::less<>> _anchored_visuals;
};

}  // namespace velmora::game
