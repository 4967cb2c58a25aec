#pragma once
// AvatarRecord: the avatar as the save manager sees it, the RecordedCharacter that a
// character record is captured from and applied to. It reads and fills the avatar's own
// fields, its statistics, its bag and its progression; the class entry and the colours go
// on to the body's drawing. Made and held by PlayerCharacter. Main thread, every peer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/recorded_character.hpp"

namespace velmora::game {

class PlayerCharacter;

class AvatarRecord : public RecordedCharacter {
public:
    explicit AvatarRecord(PlayerCharacter& avatar) : _avatar(avatar) {}

    CharacterState recorded_state() const override;
    void set_identity(const std::string& name, const std::string& class_id, const std::string& gender) override;
    void apply_class(const engine::Variant& class_info) override;
    void sync_level(int64_t level) override;
    void set_experience(int64_t xp) override;
    void set_sivres(int64_t sivres) override;
    void set_tutorial(bool done, const engine::Variant& state) override;
    void set_titles(const std::vector<std::string>& titles, const std::string& active_title) override;
    void set_respawn(const std::string& zone, engine::Vec2 position) override;
    void set_position(engine::Vec2 position) override;
    void apply_colors(const std::array<engine::Color, 4>& colors, const engine::Variant& reference) override;
    void set_spell_slots(const std::vector<SpellRef>& slots) override;
    void set_potion_slots(const std::array<std::string, 3>& slots) override;
    void set_bag(std::vector<ItemData> items) override;
    void restore_equipped(const std::string& slot_id, ItemData item) override;
    void set_passives(const std::vector<std::string>& passives) override;
    void set_paragon(const engine::Variant& points, bool seeded) override;
    void keep_unreadable_items(const engine::Variant& bag, const engine::Variant& equipped) override;

private:
    PlayerCharacter& _avatar;
};

}  // namespace velmora::game
